/*
 * Drives the library screen as a user would, with real mouse, key and drag events sent to a
 * window, and checks the outcome both in the view model and in the QML items. For each test, init
 * builds fresh doubles and showScreen puts a new window over a new view model; cleanup takes them
 * down, window first. Tests usually stream prepared results through a scripted run, wait for the
 * finished phase, then find items by object name and click them. Row numbers in the tests refer to
 * the table's current order, not to the order in which results arrived. One test swaps in the real
 * engine and generated audio files.
 */
#include "Tonaro/Library/LibraryViewModel.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "app/Screens/Library/FreedesktopDesktopActions.h"
#include "app/Screens/Library/LibraryColumnLayout.h"
#include "app/Screens/Library/LibraryRowActions.h"
#include "support/AudioFixtures.h"
#include "support/CapturingLogSink.h"
#include "support/FakeFilePicker.h"
#include "support/Process.h"
#include "support/ScriptedLibraryAnalyzer.h"
#include "support/TemporaryDirectory.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>

// Statically linked QML plugins have to be imported by name in the executable, or the engine
// cannot find their modules when the screen loads.
Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_LibraryPlugin)

using namespace tonaro;
using namespace tonaro::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Verdict = QualityReport::Verdict;
using Confidence = QualityReport::Confidence;

namespace {

// Keeps what the context menu asked of the desktop instead of asking a file browser.
class RecordingDesktop : public DesktopActing {
  public:
    // One entry is added per call, so the size of the list tells how many times the menu acted,
    // and each entry holds the paths of that one action.
    void revealInFileBrowser(const QStringList& paths) override { revealed.append(paths); }
    void copyToClipboard(const QString& text) override { copied.append(text); }
    QList<QStringList> revealed;
    QStringList copied;
};

// Only path, verdict and confidence vary between items. Confidence matters for the counts: a fake
// lossless verdict with low confidence lands under the "possible" chip instead of the "fake" one.
BatchAnalysisItem analyzedItem(const fs::path& file, Verdict verdict,
                               Confidence confidence = Confidence::high) {
    AudioFileInfo info;
    info.path = file;
    info.codecName = "FLAC";
    info.bitrate = 900000;
    info.sampleRate = 44100;
    info.channelCount = 2;
    QualityReport report(verdict, confidence, 16000, 30, std::nullopt, 16, std::nullopt, "FLAC", 44100);
    return {file, BatchAnalysisItem::Analyzed{info, report}};
}

// The message is not decoration: countsAndChips looks for this same text in the verdict cell of
// the broken row.
BatchAnalysisItem failedItem(const fs::path& file) {
    return {file, TonaroError::decodingFailed("datos corruptos")};
}

// Seven files of one folder: three lossless, a fake and a possibly fake lossless and an upsampled one (the
// suspicious three), one broken.
std::vector<BatchAnalysisItem> mixedItems() {
    // Arrival order differs from the order shown. By default the table has b, a, c (lossless, in
    // arrival order), d-fake, e-fake, f-upsampled and g-broken as rows 0 to 6, and the tests that
    // click rows by number depend on it. Adding or moving an item here shifts those numbers.
    const fs::path root = "/Música/Colección";
    return {
        analyzedItem(root / "Jazz/b-lossless.flac", Verdict::lossless()),
        analyzedItem(root / "Rock/d-fake.flac", Verdict::fakeLossless(LossyEstimate::standard)),
        analyzedItem(root / "Jazz/a-lossless.flac", Verdict::lossless()),
        failedItem(root / "Rotos/g-broken.flac"),
        analyzedItem(root / "Rock/e-fake.flac", Verdict::fakeLossless(LossyEstimate::low), Confidence::low),
        analyzedItem(root / "Clásica/f-upsampled.flac", Verdict::upsampled(44100)),
        analyzedItem(root / "Beyoncé/c-lossless.flac", Verdict::lossless())};
}

// The caller owns the result. Drag and drop events only borrow the data, so callers keep it in a
// unique_ptr that outlives the events they send.
QMimeData* urlData(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Items made by repeaters and views are children of their visual parent only.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
    // Depth first: a child's own name is tested before its descendants, and the starting item
    // itself is never compared. With duplicate names the first one met wins.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// fromStdString reads the bytes as UTF-8, which is what lets folder names with accents come
// through on a system whose paths are UTF-8.
QUrl localUrl(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

// The library screen in a real window over the view model, with a scripted engine (or the real one), a fake
// file picker and a recording desktop.
class LibraryScreenTests : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedLibraryAnalyzer> analyzer;
    std::shared_ptr<FakeFilePicker> picker;
    // Shared with the screen's row actions, so a test can read here what the menu asked for.
    std::shared_ptr<RecordingDesktop> desktop;
    std::shared_ptr<CapturingLogSink> log;
    std::unique_ptr<LibraryViewModel> viewModel;
    // Declared after the view model, so that default destruction also removes the window before
    // the object its QML is bound to.
    std::unique_ptr<QQuickView> view;
    // Owned by the view and valid only as long as it; showScreen sets it anew and cleanup clears
    // it.
    QQuickItem* screen = nullptr;
    QString screenshotFolder = QStringLiteral(TONARO_SCREENSHOT_DIR);

    // Needs picker, log and desktop to exist already. A test may call it again to replace the
    // screen made by init, for instance with another engine or a shorter notice lifetime; pointers
    // to items of the earlier screen are then dangling.
    bool showScreen(std::shared_ptr<LibraryAnalyzing> engine, Notice::Lifetime noticeLifetime = 4000ms) {
        view.reset(); // before its view model
        viewModel =
            std::make_unique<LibraryViewModel>(std::move(engine), picker, nullptr, log, noticeLifetime);
        view = std::make_unique<QQuickView>();
        // The QML modules are compiled into resources, so the engine has to look for imports there
        // as well.
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties are applied while the root object is created, so they must be set
        // before setSource. The QML side gets a plain pointer; ownership stays with the
        // unique_ptr.
        view->setInitialProperties({{"viewModel", QVariant::fromValue(viewModel.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setColor(QColor("#05060e"));
        // The size is part of the tests: rowsReachTheTableEdge relies on a window this wide
        // leaving free space to the right of the last column.
        view->resize(1180, 760);
        view->setSource(QUrl(QStringLiteral("qrc:/Tonaro/Screens/Library/LibraryScreen.qml")));
        // A resource URL loads at once, so a QML error is already known here, and false makes the
        // caller's check fail instead of going on without a root object.
        if (view->status() != QQuickView::Ready)
            return false;
        view->show();
        view->requestActivate();
        // Two separate conditions: an exposed window can draw, while only an active one gets the
        // keyboard. The tests need both.
        if (!QTest::qWaitForWindowExposed(view.get()) ||
            !QTest::qWaitFor([&] { return view->isActive(); }, 2000))
            return false;
        screen = view->rootObject();
        auto* actions = screen->property("rowActions").value<LibraryRowActions*>();
        if (!actions)
            return false;
        // The row actions belong to the screen just loaded, so the recording desktop has to be
        // handed over again for each new screen.
        actions->setDesktop(desktop);
        return true;
    }

    // The named object of the screen; a missing one fails the test where it is asked for (through a warning).
    template <class T = QQuickItem> T* find(const char* name) const {
        // Tries the QObject tree first, then the visual tree, since delegates are often found only
        // in the second. The cast gives null when an item has the name but not the type asked for.
        T* object = screen->findChild<T*>(name);
        if (!object)
            object = qobject_cast<T*>(findItem(screen, QString::fromLatin1(name)));
        // init turns each warning into a failure, so a misspelled name is reported with the name
        // itself. For an item that is meant to be absent, call findItem, which stays silent.
        if (!object)
            qWarning("No hay ningún objeto llamado %s", name);
        return object;
    }

    // The results component exposes its inner table view through a property; this is the item that
    // scrolls and creates the cells.
    QQuickItem* table() const { return find("resultsTable")->property("table").value<QQuickItem*>(); }
    QObject* selection() const { return find("resultsTable")->property("selection").value<QObject*>(); }
    // Counts rows after filter and search, so it drops from 7 to 3 when the mixed items are
    // filtered to the suspicious ones.
    int shownRows() const { return viewModel->table()->rowCount(); }
    // Reads the model rather than a delegate, so it also works for rows that are scrolled out of
    // view.
    QString fileNameAt(int row) const {
        return viewModel->table()
            ->data(viewModel->table()->index(row, LibraryTableModel::fileNameColumn))
            .toString();
    }

    // The cell's delegate, once the table has laid it out (it does so on its next polish).
    QQuickItem* cell(int column, int row) const {
        // Written by the lambda on each attempt, and still null if two seconds pass without a
        // delegate.
        QQuickItem* item = nullptr;
        // A cell never laid out comes back null, which the caller's check reports.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // The table is asked again on each attempt because the delegate may not exist yet.
                // The point is a cell position, not pixels: x is the column and y the row.
                QMetaObject::invokeMethod(table(), "itemAtCell", Q_RETURN_ARG(QQuickItem*, item),
                                          Q_ARG(QPoint, QPoint(column, row)));
                return item != nullptr;
            },
            2000));
        return item;
    }

    QPoint centreOf(QQuickItem* item) const {
        // Scene coordinates are the window's own for the root of a view, which is what the mouse
        // functions expect.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Lets the window lay out and draw what changed (rows and chips are positioned on the next polish).
    void settle() {
        // The spy is connected before the update is requested, so the frame cannot slip by unseen.
        // The explicit update makes a frame come even when nothing else has changed; otherwise the
        // wait would time out.
        QSignalSpy drawn(view.get(), &QQuickWindow::frameSwapped);
        view->update();
        QVERIFY(drawn.wait(2000));
    }

    // Keys and clicks go to the active window only: a late focus change of the display must not eat them.
    void ensureActive() {
        if (view->isActive())
            return;
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }

    // The order counts: the frame is drawn first, then the centre is computed, so the click goes
    // to where the item is now and not to where it was before a pending layout. A failed check
    // returns from this helper only, while the test function carries on, already marked as failed.
    void click(QQuickItem* item, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        QVERIFY(item);
        settle();
        ensureActive();
        QTest::mouseClick(view.get(), button, modifiers, centreOf(item));
    }

    // Clicks the file name cell; cell() waits for its delegate, so this may directly follow a
    // change of order or filter.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        click(cell(LibraryTableModel::fileNameColumn, row), modifiers);
    }

    // Starts a scripted run over one folder, streams `items` and, when `finish`, ends it.
    std::shared_ptr<ScriptedBatchRun> run(const std::vector<BatchAnalysisItem>& items, bool finish = true,
                                          const fs::path& root = "/Música/Colección") {
        // The call reaches the analyzer before analyze returns, so the last recorded call is the
        // one just made.
        viewModel->analyze({root});
        auto batch = analyzer->calls.back().run;
        // The total goes first, as the header needs it for its "24 de 30" text. It counts as a
        // delivery of its own: 30 items make 31 deliveries.
        batch->push(BatchDiscovered{static_cast<int64_t>(items.size())});
        for (const auto& item : items)
            batch->push(item);
        if (finish)
            batch->finish();
        // The caller keeps the run to ask later how much was delivered or whether it was
        // cancelled.
        return batch;
    }

    // Waits for the phase and for the rows. The row count must equal the number of items, so no
    // filter or search may be active at this point; an empty list is fine and waits for zero rows.
    void finishedRun(const std::vector<BatchAnalysisItem>& items) {
        run(items);
        QTRY_VERIFY(viewModel->phase() == LibraryViewModel::Phase::finished);
        QTRY_COMPARE(shownRows(), static_cast<int>(items.size()));
    }

    // Keeps the window's picture (motion is reduced: nothing is left to settle).
    void screenshot(const QString& name) {
        QTest::qWait(50);
        // Creates missing parent folders too and does no harm when the folder exists; without it
        // the save, and so the test, would fail on a fresh build.
        QDir().mkpath(screenshotFolder);
        QVERIFY(view->grabWindow().save(screenshotFolder + "/" + name));
    }

    // Qt's key codes for Latin letters equal the upper-case character, so 'b' gives Key_B. That
    // code is used only if the character has no Latin-1 form and its text is therefore 0.
    void typeText(const QString& text) {
        for (QChar character : text)
            pressKey(Qt::Key(character.toUpper().unicode()), Qt::NoModifier, character.toLatin1());
    }

    // When text is given it wins and the key is ignored; keys that write nothing, such as Escape
    // or the arrows, leave it at 0.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, char text = 0) {
        ensureActive();
        if (text)
            QTest::keyClick(view.get(), text, modifiers);
        else
            QTest::keyClick(view.get(), key, modifiers);
    }

    // Plays the sequence a window system would: enter, then drop. The enter must be accepted and
    // the screen must show itself as a target before the drop is sent, and the target state must
    // be gone afterwards, so that a second drop in the same test starts clean.
    void dropOnWindow(const QList<QUrl>& urls) {
        std::unique_ptr<QMimeData> data(urlData(urls));
        const QPoint centre(view->width() / 2, view->height() / 2);
        QDragEnterEvent enter(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &enter);
        QVERIFY(enter.isAccepted());
        QTRY_VERIFY(screen->property("isDropTargeted").toBool());
        QDropEvent drop(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(!screen->property("isDropTargeted").toBool());
    }

    // Right-clicks `row` and chooses the entry named `entry` of the context menu.
    void chooseFromContextMenu(int row, const char* entry) {
        // A right click on a selected row keeps the whole selection, while one on an unselected
        // row selects that row alone. Callers pick the row accordingly.
        click(cell(LibraryTableModel::fileNameColumn, row), Qt::NoModifier, Qt::RightButton);
        auto* menu = find<QObject>("contextMenu");
        QVERIFY(menu);
        // The menu must be fully open before its entry is clicked, and fully gone before
        // returning: a menu still closing could take the next click meant for the table.
        QTRY_VERIFY(menu->property("opened").toBool());
        auto* item = find(entry);
        QVERIFY(item);
        click(item);
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

  private slots:
    void initTestCase() {
        // The default locale is process-wide and is set before the first screen exists, so results
        // do not vary with the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        qputenv("TONARO_REDUCE_MOTION", "1");
    }

    void init() {
        // Holds for the current test only, which is why it is set here each time and not once in
        // initTestCase. It catches QML binding errors, which would otherwise just be printed.
        QTest::failOnWarning(QRegularExpression(".*"));
        analyzer = std::make_shared<ScriptedLibraryAnalyzer>();
        picker = std::make_shared<FakeFilePicker>();
        desktop = std::make_shared<RecordingDesktop>();
        log = std::make_shared<CapturingLogSink>();
        QVERIFY(showScreen(analyzer));
    }

    void cleanup() {
        // The window goes first because its QML still refers to the view model. The root item dies
        // with it, hence the pointer is cleared.
        view.reset();
        viewModel.reset();
        screen = nullptr;
        // The display hands the input focus back once the window is gone; let that happen now, not after the
        // next case's window has become active (which would leave it without keyboard focus).
        static_cast<void>(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }, 1000));
    }

    void emptyStateUntilTheFirstRunThenTheResults() {
        QVERIFY(find("emptyState")->isVisible());
        QVERIFY(!find("results")->isVisible());
        QVERIFY(!find("searchField")->isVisible());
        screenshot("library-empty.png");

        // Two locations of different kinds, a folder and a single file. With more than one the
        // header shows a count, "2 ubicaciones"; with one it shows that location's name.
        picker->folderChoice = {"/Música/Colección", "/Descargas/suelto.flac"};
        click(find("chooseFolderButton"));
        QCOMPARE(analyzer->calls.size(), size_t(1));
        QCOMPARE(analyzer->calls[0].locations, picker->folderChoice);
        QTRY_VERIFY(find("results")->isVisible());
        QTRY_VERIFY(!find("emptyState")->isVisible());
        QCOMPARE(find("headerTitle")->property("text").toString(), QString("2 ubicaciones"));
    }

    void cancelledPanelChangesNothing() {
        // No folderChoice has been set, which the fake picker treats as a panel closed without a
        // choice, so no run may start.
        click(find("chooseFolderButton"));
        QCOMPARE(analyzer->calls.size(), size_t(0));
        QVERIFY(find("emptyState")->isVisible());
    }

    void scanningShowsProgressAndStopKeepsTheRowsReceived() {
        std::vector<BatchAnalysisItem> items;
        // Numbers are padded to two digits, "pista 00.flac" to "pista 29.flac".
        for (int index = 0; index < 30; ++index)
            items.push_back(
                analyzedItem(fs::path("/Música/Colección") /
                                 QString("pista %1.flac").arg(index, 2, 10, QChar('0')).toStdString(),
                             Verdict::lossless()));
        auto batch = run(items, false);
        QTRY_COMPARE(batch->delivered(), 31);
        // Delivered is not the same as listed: with 31 messages delivered, 24 rows are in and the
        // last six are still held back. The header counts the rows, not the deliveries.
        QTRY_COMPARE(viewModel->rowCount(), 24);
        QVERIFY(find("progressRing")->isVisible());
        QVERIFY(find("stopButton")->isVisible());
        QVERIFY(!find("exportButton")->isVisible());
        QCOMPARE(find("headerTitle")->property("text").toString(), QString("Colección"));
        QCOMPARE(find("headerSubtitle")->property("text").toString(),
                 QString("24 de 30 analizados · 0 sospechosos"));
        screenshot("library-scanning.png");

        click(find("stopButton"));
        // No retry here: stopping finishes the phase and brings in the six held rows within the
        // click itself, so none that arrived is lost. The run notices its cancellation later,
        // hence the waiting check for that.
        QCOMPARE(viewModel->phase(), LibraryViewModel::Phase::finished);
        QCOMPARE(viewModel->rowCount(), 30);
        QCOMPARE(shownRows(), 30);
        QTRY_VERIFY(batch->wasCancelled());
        QTRY_VERIFY(find("exportButton")->isVisible());
        QVERIFY(!find("stopButton")->isVisible());
        // Only the beginning is compared, since the rest holds the time taken, which varies.
        QVERIFY(viewModel->noticeText().startsWith("30 archivos analizados en "));
        QTRY_VERIFY(find("noticeToast")->isVisible());
        QCOMPARE(find("noticeText")->property("text").toString(), viewModel->noticeText());
    }

    void countsAndChips() {
        finishedRun(mixedItems());
        QCOMPARE(find("headerSubtitle")->property("text").toString(),
                 QString("7 archivos · 3 sospechosos · 1 con error"));
        QCOMPARE(find("chip-all")->property("count").toInt(), 7);
        // Suspicious is a sum over other chips: d-fake, e-fake and f-upsampled. The categories and
        // the broken file make up the total: 3 + 1 + 1 + 1 + 1 = 7.
        QCOMPARE(find("chip-suspicious")->property("count").toInt(), 3);
        QCOMPARE(find("chip-lossless")->property("count").toInt(), 3);
        QCOMPARE(find("chip-fakeLossless")->property("count").toInt(), 1);
        // This is e-fake, whose verdict is fake lossless but with low confidence; it is not
        // counted again under chip-fakeLossless.
        QCOMPARE(find("chip-possibleFakeLossless")->property("count").toInt(), 1);
        // A category without files gets no chip. findItem is used because find would warn about
        // the absence and so fail the test.
        QCOMPARE(findItem(screen, "chip-partiallyLossy"), nullptr);
        QCOMPARE(find("chip-upsampled")->property("title").toString(),
                 QualityVerdictPresenter::title(QualityVerdictPresenter::Category::upsampled));
        QVERIFY(find("chip-all")->property("selected").toBool());
        // The default order: lossless first, the broken file last with its message and the negative tone.
        QCOMPARE(fileNameAt(0), QString("b-lossless.flac"));
        QCOMPARE(fileNameAt(6), QString("g-broken.flac"));
        QQuickItem* brokenVerdict = cell(LibraryTableModel::verdictColumn, 6);
        QVERIFY(brokenVerdict);
        QCOMPARE(brokenVerdict->property("tone").toInt(), static_cast<int>(VerdictTone::Tone::Negative));
        // The theme turns the tone into the verdict's colour: the broken row is not drawn like the lossless one.
        QVERIFY(brokenVerdict->property("textColor") !=
                cell(LibraryTableModel::verdictColumn, 0)->property("textColor"));
        QVERIFY(brokenVerdict->property("display").toString().contains("datos corruptos"));
        QCOMPARE(cell(LibraryTableModel::bitrateColumn, 6)->property("display").toString(), QString("—"));
        QVERIFY(find("exportButton")->isEnabled());
        screenshot("library-finished.png");
    }

    void filterByAChip() {
        finishedRun(mixedItems());
        click(find("chip-suspicious"));
        QCOMPARE(viewModel->filterKey(), QString("suspicious"));
        QCOMPARE(shownRows(), 3);
        QVERIFY(find("chip-suspicious")->property("selected").toBool());
        QVERIFY(!find("chip-all")->property("selected").toBool());
        screenshot("library-filtered.png");

        click(find("chip-upsampled"));
        QCOMPARE(shownRows(), 1);
        QCOMPARE(fileNameAt(0), QString("f-upsampled.flac"));

        click(find("chip-all"));
        QCOMPARE(shownRows(), 7);
        // Clicking the chip that is already selected must not switch it off: some filter is always
        // in force, and "all" stays.
        click(find("chip-all"));
        QCOMPARE(viewModel->filterKey(), QString("all"));
        QCOMPARE(shownRows(), 7);
    }

    void searchFieldFindsFilesAndFoldersAndKeepsTheFocus() {
        finishedRun(mixedItems());
        auto* field = find("searchField");
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Typed without the accent, and the file is called c-lossless.flac: the match must come
        // from its folder "Beyoncé", with accents and case ignored.
        typeText("beyonce");
        QCOMPARE(viewModel->searchText(), QString("beyonce"));
        QCOMPARE(shownRows(), 1);
        QCOMPARE(fileNameAt(0), QString("c-lossless.flac"));
        // The shell keeps single-letter shortcuts quiet while a text field holds the focus.
        QCOMPARE(view->activeFocusItem(), field);

        // Escape empties the search but leaves the focus in the field, as the next text is typed
        // without another click. "fake" then finds d-fake and e-fake.
        pressKey(Qt::Key_Escape);
        QCOMPARE(viewModel->searchText(), QString());
        QCOMPARE(shownRows(), 7);
        typeText("fake");
        QCOMPARE(shownRows(), 2);
    }

    void headerClickSortsAndUsingItAgainReverses() {
        finishedRun(mixedItems());
        // Headers are named by column index, and 1 is the file name column.
        QQuickItem* archivo = find("header-1");
        QVERIFY(archivo);
        click(archivo);
        QCOMPARE(viewModel->tableModel().sortColumn(), int(LibraryTableModel::fileNameColumn));
        QVERIFY(viewModel->tableModel().sortAscending());
        QCOMPARE(fileNameAt(0), QString("a-lossless.flac"));
        QCOMPARE(fileNameAt(6), QString("g-broken.flac"));
        // The header shows the new order before it is used again, this time from the keyboard.
        QTRY_VERIFY(find("header-1")->parentItem()->property("sorted").toBool());
        // The window is made active before the header takes the focus: activation must not move it.
        settle();
        ensureActive();
        // Looked up again after the sort, so the test does not depend on the header keeping the
        // same item.
        archivo = find("header-1");
        archivo->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(archivo->hasActiveFocus());
        pressKey(Qt::Key_Space);
        QTRY_VERIFY(!viewModel->tableModel().sortAscending());
        // Sorted by name the broken file has no fixed place at the end: g comes last going up and
        // first going down.
        QCOMPARE(fileNameAt(0), QString("g-broken.flac"));
        QCOMPARE(viewModel->sortOrder().front().field, LibrarySortDescriptor::Field::fileName);
    }

    // Sorted by any column, the header's title and arrow stay inside that column: the arrow never sits
    // against the neighbouring column's title.
    void everySortedHeaderFitsItsColumn() {
        finishedRun(mixedItems());
        for (int column = 0; column < LibraryTableModel::columnTotal; ++column) {
            viewModel->table()->sortByHeader(column);
            const QByteArray name = "header-" + QByteArray::number(column);
            QTRY_VERIFY(find(name.constData())->parentItem()->property("sorted").toBool());
            // The arrow appears with the new order, so positions are measured only after a frame
            // has laid it out.
            settle();
            QQuickItem* header = find(name.constData());
            auto* content = header->property("contentItem").value<QQuickItem*>();
            QVERIFY(content);
            for (QQuickItem* shown : content->childItems()) {
                if (!shown->isVisible())
                    continue;
                // Children are placed relative to the content item, which may itself be inset, so
                // the rectangle is brought into the header's coordinates before it is compared
                // with 0 and the header's width.
                const QRectF place =
                    shown->mapRectToItem(header, QRectF(0, 0, shown->width(), shown->height()));
                QVERIFY2(place.left() >= 0 && place.right() <= header->width(),
                         qPrintable(QString("column %1: \"%2\" from %3 to %4 in %5")
                                        .arg(column)
                                        .arg(shown->property("text").toString())
                                        .arg(place.left())
                                        .arg(place.right())
                                        .arg(header->width())));
            }
        }
    }

    void multiSelectionWithCtrlAndShift() {
        finishedRun(mixedItems());
        auto* selected = selection();
        clickRow(1);
        QCOMPARE(selected->property("count").toInt(), 1);
        clickRow(3, Qt::ControlModifier);
        QCOMPARE(selected->property("count").toInt(), 2);
        clickRow(5, Qt::ShiftModifier);
        // From the anchor (row 3) to row 5; the plain selection of row 1 is replaced.
        QCOMPARE(selected->property("count").toInt(), 3);
        QVERIFY(cell(0, 4)->property("selected").toBool());
        QVERIFY(!cell(0, 1)->property("selected").toBool());
        // Ctrl on a selected row takes it out again: rows 3, 4 and 5 become 3 and 5.
        clickRow(4, Qt::ControlModifier);
        QCOMPARE(selected->property("count").toInt(), 2);
        clickRow(0);
        QCOMPARE(selected->property("count").toInt(), 1);
        // The keyboard: Shift+Down stretches, Ctrl+A takes everything.
        pressKey(Qt::Key_Down, Qt::ShiftModifier);
        // From row 0, two steps down with Shift give rows 0 to 2.
        pressKey(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(selected->property("count").toInt(), 3);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selected->property("count").toInt(), 7);
        // The selection follows its files through a new order.
        clickRow(2);
        // The file is remembered by name since its row number is about to change. The loop below
        // ends because sorting only reorders rows, so the name is still there.
        const QString chosen = fileNameAt(2);
        viewModel->table()->sortByHeader(LibraryTableModel::folderColumn);
        int row = 0;
        while (fileNameAt(row) != chosen)
            ++row;
        QVERIFY(cell(0, row)->property("selected").toBool());
        QCOMPARE(selected->property("count").toInt(), 1);
    }

    // At 1180 points the columns take less than the table: rows still run to its right edge, painted and
    // clickable there.
    void rowsReachTheTableEdge() {
        finishedRun(mixedItems());
        settle();
        QQuickItem* last = cell(LibraryTableModel::cutoffColumn, 3);
        QVERIFY(last);
        // Near the edge, left of the vertical scroll bar.
        const QPointF edge = table()->mapToScene(QPointF(table()->width() - 30, 0));
        const QPointF rowCentre = last->mapToScene(QPointF(0, last->height() / 2));
        // Makes sure the point really lies past the last cell, by more than 20 pixels; otherwise
        // the click would hit an ordinary cell and prove nothing.
        QVERIFY(edge.x() > last->mapToScene(QPointF(last->width(), 0)).x() + 20);
        ensureActive();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(int(edge.x()), int(rowCentre.y())));
        QCOMPARE(selection()->property("count").toInt(), 1);
        QVERIFY(cell(0, 3)->property("selected").toBool());
        // The selection's colour reaches the edge too.
        settle();
        const QImage image = view->grabWindow();
        const QColor selected = image.pixelColor(QPoint(int(edge.x()), int(rowCentre.y())));
        // Two row heights further down is row 5, which is not selected and serves as the
        // reference. The selected row must be clearly bluer, by more than 10 of 255 steps, so a
        // slight difference in rendering does not pass.
        const QColor plain = image.pixelColor(QPoint(int(edge.x()), int(rowCentre.y() + 2 * last->height())));
        QVERIFY2(selected.blue() > plain.blue() + 10,
                 qPrintable(QString("%1 against %2").arg(selected.name(), plain.name())));
    }

    void copyPathPutsTheJoinedPathsOnTheClipboard() {
        // The desktop's own clipboard, not the recording one.
        screen->property("rowActions")
            .value<LibraryRowActions*>()
            ->setDesktop(std::make_shared<FreedesktopDesktopActions>());
        finishedRun(mixedItems());
        clickRow(0);
        clickRow(1, Qt::ShiftModifier);
        // The anchor stays at row 0 through both Shift clicks, so the selection grows to rows 0 to
        // 2 instead of starting again from row 1.
        clickRow(2, Qt::ShiftModifier);
        chooseFromContextMenu(1, "menuCopy");
        const QString expected =
            "/Música/Colección/Jazz/b-lossless.flac\n/Música/Colección/Jazz/a-lossless.flac\n"
            "/Música/Colección/Beyoncé/c-lossless.flac";
        // Paths come in table order, joined by line feeds with none at the end. The clipboard is
        // read with retries because it goes through the window system.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void contextMenuActionsReachTheDesktop() {
        finishedRun(mixedItems());
        // The signal is declared in QML and has no C++ member to point to, so the spy needs its
        // signature as text.
        QSignalSpy opened(screen, SIGNAL(openFileRequested(QString)));
        clickRow(0);
        clickRow(1, Qt::ControlModifier);
        chooseFromContextMenu(0, "menuReveal");
        QCOMPARE(desktop->revealed.size(), 1);
        QCOMPARE(desktop->revealed[0], QStringList({"/Música/Colección/Jazz/b-lossless.flac",
                                                    "/Música/Colección/Jazz/a-lossless.flac"}));
        chooseFromContextMenu(1, "menuCopy");
        // Both paths arrive in a single string, so there is one copy action and not one per row.
        QCOMPARE(desktop->copied, QStringList({"/Música/Colección/Jazz/b-lossless.flac\n"
                                               "/Música/Colección/Jazz/a-lossless.flac"}));
        // A right click outside the selection applies to that row alone, and selects it.
        chooseFromContextMenu(4, "menuOpen");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toString(), QString("/Música/Colección/Rock/e-fake.flac"));
        QCOMPARE(selection()->property("count").toInt(), 1);
    }

