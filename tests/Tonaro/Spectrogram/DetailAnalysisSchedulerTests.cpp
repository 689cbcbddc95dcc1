/*
 * Drives the scheduler that analyses a narrow stretch of an audio file in finer detail, using a
 * scripted analyzer so that each test decides when a layout, a chunk, an end or a failure arrives.
 * A view goes in through schedule(), waits for a timer or runPending(), and becomes an analyzer
 * run whose layout creates the store on screen; chunks then fill that store. Views are fractions
 * of the file, while the analyzer is given seconds. Results reach the scheduler through the event
 * loop, so the tests have to keep it running while they wait.
 */
#include "Tonaro/Spectrogram/DetailAnalysisScheduler.h"
#include "support/CapturingLogSink.h"
#include "support/ScriptedAudioAnalyzer.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace tonaro;
using namespace std::chrono_literals;

namespace {

using Run = testing::ScriptedAnalysisRun;
using FakeAnalyzer = testing::ScriptedAudioAnalyzer;

// A 100-second file analysed with the Hamming window and 8192 points.
DetailAnalysisScheduler::Source source(double duration = 100.0) {
    SpectrogramSettings settings;
    settings.window = WindowFunction::hamming;
    settings.fftSize = FFTSize(13);
    settings.maximumColumnCount = 4096;
    return {"/music/2ch-44100Hz-100s.flac", duration, settings};
}

// Describes 20 columns of 5 values; chunk() below counts on the same 5.
SpectrogramLayout detailLayout() {
    return {20, 5, 44100.0, 80.0};
}

// Fills all of its columns with one value, so a test can tell from a single cell which chunk it
// came from.
SpectrogramChunk chunk(int64_t start, int64_t count, float value) {
    return {start, count, std::vector<float>(static_cast<size_t>(count * 5), value)};
}

} // namespace

