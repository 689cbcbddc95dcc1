#pragma once

#include "Tonaro/Application/AppCommands.h"
#include "Tonaro/Application/AppEnvironment.h"
#include "Tonaro/Application/PendingFilesQueue.h"
#include "Tonaro/Application/StartupTrace.h"
#include "Tonaro/Application/WindowFrameKeeper.h"
#include "Tonaro/Listening/PlaybackController.h"
#include "app/Screens/Spectrogram/ViewerCommands.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace tonaro {

// The desktop application: its two single-instance windows ("main" with the spectrogram screen, "library"
// with the library screen, each with the menu bar), the queue that holds handed-over files until the main
// window appears, and route(), the one entry for every batch of files that does not come from a screen's own
// action. Main thread only.
class TonaroApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("La aplicación se crea al arrancar")

  public:
    static constexpr const char* mainWindow = "main";
    static constexpr const char* libraryWindow = "library";

    // The dark colours of the menus and the file dialogs (Qt's Fusion style for the dialogs). Call once,
    // after the QApplication exists and before any window is shown.
    static void applyDarkLook();

    explicit TonaroApp(AppEnvironment& environment, QObject* parent = nullptr);
    ~TonaroApp() override;

    PendingFilesQueue& pendingFiles() { return pendingFiles_; }
    AppCommands& commands() { return *commands_; }
    QQmlEngine& engine() { return engine_; }
    // The window of that identifier if it was ever opened (closed windows are kept hidden).
    QQuickWindow* window(const QString& identifier) const;
    // Marks when each window's component is compiled and its window made (start-up measurement); the trace
    // must outlive this object.
    void setStartupTrace(const StartupTrace* trace) { trace_ = trace; }

    // Shows the main window and runs its on-appear action: from now on the queued files are routed, and
    // those that waited are routed now in one batch (one file is opened before the window is made, so that
    // its first frame already shows that file). Once the window's first frame is swapped (or, failing
    // that, after firstFrameFallback), the environment is told so that held work can start. False when the
    // window cannot be built.
    bool start();
    static constexpr std::chrono::milliseconds firstFrameFallback{3000};

    // A folder or several items to the library (analysed there, then the window comes forward); one file to
    // the spectrogram window. False, doing nothing, for an empty list.
    bool route(const std::vector<std::filesystem::path>& paths);
    // The same for dropped URLs; those that are not local files are left out.
    Q_INVOKABLE bool routeURLs(const QList<QUrl>& urls);
    // Opens the window, or brings it forward; a closed window is shown again.
    Q_INVOKABLE void openWindow(const QString& identifier);
    // A library row asks to be seen: it opens in the spectrogram window, which comes forward.
    Q_INVOKABLE void openFileFromLibrary(const QString& path);
    // Two library rows (or the command line's --compare) to compare: the comparison opens in the spectrogram
    // window, which comes forward.
    Q_INVOKABLE void compareFromLibrary(const QString& first, const QString& second);
    void compare(const std::filesystem::path& first, const std::filesystem::path& second);

  private:
    QQuickWindow* createWindow(const QString& identifier);
    void watchFirstFrame(QQuickWindow* window);
    // An analysis that progresses or ends, a file that opens, a notice: the idle movements wake as after input.
    void wakeMotionOnChanges();

    AppEnvironment& environment_;
    PendingFilesQueue pendingFiles_;
    std::unique_ptr<ViewerCommands> viewerCommands_;
    std::unique_ptr<AppCommands> commands_;
    // Listening in the main window, beside its view model.
    std::unique_ptr<PlaybackController> playback_;
    QQmlEngine engine_;
    // Declared after the engine, so the windows go first.
    std::map<QString, std::unique_ptr<QQuickWindow>> windows_;
    // Declared after the windows, so they go before them.
    std::map<QString, std::unique_ptr<WindowFrameKeeper>> frameKeepers_;
    const StartupTrace* trace_ = nullptr;
};

} // namespace tonaro