    // "Comparar" needs exactly two rows: the first in the table is A, the second B.
    void compareTakesTwoSelectedRows() {
        finishedRun(mixedItems());
        QSignalSpy compared(screen, SIGNAL(compareRequested(QString, QString)));
        clickRow(0);
        click(cell(LibraryTableModel::fileNameColumn, 0), Qt::NoModifier, Qt::RightButton);
        auto* menu = find<QObject>("contextMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        // With one row selected the entry is present but disabled. The menu is then closed by a
        // call, as there is nothing to choose, and the spy confirms that no request went out.
        QVERIFY(!find("menuCompare")->isEnabled());
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(compared.size(), 0);
        clickRow(0);
        clickRow(1, Qt::ControlModifier);
        chooseFromContextMenu(1, "menuCompare");
        QCOMPARE(compared.size(), 1);
        QCOMPARE(compared[0][0].toString(), QString("/Música/Colección/Jazz/b-lossless.flac"));
        QCOMPARE(compared[0][1].toString(), QString("/Música/Colección/Jazz/a-lossless.flac"));
    }

    void doubleClickAndReturnOpenTheFirstSelectedFile() {
        finishedRun(mixedItems());
        QSignalSpy opened(screen, SIGNAL(openFileRequested(QString)));
        ensureActive();
        QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(cell(1, 2)));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toString(), QString("/Música/Colección/Beyoncé/c-lossless.flac"));

