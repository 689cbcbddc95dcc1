/*
 * Owns the QML engine and the windows, and leads files and commands to the view models of the
 * environment. Files come in from start(), route() or the library; the view model is told first
 * and openWindow() then creates the window if needed, shows it and brings it forward.
 * createWindow() hands the same view models to the QML of each window, so state lives in the
 * environment and not in a window. start() also watches for the first frame and connects changes
 * of state to the theme's motion.
 */
#include "app/Shell/TonaroApp.h"

#include "Tonaro/Application/FileOpenRouter.h"
#include "Tonaro/Services/SettingsPreferencesStore.h"
#include "app/Theme/MotionActivity.h"

#include <QApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QStyleFactory>
#include <QTimer>

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace tonaro {

// The Fusion style paints its controls from the palette, so these colours reach the widgets
// whatever theme the desktop uses.
void TonaroApp::applyDarkLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    const QColor text(240, 240, 245);
    const QColor dimText(255, 255, 255, 128);
    palette.setColor(QPalette::Window, QColor(0x14, 0x17, 0x2a));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x0e, 0x10, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x18, 0x1b, 0x30));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x1b, 0x1e, 0x36));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x3a, 0x3f, 0x78));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x2a, 0x2e, 0x4c));
    palette.setColor(QPalette::Midlight, QColor(0x2a, 0x2e, 0x4c));
    palette.setColor(QPalette::Mid, QColor(0x3a, 0x3e, 0x5c));
    palette.setColor(QPalette::Dark, QColor(0x07, 0x08, 0x12));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::ToolTipBase, QColor(0x14, 0x17, 0x2a));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimText);
    palette.setColor(QPalette::Link, QColor(97, 219, 255));
    // Setting a role without naming a group fills all groups, the disabled one too, so these
    // dimmed colours must come after the calls above or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimText);
    QApplication::setPalette(palette);
}

// The commands and the playback controller work on the environment's own view models, the same
// objects the windows show later. The callback for opening windows captures this object and needs
// the engine only once a command runs.
TonaroApp::TonaroApp(AppEnvironment& environment, QObject* parent)
    : QObject(parent), environment_(environment),
      viewerCommands_(std::make_unique<ViewerCommands>(&environment.spectrogramViewModel())),
      commands_(std::make_unique<AppCommands>(
          environment.spectrogramViewModel(), environment.libraryViewModel(),
          environment.services().recentFiles, environment.services().libraryFilePicker,
          [this](const QString& identifier) { openWindow(identifier); })),
      playback_(std::make_unique<PlaybackController>(environment.spectrogramViewModel(),
                                                     SettingsPreferencesStore::standardSettings())) {
    commands_->setComparison(&environment.comparisonViewModel());
    // The QML modules are linked in statically; their qmldir files live in the resources.
    engine_.addImportPath(QStringLiteral("qrc:/"));
    // "Salir" calls Qt.quit(); queued, so the menu's own handling ends first.
    connect(&engine_, &QQmlEngine::quit, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);
}

TonaroApp::~TonaroApp() {
    // Windows still open when the application ends keep their frames too.
    for (const auto& [identifier, keeper] : frameKeepers_)
        keeper->save();
}

// The window stays owned by windows_; null means that none was created under this identifier.
QQuickWindow* TonaroApp::window(const QString& identifier) const {
    const auto found = windows_.find(identifier);
    return found == windows_.end() ? nullptr : found->second.get();
}

