#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tonaro {

// Saves a picture of the window when the environment names a file for it (TONARO_WINDOW_CAPTURE): how the
// end-to-end test sees what a person sees, taken inside the program once the verdict card is on screen.
class WindowCapture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool requested READ isRequested CONSTANT)

  public:
    explicit WindowCapture(QObject* parent = nullptr);

    bool isRequested() const { return !path_.isEmpty(); }

    // Renders the whole window of `item` and writes it as PNG, atomically, so a reader never sees half a
    // file.
    Q_INVOKABLE void capture(QQuickItem* item);

  private:
    QString path_;
};

} // namespace tonaro
