#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace tonaro {

// The widths of the results table's columns for the width it has: "Códec", "kbps", "Muestreo" and "Corte"
// are fixed, each wide enough for its title and the sort arrow; "Veredicto", "Archivo" and "Carpeta" start at
// their least width and share the room left over in proportion to how far each may grow, up to its greatest
// width. Below the least widths the table scrolls.
class LibraryColumnLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal totalWidth READ totalWidth NOTIFY layoutChanged)

  public:
    struct Range {
        qreal least;
        qreal greatest;
    };
    // Left to right, as the table model numbers its columns.
    static constexpr std::array<Range, 7> ranges{
        {{200, 260}, {160, 240}, {120, 220}, {60, 60}, {52, 52}, {76, 76}, {70, 70}}};

    explicit LibraryColumnLayout(QObject* parent = nullptr) : QObject(parent) {}

    qreal availableWidth() const { return availableWidth_; }
    void setAvailableWidth(qreal width);
    qreal totalWidth() const;

    Q_INVOKABLE qreal widthOf(int column) const;
    static qreal widthOf(int column, qreal availableWidth);

  signals:
    void layoutChanged();

  private:
    qreal availableWidth_ = 0;
};

} // namespace tonaro