// Returns false when the main window could not be created; files that arrive later are then not
// routed.
bool TonaroApp::start() {
    QQuickWindow* main = window(mainWindow);
    // The files that waited are taken before the window is made. One file is opened at once (its analysis
    // waits for the first frame): the window is then built showing that file's analysis from its first
    // frame on, and never builds the drop zone it would only fade out. Anything else is routed once the
    // window is on screen, so that a library it opens comes in front of it.
    std::vector<std::filesystem::path> waiting;
    // This receiver refers to a local variable, so both ways out of start() have to replace it
    // before they return.
    pendingFiles_.setReceiver([&waiting](std::vector<std::filesystem::path> files) { waiting = std::move(files); });
    const std::optional<FileOpenRouter::Destination> destination = FileOpenRouter::destination(waiting);
    if (destination && std::holds_alternative<FileOpenRouter::Spectrogram>(*destination)) {
        environment_.spectrogramViewModel().open(std::get<FileOpenRouter::Spectrogram>(*destination).path);
        // The file is already open; left in the list, it would be routed a second time at the end.
        waiting.clear();
    }
    // Created apart from openWindow() so that the frame watcher is connected before the window is
    // shown; openWindow() then finds it in windows_.
    if (!main && (main = createWindow(mainWindow))) {
        watchFirstFrame(main);
        wakeMotionOnChanges();
    }
    openWindow(mainWindow);
    if (!main) {
        pendingFiles_.setReceiver({});
        return false;
    }
    pendingFiles_.setReceiver([this](std::vector<std::filesystem::path> files) { route(files); });
    if (!waiting.empty())
        route(waiting);
    return true;
}

