#pragma once

#include "app/Screens/Library/DesktopActing.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tonaro {

// The desktop side of the results table's context menu, for QML: "Mostrar en la carpeta" and "Copiar ruta".
// Works on the desktop's own services unless a test hands it another DesktopActing.
class LibraryRowActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit LibraryRowActions(QObject* parent = nullptr);

    void setDesktop(std::shared_ptr<DesktopActing> desktop);

    // Shows the files in the file browser, selected; nothing for an empty list.
    Q_INVOKABLE void showInFolder(const QStringList& paths);
    // Puts the paths on the clipboard, one per line; nothing for an empty list.
    Q_INVOKABLE void copyPaths(const QStringList& paths);

  private:
    std::shared_ptr<DesktopActing> desktop_;
};

} // namespace tonaro
