#include "ShellTestApp.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <fstream>
#include <functional>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

// One keyboard shortcut and what it should change: `observe` reads that piece of state as text.
struct ShortcutCase {
    const char* title;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // True also means that the entry is disabled while no file is open;
    // shortcutsOfDisabledEntriesDoNothing() picks its cases by this flag.
    bool needsSpectrogram;
    // Called once before the key press and again after it, so it has to read the live state on
    // each call and must not change it.
    std::function<QString()> observe;
};

// Searches the whole object tree below root by objectName and gives null when nothing matches. The
// result stays a plain QObject because the menu types of Qt Quick Controls have no public C++
// class; callers use property() and invokeMethod() on it.
QObject* findNamed(QObject* root, const char* name) {
    return root->findChild<QObject*>(name);
}

// The texts and enabled states of a menu's entries, in order; separators read "—". An entry without height is
// hidden (the entries of a closed menu all count as invisible, so visibility cannot tell).
QStringList entries(QObject* menu) {
    QStringList texts;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        // If the call fails, item keeps its null value and the entry is skipped below.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (!item || item->height() <= 0)
            continue;
        const QString text = item->property("text").toString();
        // A separator has no text of its own, so its QML class name tells it apart from an entry
        // whose text is merely empty.
        if (text.isEmpty() && QByteArray(item->metaObject()->className()).contains("Separator"))
            texts.append("—");
        else
            texts.append(text + (item->isEnabled() ? "" : " (desactivado)"));
    }
    return texts;
}

// The index counts separators and hidden entries too, unlike the positions in the list from
// entries(). It works for the menu bar as well, whose itemAt gives the titles.
QQuickItem* entryAt(QObject* menu, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// The colour an entry's title is drawn in: the item of its content that shows its text.
QColor titleColour(QQuickItem* entry) {
    // Breadth-first search from the content item: children are queued behind their siblings, so
    // the match nearest to the top wins. A missing content item enters the queue as null and is
    // dropped in the loop.
    QList<QQuickItem*> items{entry->property("contentItem").value<QQuickItem*>()};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeFirst();
        if (!item)
            continue;
        // Both conditions are needed: the text picks the title rather than a shortcut label or a
        // mark, and the colour property shows that the item really draws it.
        if (item->property("text") == entry->property("text") && item->property("color").isValid())
            return item->property("color").value<QColor>();
        items += item->childItems();
    }
    // An invalid colour means that no title was found. Two invalid colours compare equal, so an
    // equality check between two entries proves something only next to a check that differs.
    return {};
}

} // namespace

