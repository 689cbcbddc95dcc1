#pragma once

#include <QString>
#include <QStringList>

namespace tonaro {

// What the library's context menu asks of the desktop: show files in the file browser, put text on the
// clipboard. Behind an interface so that tests can see what was asked without a file browser.
class DesktopActing {
  public:
    virtual ~DesktopActing() = default;
    // Shows the files at these absolute paths selected in the desktop's file browser.
    virtual void revealInFileBrowser(const QStringList& paths) = 0;
    // Replaces the clipboard's content with this plain text.
    virtual void copyToClipboard(const QString& text) = 0;
};

} // namespace tonaro
