#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tonaro {

// The legend's colour bar: a rounded rectangle filled with a palette's gradient from its lowest level at the
// bottom to its highest at the top, one gradient stop per colour stop of the palette, outlined with a
// hairline.
class DecibelColorBar : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The palette's raw value ("spectrum"), or "difference" for the diverging palette of a difference
    // picture; an unknown name paints nothing.
    Q_PROPERTY(QString palette READ palette WRITE setPalette NOTIFY paletteChanged)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor NOTIFY outlineColorChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

  public:
    static constexpr const char* differencePaletteName = "difference";

    explicit DecibelColorBar(QQuickItem* parent = nullptr);

    QString palette() const { return palette_; }
    void setPalette(const QString& palette);
    QColor outlineColor() const { return outlineColor_; }
    void setOutlineColor(const QColor& color);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

    void paint(QPainter* painter) override;

  signals:
    void paletteChanged();
    void outlineColorChanged();
    void cornerRadiusChanged();

  private:
    QString palette_;
    QColor outlineColor_ = Qt::transparent;
    qreal cornerRadius_ = 3.0;
};

} // namespace tonaro
