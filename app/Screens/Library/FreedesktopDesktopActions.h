#pragma once

#include "app/Screens/Library/DesktopActing.h"

namespace tonaro {

// The desktop's own services: the file browser's org.freedesktop.FileManager1.ShowItems over the session bus
// (asynchronous, so the main thread never waits for it), falling back to opening each containing folder when
// no file browser answers; the clipboard through QClipboard. Main thread only.
class FreedesktopDesktopActions : public DesktopActing {
  public:
    void revealInFileBrowser(const QStringList& paths) override;
    void copyToClipboard(const QString& text) override;

    // Opens every distinct folder that holds one of the paths, in the order first met.
    static void openContainingFolders(const QStringList& paths);
};

} // namespace tonaro