        // Row 5 is clicked before row 3, yet Return opens row 3, d-fake: "first" means first in
        // the table, not first clicked.
        clickRow(5);
        clickRow(3, Qt::ControlModifier);
        pressKey(Qt::Key_Return);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[1][0].toString(), QString("/Música/Colección/Rock/d-fake.flac"));
    }

    void exportIsRefusedInsideTheFolderAndWrittenOutsideIt() {
        TemporaryDirectory place;
        // The folder has to exist on disk because the export really writes, while the two audio
        // files are only names that the scripted run reports.
        fs::create_directories(place / "Colección");
        const std::vector<BatchAnalysisItem> items = {
            analyzedItem(place / "Colección/a.flac", Verdict::lossless()),
            failedItem(place / "Colección/b.flac")};
        // The analysed root must be this same folder, since the refusal depends on whether the
        // destination lies inside it.
        run(items, true, place / "Colección");
        QTRY_VERIFY(viewModel->phase() == LibraryViewModel::Phase::finished);
        QTRY_VERIFY(find("exportButton")->isVisible());

        picker->reportDestination = place / "Colección/informe.csv";
        click(find("exportButton"));
        QCOMPARE(picker->suggestedNames.last(), QString("Colección - Tonaro.csv"));
        QCOMPARE(viewModel->noticeText(),
                 QString("Por seguridad, el reporte no se guarda dentro de la carpeta analizada."));
        // The notice alone is not enough; the refusal must also leave the folder without a new
        // file.
        QVERIFY(!fs::exists(place / "Colección/informe.csv"));

        picker->reportDestination = place / "informe.csv";
        click(find("exportButton"));
        QCOMPARE(viewModel->noticeText(), QString("Reporte guardado en informe.csv"));
        QFile written(QString::fromStdString((place / "informe.csv").string()));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, the empty rest after the last line feed
        QVERIFY(lines[2].contains("\"error\""));
        QTRY_COMPARE(find("noticeText")->property("text").toString(), viewModel->noticeText());
    }

    void exportIsDisabledAfterARunWithoutRows() {
        finishedRun({});
        QVERIFY(find("exportButton")->isVisible());
        QVERIFY(!find("exportButton")->isEnabled());
    }

    void noticeLeavesAfterItsLifetime() {
        // A short lifetime stands in for the real 4 s.
        QVERIFY(showScreen(analyzer, 300ms));
        finishedRun(mixedItems());
        QTRY_VERIFY(find("noticeToast")->isVisible());
        // The notice ends in the view model first and the toast follows, so the two are awaited in
        // that order.
        QTRY_VERIFY_WITH_TIMEOUT(!viewModel->hasNotice(), 3000);
        QTRY_VERIFY(!find("noticeToast")->isVisible());
    }

    void dropsAreAnalysedAsDropped() {
        TemporaryDirectory place;
        fs::create_directories(place / "Uno");
        fs::create_directories(place / "Dos");
        // The order of the dropped items is kept in the locations handed to the analyzer.
        dropOnWindow({localUrl(place / "Uno"), localUrl(place / "Dos")});
        QCOMPARE(analyzer->calls.size(), size_t(1));
        QCOMPARE(analyzer->calls[0].locations, std::vector<fs::path>({place / "Uno", place / "Dos"}));
        QTRY_COMPARE(find("headerTitle")->property("text").toString(), QString("2 ubicaciones"));

        // A drop on the results during a run starts a new run over the dropped items.
        dropOnWindow({localUrl(place / "Dos")});
        QCOMPARE(analyzer->calls.size(), size_t(2));
        // The first run was never finished by the test, so it is still going when the second drop
        // arrives and has to be cancelled.
        QTRY_VERIFY(analyzer->calls[0].run->wasCancelled());
        QCOMPARE(find("headerTitle")->property("text").toString(), QString("Dos"));
    }

    void dragsWithAnythingButLocalItemsAreRefused_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        // Each case is refused as a whole: in the mixed one a single web address is enough,
        // although the other item is local.
        QTest::newRow("a web address") << QList<QUrl>{QUrl("https://example.org/a.flac")};
        QTest::newRow("a local file and a web address")
            << QList<QUrl>{QUrl::fromLocalFile("/música/a.flac"), QUrl("https://example.org/b.flac")};
        QTest::newRow("no items") << QList<QUrl>{};
    }

    // The same drags the spectrogram window refuses: nothing is targeted and no run starts.
    void dragsWithAnythingButLocalItemsAreRefused() {
        QFETCH(QList<QUrl>, urls);
        std::unique_ptr<QMimeData> data(urlData(urls));
        const QPoint centre(view->width() / 2, view->height() / 2);
        QDragEnterEvent enter(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!screen->property("isDropTargeted").toBool());
        // Ends the drag the enter event began, as a window system would, so no half-finished drag
        // is left for the window.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view.get(), &leave);
        QVERIFY(analyzer->calls.empty());
    }

    void largeLibraryLoadsAndScrolls() {
        std::vector<BatchAnalysisItem> items;
        items.reserve(10000);
        for (int index = 0; index < 10000; ++index) {
            const fs::path file = fs::path("/Música/Grande") /
                                  QString("Disco %1").arg(index / 12).toStdString() /
                                  QString("pista %1.flac").arg(index).toStdString();
            // The failure test comes first, so a multiple of both 7 and 3, such as 21, is a broken
            // file. Of the rest, multiples of 3 are upsampled and the others lossless: 3 is
            // upsampled, 4 is lossless.
            items.push_back(index % 7 == 0 ? failedItem(file)
                                           : analyzedItem(file, index % 3 ? Verdict::lossless()
                                                                          : Verdict::upsampled(44100)));
        }
        run(items, true, "/Música/Grande");
        QTRY_VERIFY_WITH_TIMEOUT(viewModel->phase() == LibraryViewModel::Phase::finished, 60000);
        QCOMPARE(shownRows(), 10000);
        QQuickItem* tableView = table();
        // The greatest scroll position: beyond it the last row would leave the bottom edge.
        const qreal bottom = tableView->property("contentHeight").toReal() - tableView->height();
        QVERIFY(bottom > 100000);
        // Goes down in 20 equal steps from top to bottom, step 10 being halfway, with a short wait
        // at each so the table can load and release rows on the way.
        for (int step = 0; step <= 20; ++step) {
            tableView->setProperty("contentY", bottom * step / 20);
            QTest::qWait(5);
        }
        // The last row can have a delegate only if the scrolling really reached the end.
        QVERIFY(cell(LibraryTableModel::fileNameColumn, 9999) != nullptr);
        // Only the cells in view exist, reused as rows pass.
        int cells = 0;
        // Cells kept for reuse are hidden children of the same item, so only visible ones are
        // counted.
        for (QQuickItem* child : tableView->property("contentItem").value<QQuickItem*>()->childItems())
            cells += child->isVisible() ? 1 : 0;
        // The limit is 420 cells, 7 columns by 60 rows, against the 70000 that 10000 rows would
        // need without reuse.
        QVERIFY2(cells < 7 * 60, qPrintable(QString::number(cells)));
        pressKey(Qt::Key_Up);
    }

    // Fixed columns keep their width; the three flexible ones share what is left, up to their greatest
    // widths.
    void columnWidthsFollowTheRoomGiven() {
        struct Case {
            qreal available;
            std::array<qreal, 7> widths;
        };
        // The least widths add up to 738. The flexible columns can grow by 60, 80 and 100, which
        // is 240 in all. At 858 there are 120 to spare, half of that, so each grows by half: 30,
        // 40 and 50. From 978 on the widths stop growing and the rest stays empty.
        const std::array<Case, 4> cases{{
            {400, {200, 160, 120, 60, 52, 76, 70}},  // too narrow: least widths, the table scrolls
            {738, {200, 160, 120, 60, 52, 76, 70}},  // exactly the least widths
            {858, {230, 200, 170, 60, 52, 76, 70}},  // half the growth, shared in proportion
            {1400, {260, 240, 220, 60, 52, 76, 70}}, // more than enough: greatest widths
        }};
        for (const Case& c : cases) {
            for (int column = 0; column < 7; ++column)
                QCOMPARE(LibraryColumnLayout::widthOf(column, c.available),
                         c.widths[static_cast<size_t>(column)]);
        }
    }

    void realFolderEndsWithTheRightRows() {
        TemporaryDirectory place;
        const fs::path folder = place / "Colección";
        fs::create_directories(folder);
        // White noise fills the whole band up to half the sample rate, so nothing in it suggests
        // an earlier lossy encoding. The fixed seed gives the same noise on each run.
        const fs::path genuine = folder / "2ch-44100Hz-16bit-white.flac";
        generateWithFFmpeg({"-f", "lavfi", "-i", "anoisesrc=d=10:c=white:r=44100:a=0.5:s=7", "-ac", "2",
                            "-sample_fmt", "s16"},
                           genuine);
        // The same noise with everything above about 16 kHz filtered out: still a valid FLAC file,
        // but with the cutoff a lossy source would leave, which the engine must report as fake
        // lossless.
        const auto sox =
            runProcess({"sox", genuine.string(), (folder / "2ch-44100Hz-16bit-lowpass16k.flac").string(),
                        "sinc", "-16k"});
        QVERIFY2(sox.exitStatus == 0, sox.standardError.c_str());
        // Starts with the FLAC marker but has no valid stream after it, so it is picked up by the
        // analysis and fails in decoding, giving a row with an error.
        writeBytes(folder / "corrupt.flac", std::string("fLaC") + std::string(4000, '\x5a'));

        // Replaces the scripted screen from init with one over the real engine. The files must be
        // in place before the drop below, which starts the run.
        QVERIFY(showScreen(std::make_shared<AnalysisEngine>()));
        dropOnWindow({localUrl(folder)});
        QTRY_VERIFY_WITH_TIMEOUT(viewModel->phase() == LibraryViewModel::Phase::finished, 60000);
        QCOMPARE(shownRows(), 3);
        const auto rows = viewModel->visibleRows();
        // The default order again: lossless, then suspicious, then broken, whatever order the
        // engine finished the files in.
        QCOMPARE(rows[0].fileName, QString("2ch-44100Hz-16bit-white.flac"));
        QCOMPARE(rows[0].category, std::optional(QualityVerdictPresenter::Category::lossless));
        QCOMPARE(rows[1].fileName, QString("2ch-44100Hz-16bit-lowpass16k.flac"));
        QCOMPARE(rows[1].category, std::optional(QualityVerdictPresenter::Category::fakeLossless));
        QVERIFY(rows[1].isSuspicious);
        QCOMPARE(rows[2].fileName, QString("corrupt.flac"));
        QVERIFY(rows[2].errorMessage.has_value());
        QCOMPARE(find("headerSubtitle")->property("text").toString(),
                 QString("3 archivos · 1 sospechosos · 1 con error"));
        QCOMPARE(find("chip-fakeLossless")->property("count").toInt(), 1);
    }
};

int main(int argc, char* argv[]) {
    // Qt Quick settles its graphics API with the first window, so this has to come before any
    // window is made, and here it precedes the application too.
    prepareOpenGLSceneGraph();
    QGuiApplication application(argc, argv);
    // Declared after the application, so it is destroyed first: its windows must not outlive the
    // application object.
    LibraryScreenTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "LibraryScreenTests.moc"
