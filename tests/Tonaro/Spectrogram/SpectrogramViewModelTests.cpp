/*
 * Drives a spectrogram view model through scripted analyses and checks what it shows, stores,
 * restarts and exports. A command such as open makes the model ask the fake analyzer for a run;
 * the test then pushes info, layout, chunks, progress and a result into that run by hand. Those
 * events reach the model through the Qt event loop, so checks on their effects wait with QTRY
 * macros, while the effects of direct commands are checked at once. The fakes are shared between
 * the test and the model and double as recorders. A test seeds them first, then builds the model,
 * then opens a file, because stored values are read when the model is built.
 */
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "support/FakeExporter.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/FakeRecentFiles.h"
#include "support/ScriptedAudioAnalyzer.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace tonaro;
using tonaro::testing::FakeExporter;
using tonaro::testing::FakeFilePicker;
using tonaro::testing::FakePreferences;
using tonaro::testing::FakeRecentFiles;
using namespace std::chrono_literals;

namespace {

using Run = testing::ScriptedAnalysisRun;
using FakeAnalyzer = testing::ScriptedAudioAnalyzer;

// Facts for a file of the given shape. The defaults give a stereo, single-stream file of 100 s, so
// 4,410,000 frames. The round duration lets later tests turn fractions of the file into seconds:
// 0.1 of it is 10 s.
AudioFileInfo fileInfo(int64_t channels = 2, int64_t streams = 1, double seconds = 100.0) {
    AudioFileInfo info;
    info.path = "/music/song.flac";
    info.codecName = "FLAC";
    info.sampleRate = 44100.0;
    info.channelCount = channels;
    info.frameCount = static_cast<int64_t>(seconds * 44100.0);
    info.streamCount = streams;
    info.isLossless = true;
    return info;
}

// The overview is 48 columns of 5 bins over 100 s. The columns match the two chunks of 24 that
// openAnalysed pushes, and the duration matches the default fileInfo.
SpectrogramLayout overviewLayout() {
    return {48, 5, 44100.0, 100.0};
}

// A block of columns from start, with the same value in each cell, so one lookup tells which chunk
// filled a column. The value count is columns times bins: 24 columns of 5 bins hold 120 floats.
// The default of 5 bins has to agree with the layout the chunk is pushed after.
SpectrogramChunk chunk(int64_t start, int64_t count, float value, int64_t bins = 5) {
    return {start, count, std::vector<float>(static_cast<size_t>(count * bins), value)};
}

// Builds an equal report on each call, so tests can compare the model's report by value. Its
// numbers come back as text in the card test: 21000.0 as "21.0 kHz", 40.0 as "40 dB" and 16 as "16
// bits reales".
QualityReport losslessReport() {
    return QualityReport(QualityReport::Verdict::lossless(), QualityReport::Confidence::high, 21000.0, 40.0,
                         16, 16, std::nullopt, "FLAC", 44100.0);
}

} // namespace