// The handler shares ownership of its own connection so that it can end it from inside. The
// fallback timer is not cancelled by a frame, so firstFrameShown() can be called twice.
void TonaroApp::watchFirstFrame(QQuickWindow* window) {
    // Swapped on the render thread: marked there, once; the environment hears of it on this thread.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto shown = [this] { environment_.firstFrameShown(); };
    *connection = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, connection, shown] {
            // Disconnecting succeeds once; a further call of the handler finds the connection gone
            // and does nothing.
            if (!QObject::disconnect(*connection))
                return;
            if (trace_)
                trace_->mark("first frame swapped");
            QMetaObject::invokeMethod(this, shown, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // A window that swaps no frame, for example because it is never exposed, would otherwise hold
    // back the work that waits for the first one.
    QTimer::singleShot(firstFrameFallback, this, shown);
}

void TonaroApp::wakeMotionOnChanges() {
    // The singleton belongs to the engine; it exists once a window has imported the theme.
    const int type = qmlTypeId("Tonaro.Theme", 1, 0, "MotionActivity");
    // The type id is negative while the theme module is not registered; the windows then work
    // without these wake-ups.
    auto* motion = type >= 0 ? engine_.singletonInstance<MotionActivity*>(type) : nullptr;
    if (!motion)
        return;
    SpectrogramViewModel* spectrogram = &environment_.spectrogramViewModel();
    for (auto changed : {&SpectrogramViewModel::phaseChanged, &SpectrogramViewModel::progressChanged,
                         &SpectrogramViewModel::qualityChanged, &SpectrogramViewModel::noticeChanged})
        connect(spectrogram, changed, motion, &MotionActivity::noteChange);
    LibraryViewModel* library = &environment_.libraryViewModel();
    for (auto changed : {&LibraryViewModel::phaseChanged, &LibraryViewModel::progressChanged,
                         &LibraryViewModel::rowsChanged, &LibraryViewModel::noticeChanged})
        connect(library, changed, motion, &MotionActivity::noteChange);
}

// Gives false, and opens nothing, when the router finds no destination for the paths.
bool TonaroApp::route(const std::vector<std::filesystem::path>& paths) {
    const std::optional<FileOpenRouter::Destination> destination = FileOpenRouter::destination(paths);
    if (!destination)
        return false;
    std::visit(
        [this](const auto& target) {
            using Target = std::decay_t<decltype(target)>;
            // Decided at compile time because the targets have different members, paths for a
            // library and path for a single file. A further kind of destination would fall into
            // the else branch and need a path of its own.
            if constexpr (std::is_same_v<Target, FileOpenRouter::Library>) {
                environment_.libraryViewModel().analyze(target.paths);
                openWindow(libraryWindow);
            } else {
                environment_.spectrogramViewModel().open(target.path);
                openWindow(mainWindow);
            }
        },
        *destination);
    return true;
}

// URLs that are not local files are dropped before routing, so one local file together with one
// web address is routed like the file alone.
bool TonaroApp::routeURLs(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.emplace_back(url.toLocalFile().toStdString());
    return route(paths);
}

void TonaroApp::openWindow(const QString& identifier) {
    QQuickWindow* shown = window(identifier);
    if (!shown)
        shown = createWindow(identifier);
    if (!shown)
        return;
    // show() makes a window normal: a maximised one (restored so, or made so by the user) is shown maximised,
    // and a window already on screen is only brought forward.
    const Qt::WindowStates states = shown->windowStates();
    // A minimised window still counts as visible, hence the second test. The states can hold
    // minimised and maximised together, so a window that was maximised before comes back
    // maximised.
    if (!shown->isVisible() || states.testFlag(Qt::WindowMinimized)) {
        if (states.testFlag(Qt::WindowMaximized))
            shown->showMaximized();
        else
            shown->show();
    }
    shown->raise();
    shown->requestActivate();
}

void TonaroApp::openFileFromLibrary(const QString& path) {
    environment_.spectrogramViewModel().open(path.toStdString());
    openWindow(mainWindow);
}

void TonaroApp::compareFromLibrary(const QString& first, const QString& second) {
    compare(first.toStdString(), second.toStdString());
}

// A comparison has no window of its own: the main window receives the comparison view model and
// shows it.
void TonaroApp::compare(const std::filesystem::path& first, const std::filesystem::path& second) {
    environment_.comparisonViewModel().compare(first, second);
    openWindow(mainWindow);
}

// Returns null for an unknown identifier or when the QML gives no window. The window comes back
// hidden from view as far as this code goes; openWindow() decides how it is shown.
QQuickWindow* TonaroApp::createWindow(const QString& identifier) {
    // Initial properties are set before the bindings are first evaluated, so the QML never sees
    // them null; the keys must match the property names in the window's QML.
    QVariantMap properties{{"app", QVariant::fromValue(this)},
                           {"appCommands", QVariant::fromValue(commands_.get())}};
    QUrl source;
    if (identifier == mainWindow) {
        source = QUrl(QStringLiteral("qrc:/Tonaro/Shell/Main.qml"));
        properties.insert("viewModel", QVariant::fromValue(&environment_.spectrogramViewModel()));
        properties.insert("commands", QVariant::fromValue(viewerCommands_.get()));
        properties.insert("comparison", QVariant::fromValue(&environment_.comparisonViewModel()));
        properties.insert("playback", QVariant::fromValue(playback_.get()));
    } else if (identifier == libraryWindow) {
        source = QUrl(QStringLiteral("qrc:/Tonaro/Shell/LibraryWindow.qml"));
        properties.insert("viewModel", QVariant::fromValue(&environment_.libraryViewModel()));
    } else {
        return nullptr;
    }
    auto mark = [this, &identifier](const char* step) {
        if (trace_)
            trace_->mark(QStringLiteral("window %1 %2").arg(identifier, QLatin1String(step)).toStdString());
    };
    QQmlComponent component(&engine_, source);
    mark("component loaded");
    // Creating from a component that failed to load crashes in Qt 6.4: report its errors instead.
    std::unique_ptr<QObject> object(component.isReady() ? component.createWithInitialProperties(properties)
                                                        : nullptr);
    // A root object that is not a window gives null here, and the unique pointer still deletes it
    // on return.
    auto* created = qobject_cast<QQuickWindow*>(object.get());
    if (!created) {
        for (const QQmlError& error : component.errors())
            qCritical("%s", qPrintable(error.toString()));
        return nullptr;
    }
    // Given up only after the cast succeeded; from here windows_ owns the window.
    object.release();
    windows_[identifier].reset(created);
    // Attached before openWindow() reads the window's states, which lets a restored maximised
    // state decide how the window is shown.
    frameKeepers_[identifier] =
        std::make_unique<WindowFrameKeeper>(*created, identifier, environment_.services().windowFrames);
    mark("created");
    return created;
}

} // namespace tonaro
