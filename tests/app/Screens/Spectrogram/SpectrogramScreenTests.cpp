/*
 * Checks the spectrogram screen in a real window over the real SpectrogramViewModel, while a
 * scripted analyzer plays the engine: a test opens a file, takes the newest run and pushes file
 * info, layout, columns, progress and result into it by hand. Actions go in as view model calls,
 * invoked QML signals, synthetic drag events and key presses. Results are read from item
 * properties, the view model, the analyzer's recorded calls and the saved preferences, with QTRY_
 * waits where the event loop has to run first. init and cleanup swap view models under one shared
 * window, so state left in the screen must be put back between cases.
 */
#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "app/Screens/Spectrogram/ViewerCommands.h"
#include "support/FakeExporter.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/FakeRecentFiles.h"
#include "support/ScriptedAudioAnalyzer.h"
#include "support/TemporaryDirectory.h"

#include <atomic>
#include <atomic>
#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <memory>

// Static QML modules: without a reference to their plugins the linker may drop them, and the
// imports in the screen's QML would then fail at load time.
Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_SpectrogramPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)

using namespace tonaro;
using namespace tonaro::testing;

namespace {

using Run = ScriptedAnalysisRun;

// Describes a file without touching the disk, so the paths given in the tests need not exist. The
// channel and stream counts decide what the channel and track menus show.
AudioFileInfo fileInfo(const std::filesystem::path& path, int64_t channels = 2, int64_t streams = 1) {
    AudioFileInfo info;
    info.path = path;
    info.codecName = "FLAC";
    info.sampleRate = 44100.0;
    info.bitsPerSample = 16;
    info.channelCount = channels;
    // 65 s of audio, 2,866,500 frames, which the header shows as 1:05.
    info.frameCount = 65 * 44100;
    info.streamCount = streams;
    info.isLossless = true;
    return info;
}

// 48 columns of 1025 bins, the bin count of a 2048-point DFT (2048 / 2 + 1), at 44100 Hz over 65
// s. openUpToLayout and completeAnalysis deliver the columns as two chunks of 24.
SpectrogramLayout layout() {
    return {48, 1025, 44100.0, 65.0};
}

// A fake-lossless verdict: a steep wall at 16 kHz.
QualityReport fakeLosslessReport() {
    // Expected texts of the verdict card follow from these arguments: LossyEstimate::good reads as
    // 160–192 kbps, 16000.0 as the cutoff 16.0 kHz, and high as Confianza alta.
    QualityReport report(QualityReport::Verdict::fakeLossless(LossyEstimate::good),
                         QualityReport::Confidence::high, 16000.0, 62.4, 16, 16, std::nullopt, "FLAC",
                         44100.0);
    report.spectralHoleRatio = 0.0371;
    return report;
}

// A column of noise falling off above 16 kHz, so the picture reads like a real file.
std::vector<float> columns(int64_t count) {
    // Values go column after column, 1025 each, so columns(24) holds 24,600. Bin 744 lies at 744 ×
    // 44100 / 2048, about 16,021 Hz: from there up the level is -140 dB, and below it the level
    // falls slowly from -35 dB, less a repeating offset of 0 to 10 dB. Column 1, bin 2 gives (7 +
    // 26) % 11 = 0 and so -35.04 dB. Nothing is random, so the picture is the same on each run.
    std::vector<float> values;
    for (int64_t column = 0; column < count; ++column)
        for (int64_t bin = 0; bin < 1025; ++bin)
            values.push_back(bin < 744 ? -35.0f - 0.02f * float(bin) - float((column * 7 + bin * 13) % 11)
                                       : -140.0f);
    return values;
}

// The URLs a QML signal handed over as `var`.
QList<QUrl> urlsOf(const QVariant& value) {
    // A QML var arrives as a list whose concrete type is not known here; the iterable walks it
    // without naming that type.
    QList<QUrl> urls;
    for (const QVariant& entry : value.value<QSequentialIterable>())
        urls.append(entry.toUrl());
    return urls;
}

// The caller takes ownership; dragOnto wraps the result in a unique_ptr.
QMimeData* urlData(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace

// The spectrogram screen over the real view model with a scripted engine: both layouts, the header, the
// controls bar and its menus, the verdict card, the error banner, the notices and the window-wide drop
// target.
class SpectrogramScreenTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;
    // Doubles as a flag: cleanup sets it to null, and init makes a new view model only when it
    // finds it so.
    std::shared_ptr<ScriptedAudioAnalyzer> analyzer;
    std::shared_ptr<FakeFilePicker> picker;
    std::shared_ptr<FakePreferences> preferences;
    std::unique_ptr<SpectrogramViewModel> viewModel;
    std::unique_ptr<ViewerCommands> commands;
    std::unique_ptr<QQuickView> view;
    QQuickItem* screen = nullptr;
    std::unique_ptr<SpectrogramViewModel> previous;
    std::unique_ptr<ViewerCommands> previousCommands;

    // Builds a view model on fresh fakes. The analyzer, picker and preferences are shared with it,
    // so a test can script them and read what they recorded; the exporter and the recent files are
    // not kept, as no test looks at them. The commands are built on a plain pointer to the view
    // model, so the two are made and handed on together.
    void makeViewModel() {
        analyzer = std::make_shared<ScriptedAudioAnalyzer>();
        picker = std::make_shared<FakeFilePicker>();
        preferences = std::make_shared<FakePreferences>();
        viewModel = std::make_unique<SpectrogramViewModel>(analyzer, picker, std::make_shared<FakeExporter>(),
                                                           preferences, std::make_shared<FakeRecentFiles>());
        commands = std::make_unique<ViewerCommands>(viewModel.get());
    }

    // Searches the object tree, then the visual tree (a Repeater's delegates are only in the latter).
    static QQuickItem* findVisual(QQuickItem* parent, const QString& name) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = findVisual(child, name))
                return found;
        }
        return nullptr;
    }

    // Ends the program on a missing name, so callers skip the null check. When several items share
    // a name the first one found is returned; the decrement and increment buttons are therefore
    // looked up inside their own stepper.
    QQuickItem* item(const char* name) {
        auto* found = screen->findChild<QQuickItem*>(QString::fromLatin1(name));
        if (!found)
            found = findVisual(screen, QString::fromLatin1(name));
        if (!found)
            qFatal("no item named %s", name);
        return found;
    }

    // Whether the item of that name is built and visible (some parts are built only when first shown).
    bool shows(const char* name) {
        // Searches as item does, but a missing item counts as not shown instead of ending the
        // program.
        QQuickItem* found = screen->findChild<QQuickItem*>(QString::fromLatin1(name));
        if (!found)
            found = findVisual(screen, QString::fromLatin1(name));
        return found && found->isVisible();
    }
    // Needs at least one analysis started. The reference is to the run itself, not to its entry in
    // calls, so it stays usable when a later open adds another entry, as the drop test does with
    // its first run.
    Run& lastRun() { return *analyzer->calls.back().run; }

    // Opens `file` and plays its analysis up to the layout (the store exists, the run goes on).
    Run& openUpToLayout(const AudioFileInfo& info) {
        // Half of the columns and a progress of 42 % follow the layout, so the run is left in the
        // middle. Callers wait with QTRY_ for the effects, since the view model takes the events
        // in while the event loop runs.
        viewModel->open(info.path);
        Run& run = lastRun();
        run.push(info);
        run.push(layout());
        run.push(SpectrogramChunk{0, 24, columns(24)});
        run.push(AnalysisProgress{0.42});
        return run;
    }

    // Sends the second half, columns 24 to 47, then the result and the end of the run, and returns
    // once the view model is ready. A timeout ends only this helper: the calling test goes on with
    // its failure recorded.
    void completeAnalysis(Run& run, const AudioFileInfo& info) {
        run.push(SpectrogramChunk{24, 24, columns(24)});
        run.push(AnalysisResult{info, Spectrogram(layout(), -60.0f), fakeLosslessReport()});
        run.finish();
        QTRY_VERIFY(viewModel->phase().kind == SpectrogramViewModel::PhaseKind::ready);
    }

    // The store appears with the layout, so for a first file the wait lets the early events in
    // before the rest is pushed.
    void openAnalysed(const AudioFileInfo& info) {
        Run& run = openUpToLayout(info);
        QTRY_VERIFY(viewModel->store());
        completeAnalysis(run, info);
    }

    // The texts of a LabeledMenu's entries, in order.
    QStringList menuEntries(const char* name) {
        // The entries are asked of the menu itself through itemAt, which needs no open menu. A
        // position without an item adds an empty string, which keeps the list as long as count
        // says.
        auto* menu = qvariant_cast<QObject*>(item(name)->property("menu"));
        QStringList entries;
        const int count = menu->property("count").toInt();
        for (int index = 0; index < count; ++index) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
            entries.append(entry ? entry->property("text").toString() : QString());
        }
        return entries;
    }

    // Chooses the entry at `index` of a LabeledMenu as a click on it would.
    void choose(const char* name, int index) {
        // Indices start at 0, so 4 in the palette menu is Magma, its fifth entry. The signal is
        // emitted without opening the menu; an index past the end fails the check before that.
        auto* menu = qvariant_cast<QObject*>(item(name)->property("menu"));
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        QVERIFY(entry);
        QMetaObject::invokeMethod(entry, "triggered");
    }

    // Invoking the signal would work on a hidden or disabled button too, so both are ruled out
    // first; otherwise a test could pass through a button that no user can press.
    void click(const char* name) {
        QQuickItem* button = item(name);
        QVERIFY(button->isVisible());
        QVERIFY(button->isEnabled());
        QMetaObject::invokeMethod(button, "clicked");
    }

    // Sends a drag of `urls` at `point`; returns whether the screen took it. A taken drag is dropped when
    // `drop`.
    bool dragOnto(const QList<QUrl>& urls, QPoint point, bool drop) {
        // The events only borrow the data, so it has to live until the last one is sent.
        std::unique_ptr<QMimeData> data(urlData(urls));
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &enter);
        const bool accepted = enter.isAccepted();
        // A refused drag is not dropped even when drop is set, as a desktop would not deliver it
        // either. It falls through to the leave event, which ends the drag over the window, and
        // the result is then the answer to the enter event.
        if (accepted && drop) {
            QDropEvent dropEvent(QPointF(point), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &dropEvent);
            return dropEvent.isAccepted();
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view.get(), &leave);
        return accepted;
    }

    void saveScreenshot(const QString& name) {
        QDir().mkpath(TONARO_SCREENSHOT_DIR);
        const QImage picture = view->grabWindow();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(QStringLiteral(TONARO_SCREENSHOT_DIR "/") + name));
    }

  private slots:
    // One window for every case (a window costs a GL context and its first frames); each case gets a fresh
    // view model with its own fakes.
    void initTestCase() {
        qputenv("TONARO_REDUCE_MOTION", "1");
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QTest::failOnWarning(QRegularExpression(".*"));
        // The window needs a view model from the start, so the first case's is made here and init
        // leaves it in place.
        makeViewModel();
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{"viewModel", QVariant::fromValue(viewModel.get())},
                                    {"commands", QVariant::fromValue(commands.get())}});
        view->setSource(QUrl(QStringLiteral("qrc:/Tonaro/Screens/Spectrogram/SpectrogramScreen.qml")));
        QCOMPARE(view->status(), QQuickView::Ready);
        view->resize(1240, 780);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        screen = view->rootObject();
        QVERIFY(screen);
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(".*"));
        if (analyzer)
            return; // the first case uses the view model the window was made with
        makeViewModel();
        // Both new objects are handed over before the old view model is released, so the screen
        // does not point at a destroyed one.
        screen->setProperty("viewModel", QVariant::fromValue(viewModel.get()));
        screen->setProperty("commands", QVariant::fromValue(commands.get()));
        previous.reset();
        // The timer belongs to the shared screen and may still be driven by hand after the notice
        // test; this gives it back to real time.
        qvariant_cast<QObject*>(screen->property("noticeTimer"))->setProperty("driven", false);
        // Some cases shrink the window. The new size reaches the screen through events, hence the
        // wait.
        view->resize(1240, 780);
        QTRY_COMPARE(screen->width(), 1240.0);
    }

    void cleanup() {
        // The window still shows the old view model until the next case hands it a new one.
        previous = std::move(viewModel);
        previousCommands = std::move(commands);
        analyzer.reset();
    }

    void cleanupTestCase() {
        // The window goes first: its QML still points at the view model and the commands released
        // below.
        view.reset();
        previous.reset();
        previousCommands.reset();
    }

    void theAnalysisLayoutShowsFromTheMomentAFileOpens() {
        QVERIFY(item("dropZone")->isVisible());
        QVERIFY(!item("analysisLayout")->isVisible());

        // Before any event of the run: the file's name and the progress, not the drop zone.
        const AudioFileInfo info = fileInfo("/music/2ch-44100Hz-16bit.flac");
        viewModel->open(info.path);
        QTRY_VERIFY(item("analysisLayout")->isVisible());
        QTRY_VERIFY(!shows("dropZone"));
        QCOMPARE(item("fileTitle")->property("text").toString(), QStringLiteral("2ch-44100Hz-16bit.flac"));
        QVERIFY(item("progress")->isVisible());

        lastRun().push(info);
        lastRun().push(layout());
        QTRY_COMPARE(item("fileSubtitle")->property("text").toString(),
                     QStringLiteral("FLAC · 44.100 Hz · 16 bits · Estéreo · 1:05"));
        QCOMPARE(item("fileTitle")->property("text").toString(), QStringLiteral("2ch-44100Hz-16bit.flac"));
        lastRun().finish();
    }

    // A launch with a file opens it before the window's first frame: that frame already shows the file's
    // name and the progress, never the drop zone.
    void aWindowMadeForAnOpenedFileShowsTheAnalysisInItsFirstFrame() {
        viewModel->open("/music/launched.flac");
        QQuickView launched;
        launched.engine()->addImportPath(QStringLiteral("qrc:/"));
        launched.setResizeMode(QQuickView::SizeRootObjectToView);
        launched.setInitialProperties({{"viewModel", QVariant::fromValue(viewModel.get())},
                                       {"commands", QVariant::fromValue(commands.get())}});
        launched.setSource(QUrl(QStringLiteral("qrc:/Tonaro/Screens/Spectrogram/SpectrogramScreen.qml")));
        QCOMPARE(launched.status(), QQuickView::Ready);
        QQuickItem* root = launched.rootObject();
        auto find = [root](const char* name) { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); };
        // What the first frame draws, read while it is synchronised (the main thread waits then, so the
        // items can be read from the render thread).
        bool dropZoneBuilt = true;
        // Both flags start at the value that fails the test, and the title starts empty, so only a
        // real first frame can make it pass.
        bool analysisInFirstFrame = false;
        QString titleInFirstFrame;
        // Atomic because the render thread may count frames while the main thread polls the
        // number.
        std::atomic<int> frames = 0;
        // The direct connection is essential: with a threaded render loop the signal comes from
        // the render thread, and an automatic connection would queue the lambda onto the main
        // thread, to run after the synchronisation is over. It is made before show(), so that the
        // first frame is not missed.
        connect(&launched, &QQuickWindow::afterSynchronizing, this, [&] {
            if (frames++ > 0)
                return;
            dropZoneBuilt = find("dropZone") != nullptr;
            QQuickItem* analysis = find("analysisLayout");
            analysisInFirstFrame = analysis->isVisible() && analysis->opacity() == 1.0;
            if (QQuickItem* title = find("fileTitle"))
                titleInFirstFrame = title->property("text").toString();
        }, Qt::DirectConnection);
        launched.resize(1240, 780);
        launched.show();
        QTRY_VERIFY(frames > 0);
        // Not even built: a launch with a file never shows it.
        QVERIFY(!dropZoneBuilt);
        QVERIFY(analysisInFirstFrame);
        QCOMPARE(titleInFirstFrame, QStringLiteral("launched.flac"));
        lastRun().finish();
    }

    void aCancelledAnalysisLeavesThePictureWithANoticeAndNoProgress() {
        const AudioFileInfo info = fileInfo("/music/a.flac");
        Run& run = openUpToLayout(info);
        // The text reaches 42 % after the layout and 24 columns have been pushed, so the cancel
        // meets a picture that is half drawn.
        QTRY_COMPARE(item("progressText")->property("text").toString(), QStringLiteral("42 %"));
        viewModel->cancelAnalysis();
        QTRY_VERIFY(run.wasCancelled());
        QTRY_VERIFY(!item("progress")->isVisible());
        QVERIFY(item("analysisLayout")->isVisible());
        QVERIFY(!item("errorBanner")->isVisible());
        QTRY_VERIFY(item("noticeToast")->isVisible());
        QCOMPARE(item("noticeToast")->property("message").toString(), QStringLiteral("Análisis de «a.flac» cancelado"));
        // The half picture can be exported, although a running analysis keeps this button
        // disabled.
        QVERIFY(item("exportButton")->isEnabled());
        saveScreenshot("spectrogram-screen-cancelled-1240x780.png");
    }

    void theTrackMenuIsShownOnlyForSeveralStreams_data() {
        QTest::addColumn<int>("streams");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("one stream") << 1 << QStringList{};
        QTest::newRow("two streams") << 2 << QStringList{"1 de 2", "2 de 2"};
        QTest::newRow("three streams") << 3 << QStringList{"1 de 3", "2 de 3", "3 de 3"};
    }

    void theTrackMenuIsShownOnlyForSeveralStreams() {
        QFETCH(int, streams);
        QFETCH(QStringList, entries);
        openAnalysed(fileInfo("/music/film.mkv", 2, streams));
        QCOMPARE(item("streamMenu")->isVisible(), !entries.isEmpty());
        if (entries.isEmpty())
            return;
        QCOMPARE(menuEntries("streamMenu"), entries);
        // Index 1 is the second track. The choice must also reach the engine as a new run, which
        // the last recorded call shows.
        choose("streamMenu", 1);
        QCOMPARE(viewModel->settings().streamIndex, int64_t(1));
        QCOMPARE(analyzer->calls.back().settings.streamIndex, int64_t(1));
    }

    void theChannelMenuNamesTheFileChannels_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("mono") << 1 << QStringList{"Canal 1", "Mezcla"};
        QTest::newRow("stereo") << 2 << QStringList{"Izquierdo", "Derecho", "Medio", "Lateral", "Mezcla"};
        QTest::newRow("5.1") << 6 << QStringList{"Canal 1", "Canal 2", "Canal 3", "Canal 4",
                                                 "Canal 5", "Canal 6", "Mezcla"};
    }

    void theChannelMenuNamesTheFileChannels() {
        QFETCH(int, channels);
        QFETCH(QStringList, entries);
        openAnalysed(fileInfo("/music/a.flac", channels));
        QCOMPARE(menuEntries("channelMenu"), entries);
        // The mix is the last entry and the starting choice: index 1 for mono, 4 for stereo and 6
        // for 5.1.
        QCOMPARE(item("channelMenu")->property("selection").toInt(), entries.size() - 1); // the mix
        choose("channelMenu", 0);
        QVERIFY(viewModel->settings().channel == ChannelSelection::channel(0));
        QCOMPARE(item("channelMenu")->property("selection").toInt(), 0);
        // Index 3 is the side channel just in the stereo list: with six channels it is Canal 4,
        // and the mono list ends at index 1.
        if (channels == 2) {
            choose("channelMenu", 3);
            QVERIFY(viewModel->settings().channel == ChannelSelection::side());
            QVERIFY(analyzer->calls.back().settings.channel == ChannelSelection::side());
            QCOMPARE(item("channelMenu")->property("selection").toInt(), 3);
        }
    }

    void choosingTheCurrentScaleChangesNothing() {
        openAnalysed(fileInfo("/music/a.flac"));
        // Counted before any choice, to show at the end that a new scale starts no analysis,
        // unlike a new channel, track or DFT size.
        const size_t runs = analyzer->calls.size();
        QCOMPARE(menuEntries("scaleMenu"), (QStringList{"Lineal", "Logarítmica"}));
        choose("scaleMenu", 0);
        QVERIFY(viewModel->display().frequencyScale() == FrequencyScale::linear);
        // Linear is already chosen, so nothing is saved; the empty list also shows that opening
        // and analysing a file saves nothing.
        QVERIFY(preferences->saved.empty());
        choose("scaleMenu", 1);
        QVERIFY(viewModel->display().frequencyScale() == FrequencyScale::logarithmic);
        QCOMPARE(preferences->saved.size(), size_t(1));
        QVERIFY(preferences->saved.back().usesLogarithmicFrequency);
        QCOMPARE(analyzer->calls.size(), runs); // a display choice does not restart
    }

    void theMenusAndSteppersCallTheirCommands() {
        openAnalysed(fileInfo("/music/a.flac"));
        QCOMPARE(menuEntries("paletteMenu"),
                 (QStringList{"Spectrum", "SoX", "Mono", "Aurora", "Magma", "Glacier"}));
        QCOMPARE(menuEntries("windowMenu"), (QStringList{"Hann", "Hamming", "Blackman-Harris"}));
        QCOMPARE(menuEntries("fftSizeMenu"),
                 (QStringList{"256", "512", "1024", "2048", "4096", "8192", "16384"}));
        choose("paletteMenu", 4);
        QVERIFY(viewModel->display().palette() == SpectrogramPalette::magma);
        choose("windowMenu", 2);
        QVERIFY(viewModel->settings().window == WindowFunction::blackmanHarris);
        choose("fftSizeMenu", 6);
        // The sizes are powers of two starting at 256 = 2^8, so index 6 is 2^14 = 16384.
        QCOMPARE(viewModel->settings().fftSize.log2, int64_t(14));
        QCOMPARE(analyzer->calls.back().settings.fftSize.log2, int64_t(14));

        // Both steppers have buttons of the same names, so each button is searched from its own
        // stepper. One press here moves the upper limit by 5 dB, from 0 to -5.
        auto* upper = item("upperStepper");
        QCOMPARE(upper->property("value").toString(), QStringLiteral("0 dB"));
        QMetaObject::invokeMethod(upper->findChild<QQuickItem*>("decrementButton"), "clicked");
        QCOMPARE(upper->property("value").toString(), QStringLiteral("-5 dB"));
        auto* lower = item("lowerStepper");
        QMetaObject::invokeMethod(lower->findChild<QQuickItem*>("incrementButton"), "clicked");
        QCOMPARE(lower->property("value").toString(), QStringLiteral("-115 dB"));
    }

    void analysingShowsThePercentageAndDisablesTheExport() {
        const AudioFileInfo info = fileInfo("/music/a.flac");
        Run& run = openUpToLayout(info);
        QTRY_COMPARE(item("progressText")->property("text").toString(), QStringLiteral("42 %"));
        QVERIFY(item("progress")->isVisible());
        QVERIFY(!item("verdictButton")->isVisible());
        QVERIFY(!item("exportButton")->isEnabled());
        QVERIFY(!item("verdictToggleButton")->isEnabled()); // no report yet
        QVERIFY(!shows("verdictCard"));

        // The run stands at 42 % until here, so the states above are those of a running analysis;
        // the rest brings the report and with it the card.
        completeAnalysis(run, info);
        QTRY_VERIFY(!item("progress")->isVisible());
        QVERIFY(item("exportButton")->isEnabled());
        QVERIFY(item("verdictToggleButton")->isEnabled());
        QVERIFY(item("verdictCard")->isVisible());
        QCOMPARE(item("verdictHeadline")->property("text").toString(),
                 QStringLiteral("FLAC falso: viene de 160–192 kbps"));
        QCOMPARE(item("cutoffValue")->property("text").toString(), QStringLiteral("16.0 kHz"));
        QCOMPARE(item("confidenceText")->property("text").toString(), QStringLiteral("Confianza alta"));
        QCOMPARE(item("verdictEvidence")->property("text").toString(), viewModel->verdict().evidence());
        QVERIFY(item("verdictEvidence")->property("text").toString().startsWith(QStringLiteral("Pared en 16.0 kHz")));
    }

    void hidingAndShowingTheCardSavesThePreferences() {
        openAnalysed(fileInfo("/music/a.flac"));
        QVERIFY(item("verdictCard")->isVisible());
        QVERIFY(!item("verdictButton")->isVisible());

        click("closeVerdictButton");
        QTRY_VERIFY(!item("verdictCard")->isVisible());
        QVERIFY(item("verdictButton")->isVisible());
        QCOMPARE(item("verdictButton")->property("text").toString(),
                 viewModel->verdict().headline());
        // Each change of visibility saves once, so the counts go 1, 2, 3 whichever button made it.
        QCOMPARE(preferences->saved.size(), size_t(1));
        QVERIFY(!preferences->saved.back().showsQualityPanel);

        click("verdictButton");
        QTRY_VERIFY(item("verdictCard")->isVisible());
        QVERIFY(!item("verdictButton")->isVisible());
        QCOMPARE(preferences->saved.size(), size_t(2));
        QVERIFY(preferences->saved.back().showsQualityPanel);

        click("verdictToggleButton"); // the bar's button does the same
        QTRY_VERIFY(!item("verdictCard")->isVisible());
        QCOMPARE(preferences->saved.size(), size_t(3));
    }

    void theZoomResetIsPresentOnlyWhenZoomed() {
        openAnalysed(fileInfo("/music/a.flac"));
        QVERIFY(!item("resetZoomButton")->isVisible());
        viewModel->viewportController().zoom(2, 0.5, 0.5, false);
        QTRY_VERIFY(item("resetZoomButton")->isVisible());
        click("resetZoomButton");
        QVERIFY(viewModel->viewportController().viewport().isFull());
        QTRY_VERIFY(!item("resetZoomButton")->isVisible());
        viewModel->viewportController().pan(0.1, 0); // a pan at the whole view changes nothing
        QVERIFY(!item("resetZoomButton")->isVisible());
        viewModel->viewportController().zoom(2, 0.5, 0.5, true);
        viewModel->viewportController().pan(0, 0.1);
        QTRY_VERIFY(item("resetZoomButton")->isVisible());
    }

    void eachNoticeStaysThreeSecondsFromItsOwnArrival() {
        openAnalysed(fileInfo("/music/a.flac"));
        auto* timer = qvariant_cast<QObject*>(screen->property("noticeTimer"));
        QVERIFY(timer);
        // Puts the timer under the test's control: time then passes through advance(), so the
        // three seconds need no real waiting and can be checked to the millisecond, still shown at
        // 2999 and gone at 3000.
        timer->setProperty("driven", true);
        auto advance = [timer](int milliseconds) {
            QMetaObject::invokeMethod(timer, "advance", Q_ARG(int, milliseconds));
        };
        auto* toast = item("noticeToast");
        auto* text = item("noticeText");
        QVERIFY(!toast->isVisible());

        // The fake picker answers with this path, so the export runs without a dialog.
        picker->destination = folder / "first.png";
        click("exportButton");
        QTRY_VERIFY(toast->isVisible());
        QCOMPARE(text->property("text").toString(), QStringLiteral("Imagen guardada en first.png"));
        advance(2999);
        QVERIFY(toast->isVisible());
        advance(1);
        QTRY_VERIFY(!toast->isVisible());

        picker->destination = folder / "second.png";
        click("exportButton");
        advance(1000);
        picker->destination = folder / "third.png";
        // This notice arrives 1000 ms into the one before and must start its own three seconds. If
        // the earlier count went on, the toast would be gone after 2000 ms more, well before the
        // check at 2500.
        click("exportButton");
        QCOMPARE(text->property("text").toString(), QStringLiteral("Imagen guardada en third.png"));
        advance(2500); // 3.5 s after the first, 2.5 s after the second
        QVERIFY(toast->isVisible());
        QVERIFY(viewModel->notice());
        advance(500);
        QTRY_VERIFY(!toast->isVisible());
        QVERIFY(!viewModel->notice());
    }

    // The earlier file's picture goes, so that nobody reads it as the unreadable file's, and the banner names
    // the file that failed.
    void anUnreadableFileNamesItselfInsteadOfShowingTheEarlierPicture() {
        openAnalysed(fileInfo("/music/a.flac"));
        QVERIFY(!item("errorBanner")->isVisible());

        viewModel->open("/music/broken.flac");
        lastRun().fail(TonaroError::unsupportedFormat("xyz"));
        QTRY_VERIFY(item("emptyErrorBanner")->isVisible());
        QCOMPARE(item("emptyErrorBanner")->property("message").toString(),
                 QStringLiteral("No se pudo abrir «broken.flac»: ") +
                     QString::fromStdString(TonaroError::unsupportedFormat("xyz").message()));
        QTRY_VERIFY(!item("analysisLayout")->isVisible());
        QVERIFY(item("dropZone")->isVisible());
        QVERIFY(!viewModel->store());
        saveScreenshot("spectrogram-screen-error-1240x780.png");

        // A file that opens clears the error left by the one before.
        openAnalysed(fileInfo("/music/b.flac"));
        QVERIFY(!item("emptyErrorBanner")->isVisible());
        QVERIFY(!item("errorBanner")->isVisible());
    }

    void aFailureBeforeAnyPictureShowsTheBannerOverTheDropZone() {
        // Motion on for this case (the others run reduced), back off at the end whatever happens.
        QQmlComponent probe(view->engine());
        // AccessibilitySettings is a QML singleton, reached from C++ through a small object that
        // holds it in a property. The view's own engine has to create that object, because a
        // singleton exists once per engine and another engine would give a different one.
        probe.setData("import QtQuick\nimport Tonaro.Theme\nQtObject { property var s: AccessibilitySettings }",
                      QUrl("qrc:/SpectrogramScreenTests/Probe.qml"));
        const std::unique_ptr<QObject> holder(probe.create());
        QVERIFY2(holder, qPrintable(probe.errorString()));
        QObject* settings = holder->property("s").value<QObject*>();
        QVERIFY(settings);
        settings->setProperty("reduceMotion", false);
        // Not an owner: its deleter just switches reduced motion back on. It runs whenever the
        // function is left, also through a failed check, so later cases do not inherit the motion.
        const std::unique_ptr<QObject, void (*)(QObject*)> restore(
            settings, [](QObject* object) { object->setProperty("reduceMotion", true); });

        QQuickItem* banner = item("emptyErrorBanner");
        // The signal is looked up by string because the item is known here only as a QQuickItem.
        // The spy is set up before the failure, so that it sees the first move.
        QSignalSpy moved(banner, SIGNAL(slideOffsetChanged()));
        viewModel->open("/music/broken.flac");
        lastRun().fail(TonaroError::unsupportedFormat("xyz"));
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(item("dropZone")->isVisible());
        // It slides in (its offset leaves its resting place and comes back) and ends in place, opaque.
        QTRY_COMPARE(banner->property("slideOffset").toDouble(), 0.0);
        QTRY_COMPARE(banner->opacity(), 1.0);
        // Leaving the resting place and returning to it are at least two changes; a banner that
        // simply appeared in place would give none.
        QVERIFY(moved.count() >= 2);
    }

    void dropsOfLocalFilesAndFoldersAreEmittedInOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one file") << QStringList{"a.flac"};
        // b comes before a, so a screen that sorted the names would fail.
        QTest::newRow("two files") << QStringList{"b.flac", "a.flac"};
        QTest::newRow("a folder") << QStringList{"Música"};
        QTest::newRow("a folder and a file") << QStringList{"Música", "z.wav"};
    }

    void dropsOfLocalFilesAndFoldersAreEmittedInOrder() {
        QFETCH(QStringList, names);
        std::filesystem::create_directories(folder / "Música");
        QList<QUrl> urls;
        for (const QString& name : names)
            urls.append(QUrl::fromLocalFile(QString::fromStdString((folder / name.toStdString()).string())));
        QSignalSpy emitted(screen, SIGNAL(openURLsRequested(QVariant)));
        // The count goes on from earlier cases in the shared window, so the test compares with
        // where it started.
        const int drops = screen->property("dropCount").toInt();

        const QPoint point(300, 200);
        // A drag that leaves without dropping must neither emit nor stay highlighted; the single
        // emission counted below has to come from the drop.
        QVERIFY(dragOnto(urls, point, false));
        QVERIFY(!screen->property("isDropTargeted").toBool());
        QVERIFY(dragOnto(urls, point, true));
        QCOMPARE(emitted.size(), 1);
        QCOMPARE(urlsOf(emitted.first().first()), urls);
        // One ripple from the drop point.
        QCOMPARE(screen->property("dropCount").toInt(), drops + 1);
        QCOMPARE(screen->property("dropLocation").toPointF(), QPointF(point));
    }

    void dragsWithAnythingButLocalItemsAreRefused() {
        const QUrl local = QUrl::fromLocalFile(QString::fromStdString((folder / "a.flac").string()));
        QSignalSpy emitted(screen, SIGNAL(openURLsRequested(QVariant)));
        const int drops = screen->property("dropCount").toInt();
        QVERIFY(!dragOnto({QUrl("https://example.org/a.flac")}, QPoint(300, 200), true));
        // One remote URL refuses the whole drag, the local file with it.
        QVERIFY(!dragOnto({local, QUrl("https://example.org/b.flac")}, QPoint(300, 200), true));
        QVERIFY(!dragOnto({}, QPoint(300, 200), true));
        QCOMPARE(emitted.size(), 0);
        QCOMPARE(screen->property("dropCount").toInt(), drops);
    }

    void aFileDroppedDuringAnAnalysisReplacesItCleanly() {
        // The screen reports dropped URLs and leaves the opening to whoever listens, here
        // openFirstDropped. The connection is cut at the end because later cases use the same
        // screen.
        const auto routing =
            connect(screen, SIGNAL(openURLsRequested(QVariant)), this, SLOT(openFirstDropped(QVariant)));
        Run& first = openUpToLayout(fileInfo("/music/first.flac"));
        QTRY_VERIFY(viewModel->store());
        const auto firstStore = viewModel->store();

        const auto second = folder / "second.flac";
        QVERIFY(
            dragOnto({QUrl::fromLocalFile(QString::fromStdString(second.string()))}, QPoint(400, 300), true));
        QTRY_VERIFY(first.wasCancelled());
        QCOMPARE(analyzer->calls.back().file, second);
        QVERIFY(item("progress")->isVisible());
        QCOMPARE(item("progressText")->property("text").toString(), QStringLiteral("0 %"));
        QCOMPARE(viewModel->store(), firstStore); // the old picture stays until the new layout
        // The header names the new file at once.
        QTRY_COMPARE(item("fileTitle")->property("text").toString(), QStringLiteral("second.flac"));

        Run& replacement = lastRun();
        first.push(AnalysisProgress{0.9}); // late news of the first run changes nothing
        replacement.push(fileInfo(second, 6));
        // Six channels and the mix make 7 entries: the menu follows the new file's info before its
        // layout has come, while the store is still the old one.
        QTRY_COMPARE(menuEntries("channelMenu").size(), 7);
        QCOMPARE(viewModel->store(), firstStore);
        replacement.push(layout());
        completeAnalysis(replacement, fileInfo(second, 6));
        disconnect(routing);
        QVERIFY(viewModel->store() != firstStore);
        QCOMPARE(item("progressText")->property("text").toString(), QStringLiteral("100 %"));
    }

    void screenshotsAtTheDefaultAndTheMinimumSize() {
        openAnalysed(fileInfo("/music/2ch-44100Hz-16bit-lowpass16k.flac"));
        QTest::qWait(200);
        saveScreenshot("spectrogram-screen-1240x780.png");

        // A file with every menu and a zoom: at the minimum size the bar scrolls sideways to its last button.
        openAnalysed(fileInfo("/music/6ch-48000Hz-24bit-3streams.mkv", 6, 3));
        viewModel->viewportController().zoom(2, 0.5, 0.5, false);
        view->resize(860, 560);
        QTRY_COMPARE(screen->width(), 860.0);
        auto* scroller = item("controlsScroller");
        const qreal overflow = scroller->property("contentWidth").toReal() - scroller->width();
        QTRY_VERIFY(scroller->property("contentWidth").toReal() > scroller->width());
        QTest::qWait(200);
        saveScreenshot("spectrogram-screen-860x560.png");
        // Scrolls to the far end, contentWidth minus width. Mapping the button into the scroller
        // takes the scroll position into account, so a button in full view lies between 0 and the
        // scroller's width.
        scroller->setProperty("contentX", scroller->property("contentWidth").toReal() - scroller->width());
        auto* exportButton = item("exportButton");
        const QRectF shown = exportButton->mapRectToItem(scroller, exportButton->boundingRect());
        QVERIFY2(shown.left() >= 0 && shown.right() <= scroller->width(),
                 qPrintable(QString::number(overflow)));
        QTest::qWait(100);
        saveScreenshot("spectrogram-screen-860x560-scrolled.png");
    }

    // In a low window (the playback bar takes its row too) the card ends above the time axis: the headline stays
    // and the details scroll, by the keyboard as well.
    void aLowWindowScrollsTheVerdictDetailsAboveTheTimeAxis() {
        openAnalysed(fileInfo("/music/a.flac"));
        auto* card = item("verdictCard");
        auto* scroller = item("verdictScroller");
        QVERIFY(!scroller->property("scrolls").toBool());

        view->resize(860, 420);
        QTRY_COMPARE(screen->height(), 420.0);
        auto* canvas = item("canvas");
        // The lower edge of the plot in canvas coordinates: the canvas height less the time axis
        // and the segment band.
        const qreal plotBottom = canvas->height() - canvas->property("timeAxisHeight").toReal()
                               - canvas->property("segmentBandHeight").toReal();
        QTRY_VERIFY(scroller->property("scrolls").toBool());
        const QRectF shown = card->mapRectToItem(canvas, card->boundingRect());
        QVERIFY2(shown.bottom() <= plotBottom, qPrintable(QStringLiteral("%1 > %2").arg(shown.bottom()).arg(plotBottom)));
        auto* headline = item("verdictHeadline");
        QVERIFY(headline->mapRectToItem(card, headline->boundingRect()).bottom() <= card->height());

        // Keys go to the item with focus, so the scroller needs it before Key_Down can move it.
        scroller->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Down);
        QTRY_VERIFY(scroller->property("contentY").toReal() > 0);
        // After five pages contentY must rest exactly at contentHeight minus height, so further
        // presses at the end may not run past it.
        for (int page = 0; page < 5; ++page)
            QTest::keyClick(view.get(), Qt::Key_PageDown);
        const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
        QTRY_COMPARE(scroller->property("contentY").toReal(), bottom);
        saveScreenshot("spectrogram-screen-860x420-verdict.png");
    }

    void everyControlIsReachedByTabAndNamed() {
        // Two streams and a zoom bring out the track menu and the reset button, which are hidden
        // otherwise and would be missing from the chain.
        openAnalysed(fileInfo("/music/a.flac", 2, 2));
        viewModel->viewportController().zoom(2, 0.5, 0.5, false);
        QTRY_VERIFY(item("resetZoomButton")->isVisible());
        QStringList reached;
        QQuickItem* first = view->contentItem()->nextItemInFocusChain(true);
        QQuickItem* current = first;
        // The focus chain is a ring, so the walk ends when it comes back to its first item; the
        // limit of 100 stops it if that does not happen.
        do {
            QVERIFY(current);
            reached.append(current->objectName());
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(current);
            QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(),
                     qPrintable(current->objectName()));
            current = current->nextItemInFocusChain(true);
        } while (current != first && reached.size() < 100);
        for (const char* name :
             {"openButton", "menuFace", "decrementButton", "incrementButton", "resetZoomButton",
              "verdictToggleButton", "exportButton", "closeVerdictButton"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
        // Every menu face of the bar is in the chain: palette, window, DFT, track, channel, scale.
        QCOMPARE(reached.count(QStringLiteral("menuFace")), 6);
    }

  public slots:
    // Public, so that Qt Test, which runs private slots as tests, does not run it as one. Expects
    // at least one URL, since it takes the first without looking at the size.
    void openFirstDropped(const QVariant& urls) {
        viewModel->open(urlsOf(urls).constFirst().toLocalFile().toStdString());
    }
};

int main(int argc, char* argv[]) {
    // The same scene-graph backend as the program.
    prepareOpenGLSceneGraph();
    // Outlives the test object declared after it, so windows and QML objects are gone before the
    // application is.
    QGuiApplication application(argc, argv);
    SpectrogramScreenTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "SpectrogramScreenTests.moc"
