/*
 * Forwards the library rows' actions to a replaceable desktop service, by default the real one.
 */
#include "app/Screens/Library/LibraryRowActions.h"

#include "app/Screens/Library/FreedesktopDesktopActions.h"

namespace tonaro {

LibraryRowActions::LibraryRowActions(QObject* parent)
    : QObject(parent), desktop_(std::make_shared<FreedesktopDesktopActions>()) {}

void LibraryRowActions::setDesktop(std::shared_ptr<DesktopActing> desktop) {
    desktop_ = std::move(desktop);
}

void LibraryRowActions::showInFolder(const QStringList& paths) {
    if (!paths.isEmpty())
        desktop_->revealInFileBrowser(paths);
}

void LibraryRowActions::copyPaths(const QStringList& paths) {
    // An empty selection leaves the clipboard as it was; several paths are joined one per line,
    // with no trailing newline.
    if (!paths.isEmpty())
        desktop_->copyToClipboard(paths.join(u'\n'));
}

} // namespace tonaro