// The menu bar of both windows: every shortcut reaches its command, does nothing while its entry is
// disabled, and single letters go to a text field that has the focus; the recent-files submenu; the menus'
// look, kept as screenshots of both windows with a menu open.
class AppMenuTests : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTestApp> test;
    // Borrowed from the application in test, which owns the window; set in init() and valid only
    // until cleanup().
    QQuickWindow* window = nullptr;

    SpectrogramViewModel& viewModel() { return test->viewModel(); }
    std::filesystem::path makeFile(const std::string& name) {
        const std::filesystem::path file = test->shell->folder / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete on disk before its path is returned. Using the same name twice just
        // overwrites the file.
        std::ofstream(file) << "x";
        return file;
    }

    // Activates the window first, because shortcuts are matched only in the active window; without
    // this, a key sent after the other window came forward could be lost. The helper returns void
    // because QVERIFY leaves the function with a plain return.
    void press(QQuickWindow* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        target->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(target));
        QTest::keyClick(target, key, modifiers);
    }

    // A spectrogram on screen whose analysis still runs (a restart drops the store until the new layout).
    void ensureStreamingSpectrogram() {
        // Nothing to do when an analysis is running and its store is already there, so calling
        // this before every case is cheap.
        if (viewModel().store() && viewModel().phase().kind == SpectrogramViewModel::PhaseKind::analyzing)
            return;
        // With no run to continue, or one that is no longer analyzing, a new file is opened. The
        // emptiness check comes first and also guarantees that back() below has an element.
        if (test->shell->analyzer->calls.empty() ||
            viewModel().phase().kind != SpectrogramViewModel::PhaseKind::analyzing) {
            test->shell->openStreaming(viewModel(), makeFile("song.flac"));
            return;
        }
        // What remains is a run in progress without a store, as after a settings change restarted
        // the analysis. Sending the newest run its file information and then its layout lets the
        // view model build the store again.
        ScriptedAnalysisRun& run = *test->shell->analyzer->calls.back().run;
        const auto path = test->shell->analyzer->calls.back().file;
        run.push(ScriptedShellServices::fileInfo(path));
        run.push(ScriptedShellServices::layout());
        QTRY_VERIFY(viewModel().store() != nullptr);
    }

    std::vector<ShortcutCase> shortcutCases() {
        SpectrogramViewModel* model = &viewModel();
        ScriptedShellServices* shell = test->shell.get();
        TonaroApp* app = test->app.get();
        // Fetches the settings anew on each call; a copy taken here would make the text before and
        // after a key press identical.
        auto settings = [model] { return model->settings(); };
        return {
            {"Canal siguiente", Qt::Key_C, Qt::NoModifier, true,
             [=] { return QString::number(settings().channel.channelIndex().value_or(-1)); }},
            {"Canal anterior", Qt::Key_C, Qt::ShiftModifier, true,
             [=] { return QString::number(settings().channel.channelIndex().value_or(-1)); }},
            {"Stream siguiente", Qt::Key_S, Qt::NoModifier, true,
             [=] { return QString::number(settings().streamIndex); }},
            {"Stream anterior", Qt::Key_S, Qt::ShiftModifier, true,
             [=] { return QString::number(settings().streamIndex); }},
            {"Aumentar DFT", Qt::Key_F, Qt::NoModifier, true,
             [=] { return QString::number(settings().fftSize.log2); }},
            {"Reducir DFT", Qt::Key_F, Qt::ShiftModifier, true,
             [=] { return QString::number(settings().fftSize.log2); }},
            {"Ventana siguiente", Qt::Key_W, Qt::NoModifier, true,
             [=] { return QString::fromStdString(rawValue(settings().window)); }},
            {"Ventana anterior", Qt::Key_W, Qt::ShiftModifier, true,
             [=] { return QString::fromStdString(rawValue(settings().window)); }},
            {"Paleta siguiente", Qt::Key_P, Qt::NoModifier, true,
             [=] { return QString::fromStdString(rawValue(model->display().palette())); }},
            {"Paleta anterior", Qt::Key_P, Qt::ShiftModifier, true,
             [=] { return QString::fromStdString(rawValue(model->display().palette())); }},
            {"Bajar límite superior", Qt::Key_U, Qt::ShiftModifier, true,
             [=] { return QString::number(model->display().decibelRange().upper); }},
            {"Subir límite superior", Qt::Key_U, Qt::NoModifier, true,
             [=] { return QString::number(model->display().decibelRange().upper); }},
            {"Subir límite inferior", Qt::Key_L, Qt::NoModifier, true,
             [=] { return QString::number(model->display().decibelRange().lower); }},
            {"Bajar límite inferior", Qt::Key_L, Qt::ShiftModifier, true,
             [=] { return QString::number(model->display().decibelRange().lower); }},
            {"Alternar escala", Qt::Key_G, Qt::NoModifier, false,
             [=] { return QString::number(model->display().frequencyScale() == FrequencyScale::logarithmic); }},
            {"Mostrar/ocultar veredicto", Qt::Key_V, Qt::NoModifier, false,
             [=] { return QString::number(model->display().showsQualityPanel()); }},
            {"Marcas de bit rate", Qt::Key_B, Qt::NoModifier, false,
             [=] { return QString::number(model->display().showsBitrateMarks()); }},
            {"Acercar frecuencia", Qt::Key_Z, Qt::NoModifier, true,
             [=] {
                 // The visible share of the frequency axis: 1 when everything is shown, smaller
                 // after zooming in.
                 return QString::number(model->viewportController().viewport().frequencyEnd - model->viewportController().viewport().frequencyStart);
             }},
            {"Alejar frecuencia", Qt::Key_Z, Qt::ShiftModifier, true,
             [=] {
                 return QString::number(model->viewportController().viewport().frequencyEnd - model->viewportController().viewport().frequencyStart);
             }},
            {"Abrir…", Qt::Key_O, Qt::ControlModifier, false,
             [=] { return QString::number(shell->picker->offeredExtensions.size()); }},
            {"Mostrar biblioteca", Qt::Key_L, Qt::ControlModifier, false,
             [=] {
                 // The window may not exist before it is first opened; null then reads as "0", the
                 // same as hidden.
                 QQuickWindow* library = app->window(TonaroApp::libraryWindow);
                 return QString::number(library && library->isVisible());
             }},
            {"Cancelar análisis", Qt::Key_Period, Qt::ControlModifier, true,
             [=] {
                 // The emptiness check lets this be read before any file was opened, when it gives
                 // "0". Only the newest run is looked at.
                 return QString::number(!shell->analyzer->calls.empty() &&
                                        shell->analyzer->calls.back().run->wasCancelled());
             }},
        };
    }

    // Clicks the menu bar's entry at `index` (0 "Archivo", 1 "Análisis", 2 "Visualización").
    void clickMenuBarItem(QQuickWindow* target, int index) {
        QObject* bar = target->property("menuBar").value<QObject*>();
        QVERIFY(bar);
        QQuickItem* entry = nullptr;
        // The bar is asked for its title item by position, and the item then supplies the
        // coordinates, so the click does not depend on font or layout.
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        QVERIFY(entry);
        target->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(target));
        // The centre of the title is converted from the item's own coordinates to the scene's,
        // which are those the window expects for a mouse event.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
    }

  private slots:
    // QtTest runs this before each test function.
    void init() {
        // The pattern matches every message, so any Qt or QML warning fails the test. It is set
        // before the application starts in order to cover the loading of the QML as well.
        QTest::failOnWarning(QRegularExpression(".*"));
        test = std::make_unique<ShellTestApp>();
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup() {
        // Cleared before the application is destroyed, so that the pointer never refers to a
        // deleted window.
        window = nullptr;
        test.reset();
    }

    void everyShortcutReachesItsCommand() {
        for (const ShortcutCase& shortcut : shortcutCases()) {
            if (shortcut.needsSpectrogram)
                ensureStreamingSpectrogram();
            // Read only after the spectrogram is ready, since opening a file may itself change the
            // state being observed.
            const QString before = shortcut.observe();
            press(window, shortcut.key, shortcut.modifiers);
            // Any difference counts, so the table needs no expected values. The macro keeps
            // processing events and checking until its timeout, which covers effects that arrive
            // later.
            QTRY_VERIFY2(shortcut.observe() != before, shortcut.title);
            // Hides the library again after the case that shows it, so the later cases run with
            // the main window alone.
            if (QQuickWindow* library = test->libraryWindow())
                library->hide();
        }
    }

    void shortcutsOfDisabledEntriesDoNothing() {
        // No file yet: the stepping entries and "Cancelar análisis" are disabled.
        for (const ShortcutCase& shortcut : shortcutCases()) {
            if (!shortcut.needsSpectrogram)
                continue;
            const QString before = shortcut.observe();
            press(window, shortcut.key, shortcut.modifiers);
            // Gives queued events a chance to act before the comparison. There is no change to
            // poll for here, because the expected result is that nothing happens.
            QCoreApplication::processEvents();
            QVERIFY2(shortcut.observe() == before, shortcut.title);
        }
        // None of the keys may have started an analysis either.
        QVERIFY(test->shell->analyzer->calls.empty());
        // "Guardar como PNG…" while the first analysis streams in: disabled too.
        test->shell->openStreaming(viewModel(), makeFile("song.flac"));
        press(window, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(test->shell->picker->suggestedNames.isEmpty());
        test->shell->finish(viewModel());
        press(window, Qt::Key_S, Qt::ControlModifier);
        // Exactly one name proves two things: the shortcut works once the analysis is finished,
        // and the earlier press did not ask for a name. The suggestion is the name of the audio
        // file with its extension replaced, song.flac giving song.png.
        QTRY_COMPARE(test->shell->picker->suggestedNames, QStringList{"song.png"});
    }

    void theFolderShortcutBringsTheLibraryForward() {
        const std::filesystem::path album = test->shell->folder / "album";
        std::filesystem::create_directory(album);
        // The answer of the folder dialog is set in advance, since the shortcut asks for it at
        // once.
        test->shell->libraryPicker->folderChoice = {album};
        press(window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(test->libraryWindow() && test->libraryWindow()->isVisible());
        QCOMPARE(test->libraryViewModel().roots(), test->shell->libraryPicker->folderChoice);
    }

    void resetShortcutsRestoreTheView() {
        ensureStreamingSpectrogram();
        viewModel().viewportController().zoom(4.0, 0.5, 0.5, false);
        // Makes sure the view is really zoomed; otherwise the wait after Ctrl+0 would succeed
        // without the shortcut doing anything.
        QVERIFY(!viewModel().viewportController().viewport().isFull());
        press(window, Qt::Key_0, Qt::ControlModifier);
        QTRY_VERIFY(viewModel().viewportController().viewport().isFull());
    }

    // Z and Shift+Z zoom the frequency axis around the middle of what is shown; time stays as it was.
    void frequencyZoomKeysZoomAroundTheMiddle() {
        ensureStreamingSpectrogram();
        press(window, Qt::Key_Z);
        QTRY_VERIFY(!viewModel().viewportController().viewport().isFull());
        // A copy, kept for the checks below while the live viewport moves on.
        const SpectrogramViewport zoomed = viewModel().viewportController().viewport();
        QCOMPARE(zoomed.timeStart, 0.0);
        QCOMPARE(zoomed.timeEnd, 1.0);
        // Starting from the full range 0 to 1, one step leaves a span of 1/step around 0.5. With a
        // step of 2, for example, that would be 0.25 to 0.75: a span of 0.5 and a middle of 0.5.
        // The tolerance absorbs floating-point rounding.
        QVERIFY(qAbs(zoomed.frequencyEnd - zoomed.frequencyStart - 1 / AppCommands::frequencyZoomStep) <
                1e-9);
        QVERIFY(qAbs((zoomed.frequencyStart + zoomed.frequencyEnd) / 2 - 0.5) < 1e-9);
        press(window, Qt::Key_Z, Qt::ShiftModifier);
        QTRY_VERIFY(viewModel().viewportController().viewport().isFull());
    }

    // Ctrl+W closes the window it is pressed in, the other stays; Ctrl+Q ends the application.
    void closeAndQuit() {
        test->app->openWindow("library");
        QQuickWindow* library = test->libraryWindow();
        QVERIFY(QTest::qWaitForWindowExposed(library));
        press(library, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!library->isVisible());
        QVERIFY(window->isVisible());

        // The application quits on the engine's request (its event loop does not run in a test).
        QSignalSpy quit(&test->app->engine(), &QQmlEngine::quit);
        press(window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(quit.count(), 1);
    }

    void theLibraryWindowHasTheSameShortcuts() {
        ensureStreamingSpectrogram();
        test->app->openWindow("library");
        QQuickWindow* library = test->libraryWindow();
        QVERIFY(QTest::qWaitForWindowExposed(library));
        // Both windows work on the same view model, so a key pressed in the library must show up
        // here.
        const SpectrogramPalette palette = viewModel().display().palette();
        press(library, Qt::Key_P);
        QTRY_VERIFY(viewModel().display().palette() != palette);
    }

    void singleLettersGoToAFocusedTextField() {
        ensureStreamingSpectrogram();
        QQmlComponent component(&test->app->engine());
        component.setData("import QtQuick.Controls.Basic\nTextField { width: 200 }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        auto* field = qobject_cast<QQuickItem*>(object.get());
        QVERIFY2(field, qPrintable(component.errorString()));
        // Sets only the visual parent; the unique_ptr still owns the field.
        field->setParentItem(window->contentItem());
        field->forceActiveFocus();
        QVERIFY(field->hasActiveFocus());

        const SpectrogramPalette palette = viewModel().display().palette();
        const bool logarithmic = viewModel().display().frequencyScale() == FrequencyScale::logarithmic;
        const SpectrogramSettings settings = viewModel().settings();
        // Each of these letters is a shortcut when no text field has the focus, as is Shift+P
        // below.
        for (Qt::Key key : {Qt::Key_P, Qt::Key_G, Qt::Key_C, Qt::Key_F})
            press(window, key);
        press(window, Qt::Key_P, Qt::ShiftModifier);
        // The keys P, G, C, F and Shift+P arrive in the order typed. Lower-casing keeps the check
        // independent of the case in which the shifted letter is entered.
        QCOMPARE(field->property("text").toString().toLower(), QString("pgcfp"));
        QCOMPARE(viewModel().display().palette(), palette);
        QCOMPARE(viewModel().display().frequencyScale() == FrequencyScale::logarithmic, logarithmic);
        QCOMPARE(viewModel().settings(), settings);

        // Shortcuts with Ctrl still work from the field.
        press(window, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(test->libraryWindow() && test->libraryWindow()->isVisible());
        // Takes the field out of the window's scene before the unique_ptr deletes it at the end of
        // the test.
        field->setParentItem(nullptr);
    }

    // Opens "Archivo" and, from the keyboard, its submenu "Abrir recientes".
    void openRecentMenu(QQuickWindow* target) {
        QObject* recent = findNamed(target, "recentMenu");
        if (recent->property("opened").toBool())
            return;
        QObject* file = findNamed(target, "fileMenu");
        if (!file->property("opened").toBool())
            clickMenuBarItem(target, 0);
        QTRY_VERIFY(file->property("opened").toBool());
        // Index 1 is "Abrir recientes", the second entry; the Right key opens the submenu of the
        // current entry. The menu must be fully open first to receive the key.
        file->setProperty("currentIndex", 1);
        QTest::keyClick(target, Qt::Key_Right);
        QTRY_VERIFY(recent->property("opened").toBool());
    }

    void recentFilesSubmenu() {
        QObject* recent = findNamed(window, "recentMenu");
        QVERIFY(recent);
        // Empty list: only the disabled "Borrar menú", no separator.
        QCOMPARE(entries(recent), QStringList{"Borrar menú (desactivado)"});

        const std::filesystem::path first = makeFile("first.flac");
        const std::filesystem::path deleted = makeFile("deleted.wav");
        const std::filesystem::path third = makeFile("third.mp3");
        // The list puts the latest file first, so noting third, deleted, first gives first,
        // deleted, third. The removed file then drops out, which leaves first.flac and third.mp3.
        for (const auto& file : {third, deleted, first})
            test->shell->recentFiles->noteOpened(file);
        std::filesystem::remove(deleted);
        viewModel().setRecentPaths(test->shell->recentFiles->recentPaths());
        QTRY_COMPARE(entries(recent), (QStringList{"first.flac", "third.mp3", "—", "Borrar menú"}));

        // Choosing an entry opens that file.
        QQuickItem* thirdItem = nullptr;
        // Index 1 is third.mp3, below first.flac.
        QMetaObject::invokeMethod(recent, "itemAt", Q_RETURN_ARG(QQuickItem*, thirdItem), Q_ARG(int, 1));
        // Emits the entry's signal directly, so the menu need not be open.
        QVERIFY(QMetaObject::invokeMethod(thirdItem, "triggered"));
        QCOMPARE(test->shell->analyzer->calls.back().file, third);
        // It moves to the top once its analysis has completed.
        test->shell->finish(viewModel());
        QTRY_COMPARE(entries(recent).value(0), QString("third.mp3"));

        // "Borrar menú" empties the submenu and the desktop's list.
        QQuickItem* clear = nullptr;
        // "Borrar menú" is the last item, whatever number of files stands above it.
        QMetaObject::invokeMethod(recent, "itemAt", Q_RETURN_ARG(QQuickItem*, clear),
                                  Q_ARG(int, recent->property("count").toInt() - 1));
        QVERIFY(QMetaObject::invokeMethod(clear, "triggered"));
        QTRY_COMPARE(entries(recent).join(" | "), QString("Borrar menú (desactivado)"));
        QVERIFY(test->shell->recentFiles->recentPaths().empty());
    }

    // A disabled "Borrar menú" looks like every other disabled entry, not like an enabled one.
    void theEmptyRecentMenuShowsBorrarMenuDisabled() {
        QObject* recent = findNamed(window, "recentMenu");
        QObject* file = findNamed(window, "fileMenu");
        QVERIFY(recent && file);
        QQuickItem* clear = entryAt(recent, recent->property("count").toInt() - 1);
        QQuickItem* open = entryAt(file, 0);
        // Position 6 counts the separator: four entries, the separator at 4, "Comparar con…" at 5,
        // then this one. The text is checked below, so a reordered menu fails there and not in the
        // colour comparison.
        QQuickItem* save = entryAt(file, 6);
        QVERIFY(clear && open && save);
        QCOMPARE(clear->property("text").toString(), QString("Borrar menú"));
        QCOMPARE(save->property("text").toString(), QString("Guardar como PNG…"));
        QVERIFY(!clear->isEnabled() && !save->isEnabled() && open->isEnabled());
        QCOMPARE(titleColour(clear), titleColour(save));
        // Besides telling enabled from disabled, this rules out that no title was found at all,
        // since the colours would then all be invalid and equal.
        QVERIFY(titleColour(clear) != titleColour(open));

        // With a file in the list it is drawn as enabled.
        test->shell->recentFiles->noteOpened(makeFile("first.flac"));
        viewModel().setRecentPaths(test->shell->recentFiles->recentPaths());
        // Looked up again because the new file entry shifts the last position.
        clear = entryAt(recent, recent->property("count").toInt() - 1);
        QTRY_VERIFY(clear->isEnabled());
        QCOMPARE(titleColour(clear), titleColour(open));
    }

    // The submenu shows the desktop's list as it is when it opens: emptied by another program, or with a
    // file gone, it drops those entries, and "Borrar menú" is disabled once none is left.
    void theRecentMenuFollowsTheDesktopsList() {
        QObject* recent = findNamed(window, "recentMenu");
        const std::filesystem::path kept = makeFile("kept.flac");
        const std::filesystem::path gone = makeFile("gone.flac");
        for (const auto& file : {kept, gone})
            test->shell->recentFiles->noteOpened(file);
        viewModel().setRecentPaths(test->shell->recentFiles->recentPaths());
        QTRY_COMPARE(entries(recent), (QStringList{"gone.flac", "kept.flac", "—", "Borrar menú"}));

        // The view model is not told about the removal; the opening of the menu alone has to bring
        // the list up to date.
        std::filesystem::remove(gone);
        openRecentMenu(window);
        QTRY_COMPARE(entries(recent), (QStringList{"kept.flac", "—", "Borrar menú"}));
        // Escape closes the submenu alone, then the menu.
        QObject* file = findNamed(window, "fileMenu");
        QTest::keyClick(window, Qt::Key_Escape);
        // Closing is awaited through "visible", which stays true until the closing transition has
        // ended, and opening through "opened", which becomes true only when the opening transition
        // has.
        QTRY_VERIFY(!recent->property("visible").toBool());
        QVERIFY(file->property("visible").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!file->property("visible").toBool());

        // Again only the desktop's list changes, as if another program had emptied it.
        test->shell->recentFiles->clear();
        openRecentMenu(window);
        QTRY_COMPARE(entries(recent), QStringList{"Borrar menú (desactivado)"});
    }

    // Escape closes a menu opened with the pointer on its title; once the pointer leaves, the title is no
    // longer lit.
    void aTitleIsNotLitAfterEscape() {
        QObject* file = findNamed(window, "fileMenu");
        QObject* bar = window->property("menuBar").value<QObject*>();
        QQuickItem* title = entryAt(bar, 0);
        QVERIFY(file && title);
        auto* background = title->property("background").value<QQuickItem*>();
        QVERIFY(background);
        // An unlit title has a fully transparent background, so any opacity counts as lit.
        const auto lit = [background] { return background->property("color").value<QColor>().alpha() > 0; };
        clickMenuBarItem(window, 0);
        QTRY_VERIFY(file->property("opened").toBool());
        QVERIFY(lit());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!file->property("visible").toBool());
        // Moves the pointer to the middle of the window, away from the bar, so that hovering can
        // no longer account for a lit title.
        QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
        QTRY_VERIFY(!lit());
    }

    // After Escape the bar is back to rest: hovering another title opens nothing, and one click on a title
    // opens its menu.
    void theBarIsAtRestAfterEscape() {
        QObject* file = findNamed(window, "fileMenu");
        QObject* analysis = findNamed(window, "analysisMenu");
        QObject* bar = window->property("menuBar").value<QObject*>();
        QQuickItem* analysisTitle = entryAt(bar, 1);
        QVERIFY(file && analysis && analysisTitle);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Recorded before the first click, because an open menu takes the focus.
        QQuickItem* focused = window->activeFocusItem();
        QVERIFY(focused);
        clickMenuBarItem(window, 0);
        QTRY_VERIFY(file->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!file->property("visible").toBool());
        // The keyboard focus is back where it was.
        QCOMPARE(window->activeFocusItem(), focused);

        // A click on the same title, the pointer still on it, opens the menu again, its title lit.
        QQuickItem* fileTitle = entryAt(bar, 0);
        const auto lit = [fileTitle] {
            return fileTitle->property("background")
                       .value<QQuickItem*>()
                       ->property("color")
                       .value<QColor>()
                       .alpha() > 0;
        };
        clickMenuBarItem(window, 0);
        QTRY_VERIFY(file->property("opened").toBool());
        QVERIFY(lit());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!file->property("visible").toBool());

        QTest::mouseMove(window, analysisTitle->mapToScene(QPointF(analysisTitle->width() / 2, 5)).toPoint());
        // A fixed wait, since a menu that must not open gives nothing to poll for. Checking
        // "visible" afterwards would also catch one still in its opening transition.
        QTest::qWait(200);
        QVERIFY(!analysis->property("visible").toBool());

        // The pointer comes from the other title here, and a single click must be enough.
        clickMenuBarItem(window, 0);
        QTRY_VERIFY(file->property("opened").toBool());
        QVERIFY(lit());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!file->property("visible").toBool());
    }

    void menusListTheirEntriesInOrderWithUniqueMnemonics() {
        QObject* analysis = findNamed(window, "analysisMenu");
        QObject* view = findNamed(window, "viewMenu");
        QObject* file = findNamed(window, "fileMenu");
        QVERIFY(analysis && view && file);
        // With no file open, these lists also fix which entries start out disabled.
        QCOMPARE(entries(file), (QStringList{"Abrir…", "Abrir recientes", "Analizar carpeta…",
                                             "Mostrar biblioteca", "—", "Comparar con… (desactivado)",
                                             "Guardar como PNG… (desactivado)", "—",
                                             "Cerrar ventana", "Salir"}));
        QCOMPARE(entries(analysis),
                 (QStringList{"Canal siguiente (desactivado)", "Canal anterior (desactivado)",
                              "Stream siguiente (desactivado)", "Stream anterior (desactivado)", "—",
                              "Aumentar DFT (desactivado)", "Reducir DFT (desactivado)",
                              "Ventana siguiente (desactivado)", "Ventana anterior (desactivado)", "—",
                              "Cancelar análisis (desactivado)"}));
        QCOMPARE(entries(view),
                 (QStringList{"Paleta siguiente (desactivado)", "Paleta anterior (desactivado)", "—",
                              "Subir límite superior (desactivado)", "Bajar límite superior (desactivado)",
                              "Subir límite inferior (desactivado)", "Bajar límite inferior (desactivado)",
                              "Restablecer rango de dB", "—", "Alternar escala lineal/logarítmica",
                              "Mostrar/ocultar veredicto", "Marcas de bit rate", "—",
                              "Acercar frecuencia (desactivado)",
                              "Alejar frecuencia (desactivado)", "Restablecer zoom", "—", "Animaciones"}));
        QStringList mnemonics;
        for (QObject* menu : {file, analysis, view}) {
            const QString title = menu->property("title").toString();
            // The letter after the ampersand is the mnemonic: a title written "A&nálisis" has it
            // at 1 and gives "n". A title without one fails the check that follows.
            const qsizetype at = title.indexOf('&');
            QVERIFY(at >= 0);
            mnemonics.append(title.mid(at + 1, 1).toLower());
        }
        QCOMPARE(mnemonics, (QStringList{"a", "n", "v"}));
    }

    // "Marcas de bit rate" carries its check mark, reached from the keyboard through the menu like any entry.
    void theBitrateMarksEntryIsACheckableSwitch() {
        QObject* item = findNamed(window, "bitrateMarksMenuItem");
        QVERIFY(item);
        QVERIFY(item->property("checkable").toBool());
        QVERIFY(!item->property("checked").toBool());
        press(window, Qt::Key_B);
        QTRY_VERIFY(viewModel().display().showsBitrateMarks());
        QTRY_VERIFY(item->property("checked").toBool());
        // Through the open menu: Alt+V, then down to the entry, then Return.
        QObject* view = findNamed(window, "viewMenu");
        press(window, Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(view->property("opened").toBool());
        QQuickItem* entry = qobject_cast<QQuickItem*>(item);
        // At most 20 steps, more than the 18 lines of this menu, so an entry that never gets
        // highlighted fails the check below instead of looping forever.
        for (int step = 0; step < 20 && !entry->property("highlighted").toBool(); ++step)
            QTest::keyClick(window, Qt::Key_Down);
        QVERIFY(entry->property("highlighted").toBool());
        QTest::keyClick(window, Qt::Key_Return);
        // The shortcut switched the marks on, so choosing the entry must switch them off again,
        // check mark included.
        QTRY_VERIFY(!viewModel().display().showsBitrateMarks());
        QTRY_VERIFY(!item->property("checked").toBool());
    }

    void altMnemonicOpensItsMenu() {
        QObject* view = findNamed(window, "viewMenu");
        press(window, Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(view->property("opened").toBool());
        QMetaObject::invokeMethod(view, "close");
    }

    void screenshotsOfBothWindowsWithAMenuOpen() {
        // Saving an image does not create missing folders.
        QDir().mkpath(TONARO_SCREENSHOT_DIR);
        test->shell->recentFiles->noteOpened(makeFile("Álbum — pista 01.flac"));
        viewModel().setRecentPaths(test->shell->recentFiles->recentPaths());
        ensureStreamingSpectrogram();

        QObject* view = findNamed(window, "viewMenu");
        clickMenuBarItem(window, 2);
        QTRY_VERIFY(view->property("opened").toBool());
        // A short pause so that the open menu is drawn before the window is captured.
        QTest::qWait(100);
        // The macro must be a string literal, as it is joined to the file name at compile time. A
        // failed write makes save() return false and fails the test.
        QVERIFY(window->grabWindow().save(TONARO_SCREENSHOT_DIR "/shell-main-menu-visualizacion.png"));
        QMetaObject::invokeMethod(view, "close");

        test->app->openWindow("library");
        QQuickWindow* library = test->libraryWindow();
        QVERIFY(QTest::qWaitForWindowExposed(library));
        // The library has its own menu bar, so the menus are searched from that window.
        openRecentMenu(library);
        QTest::qWait(100);
        QVERIFY(library->grabWindow().save(TONARO_SCREENSHOT_DIR "/shell-library-menu-archivo.png"));
    }
};

int main(int argc, char* argv[]) {
    // The same scene-graph backend and look as the program.
    prepareOpenGLSceneGraph();
    QApplication application(argc, argv);
    // Applied before any window exists, since init() creates them only once the tests run.
    TonaroApp::applyDarkLook();
    AppMenuTests tests;
    // The result becomes the exit code: zero when every test passed.
    return QTest::qExec(&tests, argc, argv);
}

#include "AppMenuTests.moc"
