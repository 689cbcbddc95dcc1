#pragma once

#include <chrono>

namespace tonaro {

// The desktop's own file chooser through the XDG desktop portal (org.freedesktop.portal.FileChooser on the
// session bus). Qt shows its open and save dialogs through the portal only with its portal platform theme
// ("xdgdesktopportal"), which must be chosen before the application object is made; that theme rejects every
// dialog when the portal does not answer, so it is chosen only where a portal offers a file chooser, and Qt's
// own dialog stays everywhere else.
class PortalFileChooser {
  public:
    // A portal that is not running yet is started by the bus; one that does not answer in this time counts
    // as absent.
    static constexpr std::chrono::milliseconds answerTimeout{1000};

    // The version of the file chooser the session bus offers; 0 without a session bus, a portal, or a
    // file chooser in it.
    static unsigned version(std::chrono::milliseconds timeout = answerTimeout);

    // Chooses Qt's portal theme when the user chose no platform theme (QT_QPA_PLATFORMTHEME) and the portal
    // offers a file chooser; the theme then draws everything else as the desktop's usual theme would.
    // True when it was chosen. Call before the application object exists.
    static bool preferPortalTheme();

    static constexpr const char* themeVariable = "QT_QPA_PLATFORMTHEME";
    static constexpr const char* portalTheme = "xdgdesktopportal";
};

} // namespace tonaro