// Qt Test calls the private slots by name through the meta-object: init before each test, cleanup
// after it and the remaining slots as tests. The helpers above the slots section are ordinary
// methods and are not run on their own.
class SpectrogramViewModelTests : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeAnalyzer> analyzer;
    // Scripted by setting audioChoice or destination before a command; left unset, it behaves like
    // a panel the user cancelled.
    std::shared_ptr<FakeFilePicker> picker;
    // Keeps the requests and destinations it was given, index by index, and reports an error once
    // failure is set.
    std::shared_ptr<FakeExporter> exporter;
    // Holds both directions: stored is what the model starts from, saved gains one entry per save,
    // in order.
    std::shared_ptr<FakePreferences> preferences;
    // Its list stands for the shared recent files, so a test can read it or clear it behind the
    // model's back.
    std::shared_ptr<FakeRecentFiles> recent;
    // Held by pointer so that it can be built after the fakes are seeded and destroyed in the
    // middle of a test.
    std::unique_ptr<SpectrogramViewModel> model;

    // Called by the tests and not by init, since preferences and recent files must be seeded
    // before the constructor reads them.
    void makeModel() {
        model = std::make_unique<SpectrogramViewModel>(analyzer, picker, exporter, preferences, recent);
    }
    // The run of the newest analyzer call, overview or detail alike. At least one call must have
    // been made, as back() on an empty container is undefined. The reference is to the run itself,
    // not to the call entry, so tests keep one to a superseded run and go on using it after later
    // calls.
    Run& lastRun() { return *analyzer->calls.back().run; }

    // Opens a file and plays a whole analysis: info, layout, two chunks, completion.
    void openAnalysed(AudioFileInfo info = fileInfo()) {
        // The analyzer is called before open returns, which is why lastRun on the next line
        // already gives this file's run.
        model->open(info.path);
        Run& run = lastRun();
        run.push(info);
        // The layout has to come before the chunks: it is the event that creates the store they
        // fill.
        run.push(overviewLayout());
        // Columns 0 to 23 get -60 and columns 24 to 47 get -50, which together fill the 48
        // columns.
        run.push(chunk(0, 24, -60.0f));
        run.push(chunk(24, 24, -50.0f));
        run.push(AnalysisProgress{0.5});
        run.push(AnalysisResult{info, Spectrogram(overviewLayout(), -60.0f), losslessReport()});
        run.finish();
        // Spins the event loop until the queued events have been handled. A failed wait returns
        // from this helper only; Qt Test still marks the test as failed.
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::ready);
    }

  private slots:
    // New fakes for each test, so counts of calls and saves start from zero and no stored
    // preference leaks into the next test.
    void init() {
        analyzer = std::make_shared<FakeAnalyzer>();
        picker = std::make_shared<FakeFilePicker>();
        exporter = std::make_shared<FakeExporter>();
        preferences = std::make_shared<FakePreferences>();
        recent = std::make_shared<FakeRecentFiles>();
    }
    // Destroys the model while the fakes it was given are still the current ones. It also runs
    // after a test that stopped early at a failed check.
    void cleanup() { model.reset(); }

    // The seeded values are picked to differ from the defaults that other tests rely on, such as a
    // linear scale and a visible quality panel, so a preference that was not read would show up.
    void startsFromTheStoredPreferencesAndRecentFiles() {
        preferences->stored.palette = SpectrogramPalette::magma;
        preferences->stored.window = WindowFunction::hamming;
        preferences->stored.fftSize = FFTSize(13);
        preferences->stored.decibelRange = DecibelRange(-10, -90);
        preferences->stored.usesLogarithmicFrequency = true;
        preferences->stored.showsQualityPanel = false;
        recent->list = {"/a.flac", "/b.flac"};
        makeModel();
        QVERIFY(model->phase() == SpectrogramViewModel::Phase::idle());
        QVERIFY(model->display().palette() == SpectrogramPalette::magma);
        QVERIFY(model->settings().window == WindowFunction::hamming);
        QCOMPARE(model->settings().fftSize.log2, int64_t(13));
        QVERIFY(model->settings().channel.isMix());
        // An overview asks for up to 4096 columns and, as the next check shows, has no time range,
        // meaning the whole file. Detail runs differ in both.
        QCOMPARE(model->settings().maximumColumnCount, int64_t(4096));
        QVERIFY(!model->settings().timeRange);
        QVERIFY(model->display().decibelRange() == DecibelRange(-10, -90));
        QVERIFY(model->display().frequencyScale() == FrequencyScale::logarithmic);
        QVERIFY(!model->display().showsQualityPanel());
        QVERIFY(model->viewportController().viewport().isFull());
        QCOMPARE(model->recentPaths(), recent->list);
        // Reading the preferences must not write them back, and building the model must not start
        // an analysis.
        QVERIFY(preferences->saved.empty());
        QVERIFY(analyzer->calls.empty());
    }

    void aWholeAnalysisFillsTheStoreAndEndsReady() {
        makeModel();
        openAnalysed();
        QCOMPARE(analyzer->calls.size(), size_t(1));
        QCOMPARE(analyzer->calls[0].file, std::filesystem::path("/music/song.flac"));
        QVERIFY(model->store());
        // Store numbers start at 1 for the first run of a model.
        QCOMPARE(model->store()->generation(), int64_t(1));
        QCOMPARE(model->store()->spectrogram().filledColumnCount, int64_t(48));
        // Column 30 lies in the second chunk, hence -50. The final result carries a Spectrogram
        // built with -60, so this also shows that the result does not overwrite the columns the
        // chunks filled.
        QCOMPARE(model->store()->spectrogram().value(30, 0), -50.0f);
        QCOMPARE(model->revision(), int64_t(4)); // layout, two chunks, completion
        // The last progress event said 0.5; completion is what brings it to 1.
        QCOMPARE(model->progress(), 1.0);
        QVERIFY(model->quality() == losslessReport());
        QCOMPARE(recent->list, (std::vector<std::filesystem::path>{"/music/song.flac"}));
        // The model's own copy of the list, which it first reads when built, has to follow the
        // addition.
        QCOMPARE(model->recentPaths(), recent->list);
    }

    // Covers a run that fails before its first event. The error stays available as a value in the
    // phase, while the message shown is composed from it.
    void aFailedRunShowsItsErrorNamingTheFile() {
        makeModel();
        model->open("/music/broken.flac");
        lastRun().fail(TonaroError::unsupportedFormat("xyz"));
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::failed);
        QVERIFY(model->phase().error == TonaroError::unsupportedFormat("xyz"));
        // The message uses the file name without its folder, then the error's own text. The
        // wording "abrir" belongs to a failure that comes before a layout.
        QCOMPARE(model->property("errorMessage").toString(),
                 QStringLiteral("No se pudo abrir «broken.flac»: ") +
                     QString::fromStdString(TonaroError::unsupportedFormat("xyz").message()));
        QVERIFY(!model->property("showsAnalysis").toBool());
    }

    // A file that cannot be opened must not leave an earlier file's picture, facts or verdict on screen,
    // while a run that fails after its own picture began keeps that picture and says it failed analysing.
    void aFailureBeforeThePictureForgetsTheEarlierFile() {
        makeModel();
        openAnalysed();
        QVERIFY(model->store());

        // Opening replaces the title at once but leaves the earlier picture up, since it is not
        // yet known whether the new file can be read. The failure below is what clears store, info
        // and quality together.
        model->open("/music/broken.flac");
        QCOMPARE(model->property("fileTitle").toString(), QStringLiteral("broken.flac"));
        QVERIFY(model->property("showsAnalysis").toBool());
        lastRun().fail(TonaroError::unsupportedFormat("xyz"));
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::failed);
        QVERIFY(!model->store());
        QVERIFY(!model->info());
        QVERIFY(!model->quality());
        QVERIFY(!model->property("showsAnalysis").toBool());
        QVERIFY(model->property("errorMessage").toString().startsWith(QStringLiteral("No se pudo abrir «broken.flac»: ")));

        // This run gets as far as its layout, so it has a store of its own when it fails. That
        // store stays, and the message says "analizar" where the earlier one said "abrir".
        model->open("/music/late.flac");
        Run& run = lastRun();
        run.push(fileInfo());
        run.push(overviewLayout());
        run.fail(TonaroError::decodingFailed("bloque 3"));
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::failed);
        QVERIFY(model->store());
        QVERIFY(model->property("errorMessage").toString().startsWith(QStringLiteral("No se pudo analizar «late.flac»: ")));
    }

    // Cancelling stops the work, leaves the window at rest with the partial picture and a notice, and a
    // new analysis starts cleanly.
    void aCancelStopsTheWorkAndLeavesTheWindowAtRest() {
        makeModel();
        model->open("/music/song.flac");
        Run& run = lastRun();
        run.push(fileInfo());
        run.push(overviewLayout());
        run.push(chunk(0, 12, -40.0f));
        run.push(AnalysisProgress{0.62});
        // Progress was pushed last, and a run's events arrive in order, so seeing 0.62 means that
        // the layout and the chunk have been handled too.
        QTRY_COMPARE(model->progress(), 0.62);
        // Kept to compare the pointer after the cancel: the partial picture must be the same
        // store, not a copy or a new one.
        const auto partial = model->store();
        // Created after the analysis has begun, so it counts only phase changes from the cancel
        // onwards.
        QSignalSpy phaseSpy(model.get(), &SpectrogramViewModel::phaseChanged);

        model->cancelAnalysis();
        QTRY_VERIFY(run.wasCancelled());
        QVERIFY(model->phase() == SpectrogramViewModel::Phase::cancelled());
        QVERIFY(!model->property("isAnalyzing").toBool());
        QCOMPARE(phaseSpy.count(), 1);
        QCOMPARE(model->store(), partial);
        // Column 5 is among the 12 columns that had arrived before the cancel.
        QCOMPARE(model->store()->spectrogram().value(5, 0), -40.0f);
        QVERIFY(model->property("showsAnalysis").toBool());
        QCOMPARE(model->notice().value_or(QString()), QStringLiteral("Análisis de «song.flac» cancelado"));
        QVERIFY(!model->quality());
        // Not a finished analysis: the file does not join the recent files.
        QVERIFY(recent->list.empty());

        // A second cancel has nothing to stop and changes nothing.
        model->cancelAnalysis();
        QCOMPARE(phaseSpy.count(), 1);

        // A changed setting restarts the file, and its events arrive as usual.
        model->display().setWindow(WindowFunction::hamming);
        // The restart happens inside the setter: the call is recorded, the phase is analyzing and
        // progress is back at 0 before an event of the new run has been delivered.
        QCOMPARE(analyzer->calls.size(), size_t(2));
        QVERIFY(model->phase() == SpectrogramViewModel::Phase::analyzing());
        QCOMPARE(model->progress(), 0.0);
        Run& again = lastRun();
        again.push(fileInfo());
        again.push(overviewLayout());
        again.push(AnalysisResult{fileInfo(), Spectrogram(overviewLayout(), -60.0f), losslessReport()});
        again.finish();
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::ready);
        QVERIFY(model->quality());
    }

    // The recent files are the desktop's, shared with every program: only a file that opened and was
    // analysed joins them, once per open.
    void onlyAnAnalysedFileJoinsTheRecentFiles() {
        makeModel();
        // The path is only a name handed to the fake analyzer; no file is read.
        model->open("/etc/shadow");
        lastRun().fail(TonaroError::unsupportedFormat("permiso denegado"));
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::failed);
        QVERIFY(recent->list.empty());
        QVERIFY(model->recentPaths().empty());

        openAnalysed();
        // Just the analysed file is listed, so the earlier failure was not merely delayed.
        QCOMPARE(recent->list, (std::vector<std::filesystem::path>{"/music/song.flac"}));
        QCOMPARE(model->recentPaths(), recent->list);

        // A restart of the same file after the menu was cleared does not bring it back.
        recent->clear();
        // Clearing the fake does not tell the model, so its copy of the list is emptied
        // separately.
        model->setRecentPaths({});
        model->display().setWindow(WindowFunction::hamming);
        Run& run = lastRun();
        run.push(AnalysisResult{fileInfo(), Spectrogram(overviewLayout(), -60.0f), losslessReport()});
        run.finish();
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::ready);
        // The file was recorded when its open first completed. A restart caused by a setting is
        // not a new open, so its completion must not record the file again.
        QVERIFY(recent->list.empty());
    }

    // On a new open the verdict goes at once, but the picture and its revision stay until the new
    // layout arrives, so the view does not go blank in between.
    void aNewRunKeepsThePictureUntilItsLayoutAndSilencesTheOldRun() {
        makeModel();
        openAnalysed();
        auto oldStore = model->store();
        const int64_t revision = model->revision();
        // Taken before the next open, after which lastRun would give the new run.
        Run& oldRun = lastRun();

        model->open("/music/other.flac");
        QVERIFY(!model->quality());
        QCOMPARE(model->store(), oldStore);
        QCOMPARE(model->revision(), revision);
        QVERIFY(model->viewportController().viewport().isFull());

        // Anything still coming from the superseded run is ignored.
        oldRun.push(chunk(0, 24, 10.0f));
        Run& newRun = lastRun();
        newRun.push(fileInfo());
        newRun.push(SpectrogramLayout{10, 5, 44100.0, 5.0});
        // The new layout is what swaps the store, so this wait also lets the event loop handle
        // what was queued.
        QTRY_VERIFY(model->store() != oldStore);
        QCOMPARE(model->store()->generation(), int64_t(2));
        // The old store is still held by the test. Column 0 keeps -60, so the late chunk of 10 was
        // not written to it.
        QCOMPARE(oldStore->spectrogram().value(0, 0), -60.0f);
        newRun.finish();
    }

    // Covers the narrow case where events left the first run before it was superseded. They are
    // already queued for the model, so cancelling the run cannot hold them back; the model has to
    // recognise them as stale on arrival.
    void eventsOfASupersededRunAreIgnoredEvenWhenAlreadyOnTheirWay() {
        makeModel();
        model->open("/music/first.flac");
        Run& first = lastRun();
        first.push(fileInfo());
        first.push(overviewLayout());
        // Wait, without letting the view model see them, until both events sit in the stream and their
        // delivery is queued.
        while (first.delivered() < 2)
            std::this_thread::sleep_for(1ms);
        // Opened before the event loop turns again, so the queued events of the first file arrive
        // when it is no longer the current one.
        model->open("/music/second.flac");
        // Gives the stale deliveries their chance to run. Without it the two checks below would
        // pass for lack of any delivery.
        QCoreApplication::processEvents();
        QVERIFY(!model->info());
        QVERIFY(!model->store());

        lastRun().push(SpectrogramLayout{10, 5, 44100.0, 5.0});
        QTRY_VERIFY(model->store());
        // The first run never got a store, yet this one is number 2: starting a run moves the
        // number on, whether or not its layout is ever used.
        QCOMPARE(model->store()->generation(), int64_t(2));
        QCOMPARE(model->store()->spectrogram().layout.columnCount, int64_t(10));
        lastRun().finish();
    }

    void settingCommandsRestartAndPersistOnlyWhenSomethingChanged() {
        makeModel();
        // Two channels and three streams, so that channel and stream stepping both have somewhere
        // to go.
        openAnalysed(fileInfo(2, 3));
        size_t runs = analyzer->calls.size();
        // Tells whether a run was started since the previous call, then takes the current count as
        // the new baseline. Because it resets itself, it has to be called after each command being
        // checked; a skipped call would credit that restart to the next command.
        auto restarted = [&] {
            bool did = analyzer->calls.size() > runs;
            runs = analyzer->calls.size();
            return did;
        };

        // Sizes are held as powers of two, from 8 to 14, so this is the largest. Stepping up from
        // it is a no-op: neither a run nor a save follows.
        model->display().setFFTSize(FFTSize(14));
        QVERIFY(restarted());
        QCOMPARE(preferences->saved.size(), size_t(1));
        QCOMPARE(preferences->saved.back().fftSize.log2, int64_t(14));
        model->display().stepFFTSize(true); // already at the top
        QVERIFY(!restarted());
        QCOMPARE(preferences->saved.size(), size_t(1));
        model->display().setFFTSize(FFTSize(8));
        QVERIFY(restarted());
        model->display().stepFFTSize(false); // already at the bottom
        QVERIFY(!restarted());

        // The model starts on hann, the first window of the list, so one step back wraps to
        // blackmanHarris at its end and one step forward returns.
        model->display().stepWindow(false);
        QVERIFY(model->settings().window == WindowFunction::blackmanHarris);
        QVERIFY(restarted());
        model->display().stepWindow(true);
        QVERIFY(model->settings().window == WindowFunction::hann);
        QVERIFY(restarted());
        QVERIFY(preferences->saved.back().window == WindowFunction::hann);

        // Channel and stream restart but are not stored.
        const size_t saves = preferences->saved.size();
        // From the mix, a step forward goes to the first channel, numbered 0.
        model->display().stepChannel(true);
        QVERIFY(model->settings().channel == ChannelSelection::channel(0));
        QVERIFY(restarted());
        // With three streams, a step back from stream 0 wraps to 2. Changing stream also drops the
        // chosen channel back to the mix.
        model->display().stepStream(false);
        QCOMPARE(model->settings().streamIndex, int64_t(2));
        QVERIFY(model->settings().channel.isMix());
        QVERIFY(restarted());
        QCOMPARE(analyzer->calls.back().settings.streamIndex, int64_t(2));
        // Three requests that must be ignored: stream 2 is already current, while 3 and -1 lie
        // outside 0 to 2.
        model->display().setStreamIndex(2);
        model->display().setStreamIndex(3);
        model->display().setStreamIndex(-1);
        QVERIFY(!restarted());
        QCOMPARE(preferences->saved.size(), saves);
        // The viewport is kept by a restart.
        QCOMPARE(analyzer->calls.back().settings.fftSize.log2, int64_t(8));
    }

    // Tries each window as the starting point, so that the wrap is crossed in both directions and
    // not only from the default window.
    void windowSteppingGoesRoundTheDomainListBothWays() {
        makeModel();
        const size_t count = allWindowFunctions.size();
        for (size_t start = 0; start < count; ++start) {
            model->display().setWindow(allWindowFunctions[start]);
            // Forward visits the list in order and comes back after one step per window.
            for (size_t step = 1; step <= count; ++step) {
                model->display().stepWindow(true);
                // The expected index wraps with the remainder: from the last window, one step
                // gives count % count, which is index 0.
                QVERIFY(model->settings().window == allWindowFunctions[(start + step) % count]);
            }
            // Backward undoes forward, including across the wrap.
            model->display().stepWindow(true);
            // The step forward on the line above moved off the start; this one must return to it,
            // even when the pair crosses the end of the list.
            model->display().stepWindow(false);
            QVERIFY(model->settings().window == allWindowFunctions[start]);
            model->display().stepWindow(false);
            // Adding count before subtracting 1 keeps the unsigned index from going below zero:
            // from start 0 it gives count - 1, the last window.
            QVERIFY(model->settings().window == allWindowFunctions[(start + count - 1) % count]);
        }
    }

    // An unclamped size can enter from the preferences or a setter. Stepping from it must land on
    // a size inside 8 to 14, not move by one from where it was.
    void aStoredTransformSizeOutOfRangeStepsBackInside() {
        preferences->stored.fftSize = FFTSize::unclamped(40);
        makeModel();
        QCOMPARE(model->settings().fftSize.log2, int64_t(40)); // taken as stored; the engine refuses it
        model->display().stepFFTSize(false);
        // One step down from 40 gives 14, the largest size, and not 39.
        QCOMPARE(model->settings().fftSize.log2, int64_t(14));
        // The largest 64-bit value: adding 1 to it would overflow, so stepping up has to limit the
        // size without computing that sum.
        model->display().setFFTSize(FFTSize::unclamped(std::numeric_limits<int64_t>::max()));
        model->display().stepFFTSize(true);
        QCOMPARE(model->settings().fftSize.log2, int64_t(14));
    }

    // How many streams and channels there are is known only from the info event, so before a file
    // is open stepping has nothing to choose from and starts nothing.
    void streamAndChannelSteppingNeedTheFileFacts() {
        makeModel();
        model->display().stepStream(true);
        model->display().stepChannel(true);
        QVERIFY(analyzer->calls.empty());
        // With a single stream, stepping either way ends where it began, and an unchanged setting
        // must not restart.
        openAnalysed(fileInfo(1, 1));
        const size_t runs = analyzer->calls.size();
        model->display().stepStream(true);
        model->display().stepStream(false);
        model->display().stepChannel(true); // mono: always mix
        QCOMPARE(analyzer->calls.size(), runs);
    }

    // A channel choice survives into the next run, whose file may have fewer channels. The info
    // event is the first moment this can be noticed.
    void theInfoEventResolvesAChannelTheFileDoesNotHave() {
        makeModel();
        openAnalysed(fileInfo(4));
        // Channel 3 is the last of four, so it is valid here. The restart then reports two
        // channels, where it no longer exists, and the choice falls back to the mix.
        model->display().setChannel(ChannelSelection::channel(3));
        Run& run = lastRun();
        run.push(fileInfo(2));
        QTRY_VERIFY(model->settings().channel.isMix());
        run.finish();
    }

    // Display choices change how the existing picture is drawn, so they are saved without a new
    // run. Unlike the analysis settings, these commands save even when the value stays the same.
    void displayCommandsOnlyPersist() {
        makeModel();
        openAnalysed();
        const size_t runs = analyzer->calls.size();

        model->display().stepUpperLimit(true); // already at 0
        QVERIFY(model->display().decibelRange() == DecibelRange(0, -120));
        // The range did not move, yet the command was saved.
        QCOMPARE(preferences->saved.size(), size_t(1));
        model->display().stepLowerLimit(true);
        // One step is 5 dB, from -120 to -115.
        QCOMPARE(model->display().decibelRange().lower, -115.0f);
        model->display().resetDecibelRange();
        QVERIFY(model->display().decibelRange() == DecibelRange());
        model->display().toggleFrequencyScale();
        QVERIFY(preferences->saved.back().usesLogarithmicFrequency);
        model->display().setPalette(next(model->display().palette()));
        QVERIFY(preferences->saved.back().palette == SpectrogramPalette::sox);
        model->display().setPalette(SpectrogramPalette::sox);
        model->display().toggleQualityPanel();
        model->display().toggleQualityPanel();
        // Eight commands, eight saves: upper limit, lower limit, reset, scale, two palettes and
        // two panel toggles. Setting the same palette twice counts twice.
        QCOMPARE(preferences->saved.size(), size_t(8));
        QVERIFY(preferences->saved[6].showsQualityPanel == false);
        // Entry 5 was saved just before the two panel toggles, so equality here shows that
        // toggling twice restores the preferences exactly.
        QVERIFY(preferences->saved[7] == preferences->saved[5]);
        // The bit-rate marks start off and are kept like the other display choices.
        QVERIFY(!model->display().showsBitrateMarks());
        QSignalSpy marks(&model->display(), &SpectrogramDisplaySettings::showsBitrateMarksChanged);
        model->display().toggleBitrateMarks();
        QVERIFY(model->display().showsBitrateMarks());
        QCOMPARE(marks.size(), 1);
        QVERIFY(preferences->saved.back().showsBitrateMarks);
        // A copy of the newest save with the marks switched back off. If it equals entry 7, the
        // toggle changed nothing else.
        UserPreferences withoutMarks = preferences->saved.back();
        withoutMarks.showsBitrateMarks = false;
        QVERIFY(withoutMarks == preferences->saved[7]);
        QCOMPARE(analyzer->calls.size(), runs);
    }

    // The limits stay at least 10 dB apart. With the upper at -20, the lower is already at its
    // highest, -30, and a step of 5 to -25 would leave a gap of only 5. The range stays put,
    // though the command is still saved.
    void theLowerLimitCannotRiseAboveTheUpperLessTen() {
        preferences->stored.decibelRange = DecibelRange(-20, -30);
        makeModel();
        model->display().stepLowerLimit(true);
        QVERIFY(model->display().decibelRange() == DecibelRange(-20, -30));
        QCOMPARE(preferences->saved.size(), size_t(1));
    }

    void zoomAndPanNeedAPictureAndAUsableFactor() {
        makeModel();
        // No picture exists yet, so neither the zoom nor the pan may move the viewport.
        model->viewportController().zoom(2, 0.5, 0.5, false);
        model->viewportController().pan(0.1, 0);
        QVERIFY(model->viewportController().viewport().isFull());
        openAnalysed();
        // Zero, negative, infinite and not-a-number factors cannot give a usable span, so they
        // must leave the viewport as it is.
        for (double factor :
             {0.0, -2.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
            model->viewportController().zoom(factor, 0.5, 0.5, false);
        QVERIFY(model->viewportController().viewport().isFull());
        // With true the zoom acts on the frequency axis. Factor 2 halves the span to 0.5 and the
        // point at 0.25 stays in place: the start is 0.25 - 0.25 × 0.5 = 0.125 and the end 0.625.
        model->viewportController().zoom(2, 0.5, 0.25, true);
        QCOMPARE(model->viewportController().viewport().frequencyStart, 0.125);
        QCOMPARE(model->viewportController().viewport().frequencyEnd, 0.625);
        QVERIFY(!model->viewportController().hasPendingDetail()); // the time axis is whole
        model->viewportController().resetZoom();
        QVERIFY(model->viewportController().viewport().isFull());
    }

    // Follows the life of a detail: asked for by a zoom, started after the delay, kept while it
    // still serves the view, replaced by a finer one and cleared on zooming out.
    void zoomingIntoLessThanHalfStartsADetailRunAfterTheDelay() {
        makeModel();
        openAnalysed();
        const size_t runs = analyzer->calls.size();
        model->viewportController().zoom(2.5, 0.5, 0.5, false); // span 0.4: (0.3, 0.7)
        // The zoom only marks the detail as pending; the analyzer has not been called yet, as the
        // next check shows.
        QVERIFY(model->viewportController().hasPendingDetail());
        QCOMPARE(analyzer->calls.size(), runs);

        // Starts the pending run directly, so the test need not wait for the timer.
        model->viewportController().runPendingDetail();
        QCOMPARE(analyzer->calls.size(), runs + 1);
        const auto& detailSettings = analyzer->calls.back().settings;
        // Half the overview's column limit, spent on a shorter stretch of the file.
        QCOMPARE(detailSettings.maximumColumnCount, int64_t(2048));
        QVERIFY(detailSettings.timeRange);
        // The detail reaches half a view width beyond each side, so small pans stay covered. The
        // view is 0.4 wide, which makes the margin 0.2 and the range 0.1 to 0.9 of the file: 10 s
        // to 90 s.
        QVERIFY(std::abs(detailSettings.timeRange->lower - 10.0) < 1e-9); // (0.3 − 0.2) × 100 s
        QVERIFY(std::abs(detailSettings.timeRange->upper - 90.0) < 1e-9);

        Run& detail = lastRun();
        detail.push(fileInfo());
        detail.push(SpectrogramLayout{20, 5, 44100.0, 80.0});
        detail.push(chunk(0, 20, -30.0f));
        // The layout and the chunk each raise the revision by one; the info event does not.
        QTRY_COMPARE(model->viewportController().detailRevision(), int64_t(2));
        QVERIFY(model->viewportController().detailStore());
        // Store numbers only rise: the detail's differs from the overview's.
        QVERIFY(model->viewportController().detailStore()->generation() > model->store()->generation());
        QCOMPARE(model->viewportController().detailStore()->spectrogram().filledColumnCount, int64_t(20));
        QVERIFY(model->viewportController().detailRange());
        // The covered range is held as fractions of the file, not seconds: 10 s of 100 s is 0.1.
        QVERIFY(std::abs(model->viewportController().detailRange()->first - 0.1) < 1e-12);
        QVERIFY(std::abs(model->viewportController().detailRange()->second - 0.9) < 1e-12);

        // A small further zoom that the detail still covers starts nothing.
        model->viewportController().zoom(1.1, 0.5, 0.5, false);
        // The span is now 0.4 / 1.1, about 0.36, well inside 0.1 to 0.9. The detail is 0.8 wide,
        // about 2.2 views, so it is still fine enough.
        QVERIFY(!model->viewportController().hasPendingDetail());
        QVERIFY(!detail.wasCancelled());
        detail.finish();
        // A zoom beyond three view widths asks for a new detail, which replaces the old store only at its
        // layout.
        auto oldDetail = model->viewportController().detailStore();
        // The span falls to about 0.09, and 0.8 is then nearly nine views, past the limit of
        // three.
        model->viewportController().zoom(4, 0.5, 0.5, false);
        QVERIFY(model->viewportController().hasPendingDetail());
        model->viewportController().runPendingDetail();
        // Starting the run leaves the old detail on display; it is swapped when the new layout
        // arrives.
        QCOMPARE(model->viewportController().detailStore(), oldDetail);
        lastRun().push(SpectrogramLayout{20, 5, 44100.0, 10.0});
        QTRY_VERIFY(model->viewportController().detailStore() != oldDetail);
        QVERIFY(model->viewportController().detailStore()->generation() > oldDetail->generation());
        lastRun().finish();

        // Zooming out to half the file or more clears the detail.
        model->viewportController().zoom(0.01, 0.5, 0.5, false);
        // A factor of 0.01 asks for far more than the whole file, so the overview is enough and
        // both the store and its range are dropped.
        QVERIFY(!model->viewportController().detailStore());
        QVERIFY(!model->viewportController().detailRange());
    }

    // A detail's revision rises with every chunk, so a store number derived from revisions could
    // run into a later store's number. This goes far past ten thousand and then compares the
    // numbers of five stores.
    void storeNumbersNeverRepeatPastTenThousandDetailRevisions() {
        makeModel();
        openAnalysed();
        // Collects the number of each store in the order of creation, starting with the overview.
        std::vector<int64_t> numbers{model->store()->generation()};
        model->viewportController().zoom(2.5, 0.5, 0.5, false);
        model->viewportController().runPendingDetail();
        Run& detail = lastRun();
        detail.push(SpectrogramLayout{20, 5, 44100.0, 80.0});
        // The remainder keeps each chunk inside the 20 columns of the layout, whose first column
        // index is 0.
        for (int i = 0; i < 10000; ++i)
            detail.push(chunk(i % 20, 1, -30.0f));
        // One revision for the layout and 10,000 for the chunks. Waiting for the exact total makes
        // sure that the whole queue has been handled.
        QTRY_COMPARE(model->viewportController().detailRevision(), int64_t(10001));
        numbers.push_back(model->viewportController().detailStore()->generation());
        detail.finish();

        // A second detail of the same run, then a new run with its overview and its own detail.
        model->viewportController().zoom(4, 0.5, 0.5, false);
        model->viewportController().runPendingDetail();
        lastRun().push(SpectrogramLayout{20, 5, 44100.0, 10.0});
        // The earlier detail stays in place until the new layout arrives, so there is a store to
        // ask at each try.
        QTRY_VERIFY(model->viewportController().detailStore()->generation() != numbers.back());
        numbers.push_back(model->viewportController().detailStore()->generation());
        lastRun().finish();
        model->display().setWindow(WindowFunction::hamming);
        Run& rerun = lastRun();
        rerun.push(overviewLayout());
        rerun.push(AnalysisResult{fileInfo(), Spectrogram(overviewLayout(), -60.0f), losslessReport()});
        rerun.finish();
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::ready);
        numbers.push_back(model->store()->generation());
        // A restart keeps the zoomed viewport, but finishing does not ask for a detail by itself.
        // A tiny pan is enough to trigger one.
        model->viewportController().pan(0.01, 0);
        model->viewportController().runPendingDetail();
        lastRun().push(SpectrogramLayout{20, 5, 44100.0, 10.0});
        QTRY_VERIFY(model->viewportController().detailStore());
        numbers.push_back(model->viewportController().detailStore()->generation());
        lastRun().finish();

        // Every store got a number no earlier store had, so no texture can mistake one for another.
        for (size_t later = 1; later < numbers.size(); ++later)
            for (size_t earlier = 0; earlier < later; ++earlier)
                QVERIFY2(numbers[later] != numbers[earlier], qPrintable(QString::number(numbers[later])));
    }

    // While the overview is still being analysed, a zoom must not start a second run beside it.
    void noDetailRunsDuringAnAnalysis() {
        makeModel();
        model->open("/music/song.flac");
        Run& run = lastRun();
        run.push(fileInfo());
        run.push(overviewLayout());
        // Wait for the store first: without a picture the zoom would be ignored for another reason
        // and the test would prove nothing.
        QTRY_VERIFY(model->store());
        model->viewportController().zoom(4, 0.5, 0.5, false);
        QVERIFY(!model->viewportController().hasPendingDetail());
        run.push(AnalysisResult{fileInfo(), Spectrogram(overviewLayout(), -60.0f), losslessReport()});
        run.finish();
        QTRY_VERIFY(model->phase().kind == SpectrogramViewModel::PhaseKind::ready);
        // The view covers only a quarter of the file, yet completion does not make up for the
        // detail that was refused. The next movement of the view asks for it.
        QVERIFY(!model->viewportController().hasPendingDetail());
        const size_t runs = analyzer->calls.size();
        model->viewportController().pan(0.1, 0);
        QVERIFY(model->viewportController().hasPendingDetail());
        // Counted before the event loop turns again, so the pan itself is shown not to start the
        // run.
        QCOMPARE(analyzer->calls.size(), runs);
        // The delay timer itself starts the run.
        QTRY_COMPARE(analyzer->calls.size(), runs + 1);
        // A time range marks the new call as a detail run and not another overview.
        QVERIFY(analyzer->calls.back().settings.timeRange);
    }

    // A detail belongs to the overview it was made for. When a restart replaces that overview, the
    // detail run is cancelled and neither a pending request nor a store may remain.
    void aNewRunSilencesAPendingOrRunningDetail() {
        makeModel();
        openAnalysed();
        model->viewportController().zoom(4, 0.5, 0.5, false);
        model->viewportController().runPendingDetail();
        Run& detail = lastRun();
        model->display().setWindow(WindowFunction::hamming); // restarts: generation 2
        QTRY_VERIFY(detail.wasCancelled());
        QVERIFY(!model->viewportController().hasPendingDetail());
        QVERIFY(!model->viewportController().detailStore());
        // A stale trigger does nothing.
        const size_t runs = analyzer->calls.size();
        // With nothing pending this must return without calling the analyzer, as would happen if a
        // timer fired late.
        model->viewportController().runPendingDetail();
        QCOMPARE(analyzer->calls.size(), runs);
    }

    void exportWritesTheWholeOverviewAndReportsANotice() {
        makeModel();
        model->exportPNG(); // nothing to export
        // Without a picture the command stops before the save panel, so no name was suggested.
        QVERIFY(picker->suggestedNames.isEmpty());
        openAnalysed();
        // Zoomed in on purpose: the request checked below must still carry the full overview and
        // not the visible part.
        model->viewportController().zoom(4, 0.5, 0.5, false);

        model->exportPNG(); // panel cancelled
        // The suggestion is the audio file's name with its extension changed to png.
        QCOMPARE(picker->suggestedNames, QStringList{"song.png"});
        // A cancelled panel is not an error: nothing is exported and no notice appears.
        QVERIFY(exporter->requests.empty());
        QVERIFY(!model->notice());

        picker->destination = "/tmp/out/poster.png";
        model->exportPNG();
        QCOMPARE(exporter->requests.size(), size_t(1));
        QCOMPARE(exporter->destinations[0], std::filesystem::path("/tmp/out/poster.png"));
        const auto& request = exporter->requests[0];
        QVERIFY(request.spectrogram == model->store()->spectrogram());
        QVERIFY(request.quality == losslessReport());
        QVERIFY(request.palette == model->display().palette());
        // Success names just the file, without its folder.
        QCOMPARE(model->notice(), std::optional<QString>(QStringLiteral("Imagen guardada en poster.png")));
        model->dismissNotice();
        QVERIFY(!model->notice());

        // The destination is still set, so this export gets as far as the exporter and fails
        // there. The notice joins a fixed opening with the error's text.
        exporter->failure = TonaroError::exportFailed("No se pudo codificar el PNG");
        model->exportPNG();
        QCOMPARE(model->notice(), std::optional<QString>(QStringLiteral(
                                      "No se pudo exportar la imagen: No se pudo codificar el PNG")));
    }

    // The first call has no choice set, which stands for a cancelled panel: the extensions are
    // offered but nothing is opened. The second returns a path, which must go straight to an
    // analysis.
    void theOpenPanelOffersTheEngineExtensionsAndOpensTheChoice() {
        makeModel();
        model->presentOpenPanel();
        QVERIFY(analyzer->calls.empty());
        QCOMPARE(picker->offeredExtensions, (std::set<std::string>{"flac", "wav"}));
        picker->audioChoice = "/music/chosen.wav";
        model->presentOpenPanel();
        QCOMPARE(analyzer->calls.size(), size_t(1));
        QCOMPARE(analyzer->calls[0].file, std::filesystem::path("/music/chosen.wav"));
    }

    void theMenusNameTheirEntriesAndChooseByPosition() {
        makeModel();
        // Before a file is open the channel menu holds just the mix, at position 0, and the stream
        // menu is empty.
        QCOMPARE(model->display().property("channelLabels").toStringList(), QStringList{"Mezcla"});
        QCOMPARE(model->display().property("channelIndex").toInt(), 0);
        QVERIFY(model->display().property("streamLabels").toStringList().isEmpty());
        openAnalysed(fileInfo(6, 3));
        QCOMPARE(model->display().property("streamLabels").toStringList(), (QStringList{"1 de 3", "2 de 3", "3 de 3"}));
        // Six channels take positions 0 to 5, which leaves 6 for the mix.
        QCOMPARE(model->display().property("channelIndex").toInt(), 6); // the mix comes last

        size_t runs = analyzer->calls.size();
        model->display().selectChannel(2);
        QVERIFY(model->settings().channel == ChannelSelection::channel(2));
        QCOMPARE(model->display().property("channelIndex").toInt(), 2);
        model->display().selectChannel(6);
        QVERIFY(model->settings().channel.isMix());
        // Channel 2 and then the mix are two real changes, hence two restarts.
        QCOMPARE(analyzer->calls.size(), runs + 2);
        runs = analyzer->calls.size();
        // Positions outside a menu are ignored.
        for (int outside : {-1, 7})
            model->display().selectChannel(outside);
        // Each of these three is one past the end of its menu. For the sizes, 8 to 14 makes seven
        // entries, at positions 0 to 6.
        model->display().selectPalette(6);
        model->display().selectWindow(3);
        model->display().selectFFTSize(7);
        QCOMPARE(analyzer->calls.size(), runs);
        // Ignored positions save nothing, and the two channel choices above are not saved either.
        QVERIFY(preferences->saved.empty());

        // Position 0 is the smallest size, so position and exponent differ by 8.
        model->display().selectFFTSize(0);
        QCOMPARE(model->settings().fftSize.log2, int64_t(8));
        QCOMPARE(model->display().property("fftSizeIndex").toInt(), 0);
        model->display().selectWindow(1);
        QCOMPARE(model->display().property("windowIndex").toInt(), 1);
        model->display().selectPalette(5);
        QVERIFY(model->display().palette() == SpectrogramPalette::glacier);
        QCOMPARE(model->display().property("paletteIndex").toInt(), 5);
        const size_t saves = preferences->saved.size();
        model->display().selectFrequencyScale(0); // already linear: nothing changes, nothing is saved
        QVERIFY(model->display().frequencyScale() == FrequencyScale::linear);
        QCOMPARE(preferences->saved.size(), saves);
        model->display().selectFrequencyScale(1);
        QVERIFY(model->display().frequencyScale() == FrequencyScale::logarithmic);
        QCOMPARE(preferences->saved.size(), saves + 1);
    }

    // A stereo file offers its two channels, then mid and side, then the mix; other counts have no mid or side.
    void stereoFilesOfferMidAndSide() {
        makeModel();
        openAnalysed(fileInfo(2));
        QCOMPARE(model->display().property("channelLabels").toStringList(),
                 (QStringList{"Izquierdo", "Derecho", "Medio", "Lateral", "Mezcla"}));
        QCOMPARE(model->display().property("channelIndex").toInt(), 4);
        // Ordered so that each choice differs from the one before, starting from the mix at 4.
        // Each pass therefore restarts exactly once.
        const std::pair<int, ChannelSelection> choices[] = {
            {2, ChannelSelection::mid()}, {3, ChannelSelection::side()}, {1, ChannelSelection::channel(1)},
            {4, ChannelSelection::mix()}};
        for (const auto& [index, selection] : choices) {
            const size_t runs = analyzer->calls.size();
            model->display().selectChannel(index);
            QVERIFY(model->settings().channel == selection);
            QCOMPARE(model->display().property("channelIndex").toInt(), index);
            QCOMPARE(analyzer->calls.size(), runs + 1);
            QVERIFY(analyzer->calls.back().settings.channel == selection);
        }
        // The channel is not kept between launches.
        QVERIFY(preferences->saved.empty());

        // Side exists for stereo only. Opening a mono file next has to bring the choice back to
        // the mix.
        model->display().selectChannel(3);
        openAnalysed(fileInfo(1));
        QCOMPARE(model->display().property("channelLabels").toStringList(), (QStringList{"Canal 1", "Mezcla"}));
        QVERIFY(model->settings().channel.isMix());
    }

    void theHeaderAndCardTextsComeFromTheFormattingAndThePresenter() {
        // The default locale affects the whole process. Spanish gives the dot that groups
        // thousands in "44.100 Hz" below, and the last line of the test puts the C locale back for
        // later tests.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        makeModel();
        QCOMPARE(model->property("fileTitle").toString(), QStringLiteral("Analizando…"));
        QVERIFY(model->verdict().headline().isEmpty());
        QCOMPARE(model->verdict().rowCount(), 0);
        model->open("/music/song.flac");
        Run& run = lastRun();
        run.push(fileInfo());
        run.push(AnalysisProgress{0.426});
        // 0.426 is 42.6 percent, shown rounded as 43.
        QTRY_COMPARE(model->property("progressLabel").toString(), QStringLiteral("43 %"));
        QCOMPARE(model->property("fileTitle").toString(), QStringLiteral("song.flac"));
        // The parts are codec, sample rate, channel layout and duration, taken from the info event
        // alone. 100 s reads as 1:40.
        QCOMPARE(model->property("fileSubtitle").toString(),
                 QStringLiteral("FLAC · 44.100 Hz · Estéreo · 1:40"));
        QualityReport report = losslessReport();
        // Set on a copy to bring in the row for holes: 0.0371 is shown as 3.7 %.
        report.spectralHoleRatio = 0.0371;
        run.push(AnalysisResult{fileInfo(), Spectrogram(overviewLayout(), -60.0f), report});
        run.finish();
        QTRY_VERIFY(model->quality());
        const QualityVerdictCardModel& verdict = model->verdict();
        QCOMPARE(verdict.headline(), QStringLiteral("FLAC lossless genuino"));
        QCOMPARE(verdict.tone(), VerdictTone::Tone::Positive);
        QCOMPARE(verdict.confidenceLabel(), QStringLiteral("Confianza alta"));
        QCOMPARE(verdict.property("evidence").toString(),
                 QStringLiteral("Contenido hasta 21.0 kHz en un archivo de 44.1 kHz"));
        // The card's rows in order, as the list model gives them to the card's Repeater.
        QStringList rows;
        // Reads the rows through the model's roles, the way a view would, so the role mapping is
        // checked along with the text.
        for (int row = 0; row < verdict.rowCount(); ++row) {
            const QModelIndex index = verdict.index(row);
            rows << verdict.data(index, QualityVerdictCardModel::labelRole).toString() + QStringLiteral(": ") +
                        verdict.data(index, QualityVerdictCardModel::valueRole).toString();
        }
        QCOMPARE(rows, (QStringList{"Corte: 21.0 kHz", "Caída: 40 dB", "Huecos: 3.7 %", "Profundidad: 16 bits reales"}));
        QCOMPARE(model->property("progressLabel").toString(), QStringLiteral("100 %"));
        QLocale::setDefault(QLocale::c());
    }

    // Destroying the model in the middle of a run must cancel the run, and events already on their
    // way must not touch the destroyed object.
    void droppingTheViewModelStopsItsRuns() {
        makeModel();
        model->open("/music/song.flac");
        // Copies the handle so that the run can still be asked about after the model is gone.
        auto run = analyzer->calls.back().run;
        run->push(fileInfo());
        model.reset();
        // Checked without waiting, so the cancel has to happen before the destructor returns.
        QVERIFY(run->wasCancelled());
        QCoreApplication::processEvents(); // queued deliveries for the dead model are dropped
    }
};

// Supplies main with an application object, which the queued deliveries and timers need. As the
// class is declared in a source file, the generated moc code has to be included after it; without
// that include the Q_OBJECT parts would not link.
QTEST_MAIN(SpectrogramViewModelTests)
#include "SpectrogramViewModelTests.moc"