class DetailAnalysisSchedulerTests : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeAnalyzer> analyzer;
    std::shared_ptr<testing::CapturingLogSink> log;
    // Raised before it is returned, so the first store of each test gets number 101.
    int64_t lastNumber = 100;
    std::unique_ptr<DetailAnalysisScheduler> scheduler;

    // Needs at least one started run. The run sits behind its own pointer, so tests can hold on to
    // the reference while later calls are added.
    Run& lastRun() { return *analyzer->calls.back().run; }

    // Schedules the view (timeStart, timeEnd), starts the run at once and delivers its layout.
    Run& showDetail(double timeStart, double timeEnd) {
        const size_t calls = analyzer->calls.size();
        scheduler->schedule(source(), timeStart, timeEnd);
        scheduler->runPending();
        // The helper has to return a run, so it aborts the program instead of going on with none
        // or with an older one.
        if (analyzer->calls.size() != calls + 1)
            qFatal("no detail run started");
        // An earlier detail stays on screen until the new layout arrives, so waiting for just any
        // store would return too soon.
        const auto oldStore = scheduler->store();
        Run& run = lastRun();
        run.push(detailLayout());
        if (!QTest::qWaitFor([&] { return scheduler->store() && scheduler->store() != oldStore; }))
            qFatal("the detail's layout never arrived");
        return run;
    }

  private slots:
    void init() {
        analyzer = std::make_shared<FakeAnalyzer>();
        log = std::make_shared<testing::CapturingLogSink>();
        lastNumber = 100;
        scheduler = std::make_unique<DetailAnalysisScheduler>(
            analyzer, [this] { return ++lastNumber; }, Logger("Spectrogram", log));
    }
    // Ends the scheduler, and with it a run still under way, before init() puts a new analyzer and
    // log in place.
    void cleanup() { scheduler.reset(); }

    void startsAfterItsDelayWithNarrowedSettings() {
        QCOMPARE(scheduler->delay(), 250ms);
        // Shortened before scheduling so the test need not sit through the default 250 ms.
        scheduler->setDelay(10ms);
        scheduler->schedule(source(), 0.3, 0.7);
        QVERIFY(scheduler->hasPending());
        QVERIFY(analyzer->calls.empty());
        // The timer itself starts the run.
        QTRY_COMPARE(analyzer->calls.size(), size_t(1));
        QVERIFY(!scheduler->hasPending());

        const auto& call = analyzer->calls[0];
        QCOMPARE(call.file, source().file);
        // The source allows 4096 columns but a detail run asks for 2048. Window and transform size
        // are passed on unchanged.
        QCOMPARE(call.settings.maximumColumnCount, int64_t(2048));
        QVERIFY(call.settings.window == WindowFunction::hamming);
        QCOMPARE(call.settings.fftSize.log2, int64_t(13));
        QVERIFY(call.settings.timeRange);
        // The view (0.3, 0.7) plus 0.2 on either side, of 100 s.
        QVERIFY(std::abs(call.settings.timeRange->lower - 10.0) < 1e-9);
        QVERIFY(std::abs(call.settings.timeRange->upper - 90.0) < 1e-9);
        // Nothing is shown before the layout arrives.
        QVERIFY(!scheduler->store());
        QVERIFY(!scheduler->range());
    }

    void theRangeIsTheViewPlusHalfAViewCutAtTheFileEdges_data() {
        QTest::addColumn<double>("timeStart");
        QTest::addColumn<double>("timeEnd");
        QTest::addColumn<double>("rangeStart");
        QTest::addColumn<double>("rangeEnd");
        QTest::newRow("middle") << 0.3 << 0.7 << 0.1 << 0.9;
        // Half the view's width is added on each side. Here that is 0.1, which would give (-0.1,
        // 0.3), so the start is cut to 0. In the next row 0.05 is added and an end of 1.05 is cut
        // to 1.
        QTest::newRow("at the start") << 0.0 << 0.2 << 0.0 << 0.3;
        QTest::newRow("at the end") << 0.9 << 1.0 << 0.85 << 1.0;
        QTest::newRow("narrowest view") << 0.5 << 0.502 << 0.499 << 0.503;
    }
    void theRangeIsTheViewPlusHalfAViewCutAtTheFileEdges() {
        QFETCH(double, timeStart);
        QFETCH(double, timeEnd);
        QFETCH(double, rangeStart);
        QFETCH(double, rangeEnd);
        showDetail(timeStart, timeEnd);
        QVERIFY(scheduler->range());
        QVERIFY(std::abs(scheduler->range()->first - rangeStart) < 1e-12);
        QVERIFY(std::abs(scheduler->range()->second - rangeEnd) < 1e-12);
        const auto& timeRange = analyzer->calls.back().settings.timeRange;
        // range() is in fractions and the analyzer's range in seconds: 0.85 becomes 85 s of the
        // 100 s file.
        QVERIFY(std::abs(timeRange->lower - rangeStart * 100.0) < 1e-9);
        QVERIFY(std::abs(timeRange->upper - rangeEnd * 100.0) < 1e-9);
        lastRun().finish();
    }

    void nothingStartsWithoutAFileOrAtHalfTheFileOrMore() {
        scheduler->schedule(std::nullopt, 0.3, 0.7);
        QVERIFY(!scheduler->hasPending());
        // A file of zero length is treated like no file.
        scheduler->schedule(source(0.0), 0.3, 0.7);
        QVERIFY(!scheduler->hasPending());
        scheduler->schedule(source(), 0.25, 0.75); // exactly half
        QVERIFY(!scheduler->hasPending());
        // With nothing waiting, runPending() must not start a run.
        scheduler->runPending();
        QVERIFY(analyzer->calls.empty());
    }

    void aViewOfHalfTheFileOrMoreDropsTheDetailButAMissingSourceKeepsIt() {
        showDetail(0.3, 0.7);
        lastRun().finish();
        const auto store = scheduler->store();
        const int64_t revision = scheduler->revision();
        // Without a source (an analysis under way) a narrow view keeps what is shown.
        scheduler->schedule(std::nullopt, 0.2, 0.3);
        QCOMPARE(scheduler->store(), store);
        QVERIFY(!scheduler->hasPending());

        QSignalSpy changed(scheduler.get(), &DetailAnalysisScheduler::changed);
        // A view of half the file drops the detail even without a source. The spy was made just
        // before, so it counts this change alone.
        scheduler->schedule(std::nullopt, 0.0, 0.5);
        QVERIFY(!scheduler->store());
        QVERIFY(!scheduler->range());
        QCOMPARE(changed.count(), 1);
        // Dropping the store emits changed() but leaves the revision as it was.
        QCOMPARE(scheduler->revision(), revision);
    }

    void aDetailThatStillCoversTheViewIsKept() {
        Run& first = showDetail(0.3, 0.7); // range (0.1, 0.9)
        const auto store = scheduler->store();
        // Inside the range and the range at most three views wide: nothing new, and the run goes on.
        scheduler->schedule(source(), 0.32, 0.62);
        QVERIFY(!scheduler->hasPending());
        first.push(chunk(0, 4, -30.0f));
        QTRY_COMPARE(store->spectrogram().filledColumnCount, int64_t(4));
        QVERIFY(!first.wasCancelled());

        // A view narrower than a third of the range asks for a finer detail; the old one stays until the new
        // layout arrives, and its run stops.
        scheduler->schedule(source(), 0.45, 0.55);
        QVERIFY(scheduler->hasPending());
        // schedule() already stops the old run, before the new one has started.
        QTRY_VERIFY(first.wasCancelled());
        scheduler->runPending();
        // The second run exists by now but has not sent a layout, so the old store has to remain.
        QCOMPARE(scheduler->store(), store);
        lastRun().push(detailLayout());
        QTRY_VERIFY(scheduler->store() != store);
        // The view (0.45, 0.55) plus 0.05 on each side starts at 0.4.
        QVERIFY(std::abs(scheduler->range()->first - 0.4) < 1e-12);
        lastRun().finish();
    }

    void aNewDetailIsAskedForOnlyWhenTheShownOneNoLongerServes_data() {
        QTest::addColumn<double>("timeStart");
        QTest::addColumn<double>("timeEnd");
        QTest::addColumn<bool>("asksForNew");
        // The detail on screen spans (0.1, 0.9): 0.8 of the file.
        QTest::newRow("inside, two views wide") << 0.3 << 0.7 << false;
        QTest::newRow("touching both edges") << 0.1 << 0.4 << false;
        // 3 x 0.27 = 0.81 still reaches the range's 0.8, while 3 x 0.26 = 0.78 in the next row
        // falls short and asks for a new detail.
        QTest::newRow("just under three views wide") << 0.4 << 0.67 << false;
        QTest::newRow("just over three views wide") << 0.4 << 0.66 << true;
        // This view starts at 0.05, before the range's 0.1. The next one ends at 0.95, after its
        // 0.9. Either side is enough to need a new detail.
        QTest::newRow("past the start") << 0.05 << 0.3 << true;
        QTest::newRow("past the end") << 0.7 << 0.95 << true;
    }
    void aNewDetailIsAskedForOnlyWhenTheShownOneNoLongerServes() {
        QFETCH(double, timeStart);
        QFETCH(double, timeEnd);
        QFETCH(bool, asksForNew);
        showDetail(0.3, 0.7).finish();
        scheduler->schedule(source(), timeStart, timeEnd);
        QCOMPARE(scheduler->hasPending(), asksForNew);
        QVERIFY(scheduler->store()); // the shown detail stays either way
    }

    void aCoveringDetailStillCancelsAnotherWaitingRun() {
        Run& first = showDetail(0.3, 0.7);
        first.finish();
        scheduler->schedule(source(), 0.45, 0.55); // too narrow for (0.1, 0.9): a new detail waits
        QVERIFY(scheduler->hasPending());
        scheduler->schedule(source(), 0.3, 0.6); // covered again by the detail on screen
        QVERIFY(!scheduler->hasPending());
        scheduler->runPending();
        // The one call is the first detail; the waiting one was dropped, not merely put off.
        QCOMPARE(analyzer->calls.size(), size_t(1));
    }

    void layoutAndChunksRaiseTheRevisionAndNumberTheStore() {
        // Made before the run so that the signal for the layout is counted too.
        QSignalSpy changed(scheduler.get(), &DetailAnalysisScheduler::changed);
        Run& run = showDetail(0.3, 0.7);
        QCOMPARE(scheduler->revision(), int64_t(1));
        QCOMPARE(scheduler->store()->generation(), int64_t(101));
        run.push(AnalysisProgress{0.5}); // ignored
        run.push(chunk(0, 10, -40.0f));
        run.push(chunk(10, 10, -20.0f));
        // One step for the layout and one for each of the two chunks. The progress event adds
        // none, and changed() is emitted just as often.
        QTRY_COMPARE(scheduler->revision(), int64_t(3));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(scheduler->store()->spectrogram().filledColumnCount, int64_t(20));
        // Column 15 belongs to the second chunk, which fills columns 10 to 19 with -20.
        QCOMPARE(scheduler->store()->spectrogram().value(15, 2), -20.0f);
        run.finish();

        // The next detail takes the next number.
        showDetail(0.45, 0.55);
        QCOMPARE(scheduler->store()->generation(), int64_t(102));
        lastRun().finish();
    }

    void anEndedOrFailedRunLeavesItsStoreOnScreen() {
        Run& run = showDetail(0.3, 0.7);
        run.push(chunk(0, 5, -40.0f));
        run.fail(TonaroError::analysisFailed("disco"));
        // The chunk sent before the failure still reaches the store and is kept.
        QTRY_COMPARE(scheduler->store()->spectrogram().filledColumnCount, int64_t(5));
        QTRY_COMPARE(log->snapshot().size(), size_t(1));
        QVERIFY(scheduler->store());
        QVERIFY(scheduler->range());
        // Layout and chunk make 2; the failure does not raise the revision.
        QCOMPARE(scheduler->revision(), int64_t(2));
        // A failed detail is only logged, at debug level.
        const auto lines = log->snapshot();
        QCOMPARE(lines.size(), size_t(1));
        QVERIFY(lines[0].level == LogLevel::debug);
        QCOMPARE(lines[0].category, std::string("Spectrogram"));
        QCOMPARE(lines[0].message,
                 "Detalle cancelado o fallido: " + TonaroError::analysisFailed("disco").message());
    }

    void aFinishedRunLogsNothingAndACancelledOneLogsItsCancellation() {
        Run& finished = showDetail(0.3, 0.7);
        finished.finish();
        QTRY_VERIFY(finished.hasEnded());
        QTest::qWait(20); // lets the end reach the scheduler
        scheduler->clear();
        // clear() finds a run that is already over, so there is no cancellation to log.
        QVERIFY(log->snapshot().empty());

        showDetail(0.3, 0.7);
        scheduler->clear();
        // Read with no waiting in between: the cancellation has to be in the log by the time
        // clear() returns.
        const auto lines = log->snapshot();
        QCOMPARE(lines.size(), size_t(1));
        QVERIFY(lines[0].level == LogLevel::debug);
        QVERIFY(lines[0].message.starts_with("Detalle cancelado o fallido: "));
    }

    void clearingStopsWaitingAndRunningDetailsAndTheirQueuedEvents() {
        scheduler->schedule(source(), 0.3, 0.7);
        scheduler->clear();
        QVERIFY(!scheduler->hasPending());
        scheduler->runPending();
        QVERIFY(analyzer->calls.empty());

        Run& run = showDetail(0.3, 0.7);
        const int64_t revision = scheduler->revision();
        run.push(chunk(0, 5, -40.0f));
        // Wait, without letting the scheduler see it, until the chunk sits in the stream.
        while (run.delivered() < 2)
            std::this_thread::sleep_for(1ms);
        scheduler->clear();
        // This wait runs the event loop and gives the stale chunk its chance to arrive. The checks
        // after it show that it changed neither the store nor the revision.
        QTRY_VERIFY(run.wasCancelled());
        QVERIFY(!scheduler->store());
        QVERIFY(!scheduler->range());
        QCOMPARE(scheduler->revision(), revision);
    }

    void destroyingTheSchedulerStopsItsRun() {
        Run& run = showDetail(0.3, 0.7);
        // A second owner keeps the run alive, so it can still be examined once the scheduler is
        // gone.
        auto kept = analyzer->calls.back().run;
        run.push(chunk(0, 5, -40.0f));
        scheduler.reset();
        // Checked at once, not waited for: the destructor must have cancelled the run before it
        // returns.
        QVERIFY(kept->wasCancelled());
        QCoreApplication::processEvents(); // queued deliveries for the dead scheduler are dropped
    }
};

QTEST_MAIN(DetailAnalysisSchedulerTests)
#include "DetailAnalysisSchedulerTests.moc"
