/*
 * Exercises the library screen's view model from the start of a run to the saved report, with a
 * scripted analyzer, a fake file picker and a log sink that keeps its lines. A test queues a
 * script, starts a run, and a worker streams the script's events while the test's event loop
 * delivers them to the model. Gates stop a worker at a chosen point, so that a half-finished run
 * can be inspected, cancelled, replaced or destroyed. The script goes into the queue before the
 * run starts, and its gate and flags are shared between test and worker. Smaller tests build
 * single rows directly, without a run.
 */
#include "Tonaro/Library/LibraryViewModel.h"

#include "support/CapturingLogSink.h"
#include "support/FakeFilePicker.h"
#include "support/TemporaryDirectory.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

using namespace tonaro;
using tonaro::testing::CapturingLogSink;
using tonaro::testing::FakeFilePicker;
namespace fs = std::filesystem;

using Category = QualityVerdictPresenter::Category;
using Tone = QualityVerdictPresenter::Tone;
using Verdict = QualityReport::Verdict;
using Confidence = QualityReport::Confidence;
using Phase = LibraryViewModel::Phase;
using Filter = LibraryViewModel::Filter;
using SortDescriptor = LibraryViewModel::SortDescriptor;
using Field = SortDescriptor::Field;
using Paths = std::vector<fs::path>;
using Events = std::vector<BatchAnalysisEvent>;
using OptionalCategory = std::optional<Category>;

// These declarations let the types travel through QVariant, which the test data columns and QFETCH
// rely on. The macro specialises a Qt template and therefore has to stand outside any namespace.
Q_DECLARE_METATYPE(Paths)
Q_DECLARE_METATYPE(tonaro::BatchAnalysisItem)
Q_DECLARE_METATYPE(OptionalCategory)
Q_DECLARE_METATYPE(Tone)
Q_DECLARE_METATYPE(LibraryViewModel::Filter)
Q_DECLARE_METATYPE(LibraryViewModel::SortOrder)

namespace {

// A latch the test opens. A worker waiting at it also leaves when its stream is cancelled, unless the script
// makes it ignore cancellation (a worker slow to reach its next check).
class Gate {
  public:
    void open() {
        {
            // The flag changes under the mutex, so a worker cannot check it, find it closed and
            // then miss the notification that follows.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // False when the stream was cancelled before the gate opened.
    bool pass(const EventChannel<BatchAnalysisEvent>& channel, bool honourCancellation) {
        // The wait releases this lock while it sleeps; otherwise open() could never get in to set
        // the flag.
        std::unique_lock lock(mutex_);
        while (!open_) {
            // If the gate is open and the stream is cancelled as well, the open gate wins, because
            // the loop condition is tested first. A worker told to ignore cancellation leaves only
            // when the test opens the gate.
            if (honourCancellation && channel.isCancelled())
                return false;
            // Cancelling the stream does not notify this condition variable, so the wait ends
            // after 2 ms at the latest and the loop looks at the channel again.
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Read and written only with mutex_ held. It never goes back to false, so a gate serves for
    // one pause.
    bool open_ = false;
};

// What one scripted batch run streams: events, optionally a gate, more events, then the end or an error.
struct Script {
    Events before;
    // Null means no pause. A shared pointer, because the script is copied into the queue and into
    // the worker, and opening the test's gate must open theirs.
    std::shared_ptr<Gate> gate;
    Events after;
    // Thrown after all events have been pushed, so the rows of a failing run arrive before the
    // failure does.
    std::optional<TonaroError> failure;
    bool honourCancellation = true;
    // Becomes true when the worker's function is left, whichever way. Shared and atomic, because
    // the worker writes it while the test polls it.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    // Set just before the worker gives up because of a cancellation; it stays false when the
    // script runs through or fails.
    std::shared_ptr<std::atomic<bool>> sawCancellation = std::make_shared<std::atomic<bool>>(false);
};

// Stands in for the real analyzer. Each call records the locations asked for, takes the next
// script from the queue and starts a worker that plays it; without a queued script it plays an
// empty one, which ends at once.
class FakeLibraryAnalyzer : public LibraryAnalyzing {
  public:
    EventStream<BatchAnalysisEvent> analyzeLibrary(const std::vector<fs::path>& locations) const override {
        // Recorded in the call itself and not in the worker, so a test can check the request as
        // soon as analyze returns.
        requests.push_back(locations);
        Script script = scripts.empty() ? Script{} : scripts.front();
        if (!scripts.empty())
            scripts.pop_front();
        // The worker gets its own copy of the script, so it depends neither on the queue nor on
        // the test's local variable; only the gate and the flags are common to both.
        return EventStream<BatchAnalysisEvent>::launch([script](EventChannel<BatchAnalysisEvent>& channel) {
            // The destructor sets the flag, so it is set on a normal end, on a cancellation and on
            // a failure alike, without a line at each exit.
            struct MarkFinished {
                std::atomic<bool>& flag;
                ~MarkFinished() { flag = true; }
            } markFinished{*script.finished};
            // Pushed without looking at cancellation: what stands before the gate is streamed in
            // full.
            for (const auto& event : script.before)
                channel.push(event);
            if (script.gate && !script.gate->pass(channel, script.honourCancellation)) {
                *script.sawCancellation = true;
                throw AnalysisCancelled();
            }
            for (const auto& event : script.after) {
                // Checked before each event, so a cancelled worker stops between two events even
                // when the script has no gate.
                if (script.honourCancellation && channel.isCancelled()) {
                    *script.sawCancellation = true;
                    throw AnalysisCancelled();
                }
                channel.push(event);
            }
            if (script.failure)
                throw *script.failure;
        });
    }

    // Mutable, like the list below, because analyzeLibrary is const in the interface but has to
    // use up a script and note the request.
    mutable std::deque<Script> scripts;
    mutable std::vector<Paths> requests;
};

// Builds the item of a successfully analysed file with fixed measurements; tests vary only the
// path, the verdict, the confidence and the codec.
BatchAnalysisItem analyzedItem(const fs::path& path, Verdict verdict,
                               Confidence confidence = Confidence::high, std::string codec = "FLAC") {
    AudioFileInfo info;
    info.path = path;
    info.codecName = codec;
    // This value and the sample rate below are chosen to tell cutting off from rounding: a row
    // must show 320 kbps and 44100 Hz, where rounding would give 321 and 44101.
    info.bitrate = 320999;
    info.sampleRate = 44100.9;
    info.channelCount = 2;
    QualityReport report(verdict, confidence, 16500, 30, std::nullopt, 16, std::nullopt, codec, 44100);
    report.spectralHoleRatio = 0.25;
    return {path, BatchAnalysisItem::Analyzed{info, report}};
}

BatchAnalysisItem losslessItem(const fs::path& path) {
    return analyzedItem(path, Verdict::lossless());
}

// Holds an error in place of the analysis, so there is neither file information nor a quality
// report to read from it.
BatchAnalysisItem failedItem(const fs::path& path) {
    return {path, TonaroError::decodingFailed("datos corruptos")};
}

// An analysed file without a quality report: the codec and sample rate are known, but there is no
// verdict. The bitrate is left unset, and its row is expected to show 0 kbps.
BatchAnalysisItem silentItem(const fs::path& path) {
    AudioFileInfo info;
    info.path = path;
    info.codecName = "PCM";
    info.sampleRate = 48000;
    return {path, BatchAnalysisItem::Analyzed{info, std::nullopt}};
}

// Passing the number reached so far as first continues the series: 30 items and then 70 from 30 on
// give track0 to track99 without a repeat. The total is not announced here; a script adds
// BatchDiscovered itself.
Events numberedItems(int count, const fs::path& folder = "/Music", int first = 0) {
    Events events;
    for (int index = first; index < first + count; ++index)
        events.push_back(losslessItem(folder / ("track" + std::to_string(index) + ".flac")));
    return events;
}

QStringList names(const std::vector<LibraryRow>& rows) {
    QStringList list;
    for (const LibraryRow& row : rows)
        list << row.fileName;
    return list;
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with known content.
QByteArray readAll(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A mix of every kind of row, arriving in an order unlike the default sort.
Events mixedRun() {
    // d-upsampled arrives before c-upsampled although its name sorts later. A list with d first
    // therefore proves that ties keep the arrival order. The announced 7 equals the number of
    // items, so progress ends at 1.
    return {BatchDiscovered{7},
            failedItem("/Music/e-failed.mp3"),
            analyzedItem("/Music/d-upsampled.flac", Verdict::upsampled(44100)),
            analyzedItem("/Music/g-honest.mp3", Verdict::lossy(LossyEstimate::veryHigh, true),
                         Confidence::high, "MP3"),
            analyzedItem("/Music/c-upsampled.flac", Verdict::upsampled(48000)),
            silentItem("/Music/f-silent.wav"),
            analyzedItem("/Music/b-fake.flac", Verdict::fakeLossless(LossyEstimate::good)),
            losslessItem("/Music/a-lossless.flac")};
}

} // namespace

// Drives one view model per test through its public interface. Expected values are mostly Spanish
// texts as the user reads them, so a change of wording has to be made here too.
class LibraryViewModelTests : public QObject {
    Q_OBJECT

  private:
    // The test keeps its own handles to the fakes that it passes to the model, to queue scripts
    // and choices beforehand and to read requests and log lines afterwards.
    std::shared_ptr<FakeLibraryAnalyzer> analyzer;
    std::shared_ptr<FakeFilePicker> picker;
    std::shared_ptr<CapturingLogSink> sink;
    std::unique_ptr<LibraryViewModel> model;

    // Runs a script to its end.
    void runToEnd(Script script, const Paths& roots = {"/Music"}) {
        // Queued first, because analyze asks for the stream at once and would otherwise be given
        // the empty default script.
        analyzer->scripts.push_back(std::move(script));
        model->analyze(roots);
        // Keeps the event loop turning while it waits. The worker's events reach the model through
        // that loop, so a plain sleep would never see the run finish.
        QTRY_COMPARE(model->phase(), Phase::finished);
    }

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    // Runs before each test, so scripts, picker choices, log lines and sort settings never carry
    // over from one test to the next.
    void init() {
        analyzer = std::make_shared<FakeLibraryAnalyzer>();
        picker = std::make_shared<FakeFilePicker>();
        sink = std::make_shared<CapturingLogSink>();
        model = std::make_unique<LibraryViewModel>(analyzer, picker, nullptr, sink);
    }
    // Destroying the model also stops a worker still waiting at its gate, so no thread is left
    // running into the next test.
    void cleanup() { model.reset(); }

    // The state before any run. Other tests rely on it, for instance on all rows being shown in
    // the default order.
    void startsIdleAndEmpty() {
        QCOMPARE(model->phase(), Phase::idle);
        QVERIFY(model->rows().empty());
        QCOMPARE(model->progress(), 0.0);
        QCOMPARE(model->filter(), Filter::all());
        QCOMPARE(model->sortOrder(), LibraryViewModel::defaultSortOrder());
        QVERIFY(!model->notice());
    }

    // However the items trickle in, the table grows in blocks of 24 and the rest comes at the end.
    void rowsArriveInBlocks_data() {
        QTest::addColumn<bool>("pauseMidway");
        QTest::newRow("all at once") << false;
        QTest::newRow("paused after 30 files") << true;
    }
    void rowsArriveInBlocks() {
        QFETCH(bool, pauseMidway);
        Script script;
        // Thirty items go before the gate and twenty after it. Thirty is more than one block but
        // less than two, so the pause falls while a block is half full.
        const Events items = numberedItems(50);
        script.before = {BatchDiscovered{50}};
        script.before.insert(script.before.end(), items.begin(), items.begin() + 30);
        script.after.assign(items.begin() + 30, items.end());
        if (pauseMidway)
            script.gate = std::make_shared<Gate>();
        analyzer->scripts.push_back(script);

        model->analyze({"/Music"});
        // Checked without waiting: the phase changes inside analyze itself, before any event has
        // been delivered.
        QCOMPARE(model->phase(), Phase::scanning);
        QList<int> counts;
        QList<double> progress;
        QStringList labels;
        // Connected after analyze, so that only the growth is recorded and not the emptying at the
        // start. Progress and label are read inside the handler and must already match the new row
        // count.
        connect(model.get(), &LibraryViewModel::rowsChanged, this, [&] {
            counts << model->rowCount();
            progress << model->progress();
            labels << model->progressLabel();
        });
        if (pauseMidway) {
            // Thirty files have been streamed but only 24 are shown; the other six are held back
            // until the block fills up or the run ends.
            QTRY_COMPARE(model->rowCount(), 24);
            QCOMPARE(model->totalCount(), 50);
            QCOMPARE(model->phase(), Phase::scanning);
            script.gate->open();
        }
        QTRY_COMPARE(model->phase(), Phase::finished);
        // 50 is two blocks of 24 and a rest of 2. The values below follow from it: 24/50 is 0.48,
        // 48/50 is 0.96, and the rest brings it to 1. The pause must not change the blocks.
        QCOMPARE(counts, (QList<int>{24, 48, 50}));
        QCOMPARE(progress, (QList<double>{0.48, 0.96, 1.0}));
        QCOMPARE(labels, (QStringList{"48 %", "96 %", "100 %"}));
        QVERIFY2(model->noticeText().startsWith("50 archivos analizados en "),
                 qPrintable(model->noticeText()));
    }

    // During a run the table grows by insertions; only the start of the run resets it.
    void tableGrowsByInsertionsDuringARun() {
        Script script;
        script.before = {BatchDiscovered{50}};
        const Events items = numberedItems(50);
        script.before.insert(script.before.end(), items.begin(), items.end());
        analyzer->scripts.push_back(script);
        QAbstractItemModelTester tester(model->table(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies exist before analyze, because the single reset happens inside that call, as
        // the check right after it shows.
        QSignalSpy resets(model->table(), &QAbstractItemModel::modelReset);
        QSignalSpy insertions(model->table(), &QAbstractItemModel::rowsInserted);
        model->analyze({"/Music"});
        QCOMPARE(resets.count(), 1);
        QTRY_COMPARE(model->phase(), Phase::finished);
        QCOMPARE(resets.count(), 1);
        // One insertion for each row, even though the rows arrive in blocks of 24.
        QCOMPARE(insertions.count(), 50);
        QCOMPARE(model->table()->rowCount(), 50);
        // All items are lossless and therefore tie in the default order, so the visible order has
        // to equal the order of arrival.
        QCOMPARE(names(model->visibleRows()), names(model->rows()));
    }

    void headerTitleNamesTheRoots_data() {
        QTest::addColumn<Paths>("roots");
        QTest::addColumn<QString>("title");
        QTest::newRow("one folder") << Paths{"/Music/Jazz"} << "Jazz";
        // The standard library gives an empty file name for a path that ends in a slash, so taking
        // filename() alone would leave the title blank.
        QTest::newRow("one folder with a trailing slash") << Paths{"/Music/Jazz/"} << "Jazz";
        QTest::newRow("one file") << Paths{"/Music/a.flac"} << "a.flac";
        QTest::newRow("two dropped folders") << Paths{"/Music/A", "/Music/B"} << "2 ubicaciones";
        QTest::newRow("three locations") << Paths{"/A", "/B", "/c.flac"} << "3 ubicaciones";
    }
    void headerTitleNamesTheRoots() {
        QFETCH(Paths, roots);
        QFETCH(QString, title);
        // Before the first run there are no roots to name, so the title is the general one.
        QCOMPARE(model->title(), QString("Biblioteca"));
        QSignalSpy changes(model.get(), &LibraryViewModel::rootsChanged);
        runToEnd(Script{}, roots);
        QCOMPARE(model->title(), title);
        // A run announces its roots once, when it starts; its end does not announce them again.
        QCOMPARE(changes.count(), 1);
    }

    // Counted while scanning, a plain count afterwards; the error part only once a row failed.
    void subtitleCountsTheRun() {
        Script script;
        script.before = {BatchDiscovered{348}, losslessItem("/Music/a.flac"),
                         analyzedItem("/Music/b.flac", Verdict::upsampled(44100))};
        // The list holds the total and two files at this point. Growing it to 25 entries makes 24
        // files, exactly one full block, so all of them are shown while the gate is closed.
        script.before.resize(25, losslessItem("/Music/c.flac"));
        script.gate = std::make_shared<Gate>();
        // The twenty-fifth file fails, and it arrives only after the gate opens; until then the
        // subtitle has no error part.
        script.after = {failedItem("/Music/d.flac")};
        analyzer->scripts.push_back(script);
        model->analyze({"/Music"});
        QCOMPARE(model->subtitle(), QString("0 de 0 analizados · 0 sospechosos"));
        QTRY_COMPARE(model->rowCount(), 24);
        // The second number is the announced total of 348, not the number of files streamed so
        // far. The one suspicious file is b.flac.
        QCOMPARE(model->subtitle(), QString("24 de 348 analizados · 1 sospechosos"));
        QSignalSpy changes(model.get(), &LibraryViewModel::subtitleChanged);
        script.gate->open();
        QTRY_COMPARE(model->phase(), Phase::finished);
        QVERIFY(changes.count() >= 1);
        // After the run only the rows that really arrived count, so it says 25 although 348 had
        // been announced.
        QCOMPARE(model->subtitle(), QString("25 archivos · 1 sospechosos · 1 con error"));
        QVERIFY(model->canExport());
    }

    void folderPanelStartsARunOverTheChoice() {
        // The picker has no choice yet, which stands for a closed dialog: nothing is requested and
        // the model stays idle.
        model->presentFolderPanel();
        QVERIFY(analyzer->requests.empty());
        QCOMPARE(model->phase(), Phase::idle);
        QVERIFY(!model->hasStarted());

        picker->folderChoice = {"/Music/A", "/Music/b.flac"};
        analyzer->scripts.push_back(Script{});
        model->presentFolderPanel();
        // The choice goes to the analyzer unchanged, folders and single files together in one
        // request.
        QCOMPARE(analyzer->requests, std::vector<Paths>{picker->folderChoice});
        QVERIFY(model->hasStarted());
        QTRY_COMPARE(model->phase(), Phase::finished);
        // The run has finished but brought no rows, so there is nothing to export.
        QVERIFY(!model->canExport());
    }

    void emptyListChangesNothing() {
        Script script;
        script.before = {BatchDiscovered{3}};
        script.gate = std::make_shared<Gate>();
        analyzer->scripts.push_back(script);
        model->analyze({"/Music"});
        // Waits until the first event has arrived, so the run is visibly in progress when the
        // empty list comes.
        QTRY_COMPARE(model->totalCount(), 3);

        QSignalSpy phaseSpy(model.get(), &LibraryViewModel::phaseChanged);
        // Must return before touching anything. A new request, a phase change or new roots would
        // mean that the running analysis had been replaced by nothing.
        model->analyze({});
        QCOMPARE(analyzer->requests.size(), size_t(1));
        QCOMPARE(model->phase(), Phase::scanning);
        QCOMPARE(model->roots(), Paths{"/Music"});
        QCOMPARE(phaseSpy.count(), 0);
        // The run in progress is still the one that can be stopped.
        model->cancel();
        // The worker looks at the cancellation only every 2 ms while it waits at the gate, so the
        // flag needs a moment.
        QTRY_VERIFY(script.sawCancellation->load());
    }

    void cancelKeepsRowsAndReportsThem() {
        Script script;
        script.before = {BatchDiscovered{100}};
        const Events first = numberedItems(30);
        script.before.insert(script.before.end(), first.begin(), first.end());
        script.gate = std::make_shared<Gate>();
        script.after = numberedItems(70, "/Music", 30);
        analyzer->scripts.push_back(script);

        model->analyze({"/Music"});
        // At this point 24 of the 30 streamed files are in the table and six are waiting for their
        // block to fill.
        QTRY_COMPARE(model->rowCount(), 24);
        model->cancel();
        QCOMPARE(model->phase(), Phase::finished);
        // Cancelling takes in the six waiting files before it ends the run: 24 + 6 = 30. All of it
        // happens inside cancel, as the checks do not wait.
        QCOMPARE(model->rowCount(), 30);
        // The announced total stays at 100, so it still tells how much was left undone.
        QCOMPARE(model->totalCount(), 100);
        QVERIFY2(model->noticeText().startsWith("30 archivos analizados en "),
                 qPrintable(model->noticeText()));
        QTRY_VERIFY(script.finished->load());
        QVERIFY(script.sawCancellation->load());
        // Delivers whatever the worker posted while it was ending; none of that may add a row
        // after the stop. The 70 later items stay behind the gate, which is never opened.
        QCoreApplication::processEvents();
        QCOMPARE(model->rowCount(), 30);
        // Stopping twice is harmless.
        model->cancel();
        QCOMPARE(model->rowCount(), 30);
    }

    // The first run's worker ignores the stop until its gate opens, then delivers 30 files and ends: none of
    // it may reach the second run's state.
    void supersededRunTouchesNothing() {
        Script first;
        first.before = {BatchDiscovered{40}};
        const Events early = numberedItems(10, "/Old");
        // Ten items are fewer than a block, so they stay unshown and would turn up later if the
        // old run's pending rows were not dropped.
        first.before.insert(first.before.end(), early.begin(), early.end());
        first.gate = std::make_shared<Gate>();
        // Makes the old worker outlive its cancellation. It leaves only through the open gate, so
        // the test has to open it for the worker to end.
        first.honourCancellation = false;
        first.after = numberedItems(30, "/Old", 10);
        Script second;
        second.before = {BatchDiscovered{3}};
        second.gate = std::make_shared<Gate>();
        analyzer->scripts.push_back(first);
        analyzer->scripts.push_back(second);

        model->analyze({"/Old"});
        // The announced totals tell the runs apart: 40 belongs to the first and 3 to the second,
        // so each wait shows whose event has arrived.
        QTRY_COMPARE(model->totalCount(), 40);
        model->analyze({"/New"});
        QTRY_COMPARE(model->totalCount(), 3);
        // Attached once the second run is under way, so any signal counted from here on can only
        // come from the first run's late events.
        QSignalSpy rowsSpy(model.get(), &LibraryViewModel::rowsChanged);
        QSignalSpy noticeSpy(model.get(), &LibraryViewModel::noticeChanged);
        QSignalSpy phaseSpy(model.get(), &LibraryViewModel::phaseChanged);

        first.gate->open();
        QTRY_VERIFY(first.finished->load());
        // Give every call the finished worker posted time to be delivered.
        QTest::qWait(50);
        // One more round for calls that are still queued. Without delivering them the zero counts
        // below would prove nothing.
        QCoreApplication::processEvents();

        QCOMPARE(rowsSpy.count(), 0);
        QCOMPARE(noticeSpy.count(), 0);
        QCOMPARE(phaseSpy.count(), 0);
        QVERIFY(model->rows().empty());
        QCOMPARE(model->phase(), Phase::scanning);
        QVERIFY(!model->notice());
        QCOMPARE(model->totalCount(), 3);
        QCOMPARE(model->roots(), Paths{"/New"});

        model->cancel();
        QCOMPARE(model->phase(), Phase::finished);
        // No file of the second run arrived, and the ten old ones must not be counted either.
        QVERIFY2(model->noticeText().startsWith("0 archivos analizados en "),
                 qPrintable(model->noticeText()));
        QTRY_VERIFY(second.sawCancellation->load());
    }

    void newRunResetsFilterButKeepsSearchAndSort() {
        runToEnd(Script{mixedRun()});
        const LibraryViewModel::SortOrder order{{Field::fileName, false}};
        // All three settings differ from their defaults, so the checks below can tell a kept value
        // from a reset one.
        model->setFilter(Filter::suspicious());
        model->setSearchText("flac");
        model->setSortOrder(order);

        Script next;
        next.before = {BatchDiscovered{1}};
        // Holds the new run open, so that the state at its start can be checked before a finish
        // could add a notice.
        next.gate = std::make_shared<Gate>();
        analyzer->scripts.push_back(next);
        model->analyze({"/Other"});
        QCOMPARE(model->filter(), Filter::all());
        QCOMPARE(model->searchText(), QString("flac"));
        QCOMPARE(model->sortOrder(), order);
        QVERIFY(model->rows().empty());
        QVERIFY(!model->notice());
        // The event that announces 1 may already have been pushed, but no event loop has run since
        // analyze, so the total must still be the cleared one.
        QCOMPARE(model->totalCount(), 0);
        model->cancel();
    }

    void streamFailureIsLoggedAndEndsTheRun() {
        Script script;
        // No total is announced, and five items do not fill a block. They still have to appear, so
        // a failure takes in the waiting rows just as a normal end does.
        script.before = numberedItems(5);
        script.failure = TonaroError::analysisFailed("sin memoria");
        // A failing stream ends in the finished phase like any other; there is no separate failure
        // phase to wait for.
        runToEnd(script);
        QCOMPARE(model->rowCount(), 5);
        QVERIFY2(model->noticeText().startsWith("5 archivos analizados en "),
                 qPrintable(model->noticeText()));
        // The failure as one error line, then the run's end as the notice tells it.
        std::lock_guard lock(sink->mutex);
        // Exactly two lines: the cause goes only to the log, while the user's notice speaks of the
        // files that were analysed.
        QCOMPARE(sink->lines.size(), size_t(2));
        QCOMPARE(sink->lines[0].level, LogLevel::error);
        QCOMPARE(sink->lines[0].category, std::string("Library"));
        QCOMPARE(sink->lines[0].message,
                 "Falló el análisis por lotes: " + TonaroError::analysisFailed("sin memoria").message());
        QCOMPARE(sink->lines[1].level, LogLevel::info);
        QCOMPARE(sink->lines[1].message, "Biblioteca: " + model->noticeText().toStdString());
    }

    void closingDuringARunStopsTheWork() {
        Script script;
        script.before = numberedItems(3);
        script.gate = std::make_shared<Gate>();
        analyzer->scripts.push_back(script);
        model->analyze({"/Music"});
        // Destroys the model in the middle of a run, with the worker waiting at its gate.
        model.reset();
        // Checked without waiting: the destructor must return only after the worker has ended,
        // because the worker could otherwise go on and post to an object that no longer exists.
        QVERIFY(script.finished->load());
        QVERIFY(script.sawCancellation->load());
        QCoreApplication::processEvents(); // calls posted to the destroyed model are dropped
    }

    // A row's folder is its directory relative to the longest root that contains the file. The
    // entries cover nested roots, their order and the case where no root helps.
    void folderRelativeToLongestRoot_data() {
        QTest::addColumn<Paths>("roots");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::newRow("sub-folder of the root") << Paths{"/Music"} << "/Music/Rock/1999/a.flac"
                                                << "Rock/1999";
        QTest::newRow("directly in the root") << Paths{"/Music"} << "/Music/a.flac"
                                              << "";
        QTest::newRow("nested roots, deeper wins")
            << Paths{"/Music", "/Music/Rock"} << "/Music/Rock/1999/a.flac"
            << "1999";
        // The same roots the other way round: the length decides, not the position in the list.
        QTest::newRow("nested roots in the other order")
            << Paths{"/Music/Rock", "/Music"} << "/Music/Rock/1999/a.flac"
            << "1999";
        // "/Music/A" is also the beginning of "/Music/AB/Live" as text. If it won, the folder
        // would be a leftover such as "B/Live".
        QTest::newRow("text prefixes, longer wins")
            << Paths{"/Music/A", "/Music/AB"} << "/Music/AB/Live/a.flac"
            << "Live";
        QTest::newRow("root with a trailing separator") << Paths{"/Music/"} << "/Music/Pop/a.flac"
                                                        << "Pop";
        // Without a matching root the full directory is shown, so the user can still tell where
        // the file lies.
        QTest::newRow("no root matches") << Paths{"/Other"} << "/Music/Pop/a.flac"
                                         << "/Music/Pop";
        // The root is the file itself, so no directory can be expressed relative to it, and the
        // full one is shown here too.
        QTest::newRow("a file root") << Paths{"/Music/Pop/a.flac"} << "/Music/Pop/a.flac"
                                     << "/Music/Pop";
    }
    void folderRelativeToLongestRoot() {
        QFETCH(Paths, roots);
        QFETCH(QString, file);
        QFETCH(QString, folder);
        const LibraryRow row(losslessItem(file.toStdString()), roots);
        QCOMPARE(row.folder, folder);
        QCOMPARE(row.fileName, QString("a.flac"));
    }

    void rowFromItem_data() {
        QTest::addColumn<BatchAnalysisItem>("item");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<qint64>("bitrateKbps");
        QTest::addColumn<qint64>("sampleRate");
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<OptionalCategory>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<bool>("suspicious");
        QTest::addColumn<bool>("failed");
        // 320999 bit/s gives 320 kbps and 44100.9 Hz gives 44100, both cut off. The cutoff of
        // 16500 comes from the quality report, not from the file information.
        QTest::newRow("analysed") << analyzedItem("/Music/a.flac", Verdict::fakeLossless(LossyEstimate::high))
                                  << "FLAC" << qint64(320) << qint64(44100) << 16500.0
                                  << OptionalCategory(Category::fakeLossless)
                                  << "FLAC falso: viene de 224–256 kbps" << Tone::Negative << true << false;
        // A failed row takes its title from the error's message. It is negative in tone but not
        // suspicious: nothing was found out about the file.
        QTest::newRow("failed") << failedItem("/Music/a.flac") << "—" << qint64(0) << qint64(0) << 0.0
                                << OptionalCategory()
                                << QString::fromStdString(
                                       TonaroError::decodingFailed("datos corruptos").message())
                                << Tone::Negative << false << true;
        // A silent file keeps its codec and sample rate, but without a report it has no category
        // and a cutoff of 0. It does not count as failed.
        QTest::newRow("silent") << silentItem("/Music/a.flac") << "PCM" << qint64(0) << qint64(48000) << 0.0
                                << OptionalCategory() << "Sin veredicto (silencio)" << Tone::Neutral << false
                                << false;
    }
    void rowFromItem() {
        QFETCH(BatchAnalysisItem, item);
        QFETCH(QString, codec);
        QFETCH(qint64, bitrateKbps);
        QFETCH(qint64, sampleRate);
        QFETCH(double, cutoff);
        QFETCH(OptionalCategory, category);
        QFETCH(QString, title);
        QFETCH(Tone, tone);
        QFETCH(bool, suspicious);
        QFETCH(bool, failed);
        const LibraryRow row(item, {"/Music"});
        QCOMPARE(row.id, fs::path("/Music/a.flac"));
        QCOMPARE(row.codec, codec);
        QCOMPARE(row.bitrateKbps, bitrateKbps);
        QCOMPARE(row.sampleRate, sampleRate);
        QCOMPARE(row.cutoffHertz, cutoff);
        // The ratio comes from the quality report, which failed and silent items lack; they fall
        // back to 0.
        QCOMPARE(row.holeRatio, item.quality() ? 0.25 : 0.0);
        QCOMPARE(row.category, category);
        QCOMPARE(row.verdictTitle, title);
        QCOMPARE(row.tone, tone);
        QCOMPARE(row.isSuspicious, suspicious);
        QCOMPARE(row.errorMessage.has_value(), failed);
        if (failed)
            QCOMPARE(*row.errorMessage, title);
        // A row without a category gets 99 as its order, which puts it behind the rows that have
        // one in an ascending sort.
        QCOMPARE(row.categoryOrder(), category ? QualityVerdictPresenter::order(*category) : 99);
    }

    void countersFollowTheRows() {
        runToEnd(Script{mixedRun()});
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(model->progress(), 1.0);
        QCOMPARE(model->failedCount(), 1);
        // Two upsampled files and one fake lossless file; the honest MP3, the silent file and the
        // failed one are not counted.
        QCOMPARE(model->suspiciousCount(), 3);
        // The counts add up to 5 of the 7 rows, because the failed and the silent file have no
        // category. Categories without a row are left out, and the order is that of the verdicts,
        // not of arrival.
        const std::vector<std::pair<Category, int>> expected{{Category::lossless, 1},
                                                             {Category::fakeLossless, 1},
                                                             {Category::upsampled, 2},
                                                             {Category::lossyHonest, 1}};
        QCOMPARE(model->categoryCounts(), expected);
        const QVariantList list = model->categoryCountList();
        QCOMPARE(list.size(), 4);
        // Index 2 follows from the order above: lossless, fake lossless, upsampled.
        const QVariantMap upsampled = list[2].toMap();
        QCOMPARE(upsampled["category"].toString(), QString("upsampled"));
        QCOMPARE(upsampled["title"].toString(), QString("Hi-res falso"));
        QCOMPARE(upsampled["tone"].toInt(), static_cast<int>(Tone::Warning));
        QCOMPARE(upsampled["count"].toInt(), 2);
    }

    void filters_data() {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("visible");
        // a, b, d, c and g come by category. The failed and the silent row have none and tie at
        // the end, where the failed one stays first because it arrived first.
        QTest::newRow("all, default order: by category, arrival order within, no category last")
            << Filter::all()
            << QStringList{"a-lossless.flac", "b-fake.flac",  "d-upsampled.flac", "c-upsampled.flac",
                           "g-honest.mp3",    "e-failed.mp3", "f-silent.wav"};
        QTest::newRow("suspicious") << Filter::suspicious()
                                    << QStringList{"b-fake.flac", "d-upsampled.flac", "c-upsampled.flac"};
        QTest::newRow("one category hides failed and silent rows")
            << Filter::ofCategory(Category::upsampled) << QStringList{"d-upsampled.flac", "c-upsampled.flac"};
        // A filter that matches nothing gives an empty table; it does not fall back to showing
        // everything.
        QTest::newRow("a category nobody has") << Filter::ofCategory(Category::inconclusive) << QStringList{};
    }
    void filters() {
        QFETCH(Filter, filter);
        QFETCH(QStringList, visible);
        runToEnd(Script{mixedRun()});
        // Attached after the run, so that only the filter change can trigger it.
        QSignalSpy visibleSpy(model.get(), &LibraryViewModel::visibleRowsChanged);
        model->setFilter(filter);
        QCOMPARE(names(model->visibleRows()), visible);
        QCOMPARE(model->visibleRowCount(), visible.size());
        // A fresh run shows all rows already, so setting that filter again must announce nothing,
        // while any other filter must announce a change.
        QCOMPARE(visibleSpy.isEmpty(), filter == Filter::all());
        // The screens set the filter by key.
        model->setFilterKey("all");
        // The detour through "all" makes the model leave the filter first. Otherwise the call
        // would set what is already set, and a key that is not understood would go unnoticed.
        model->setFilterKey(filter.key());
        QCOMPARE(model->filter(), filter);
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("visible");
        // In order of arrival, which is also the shown order, as all five are lossless. The last
        // name spells its accent as a separate combining character after a plain "e".
        const QStringList everything{"Beyoncé - Halo.flac", "Back in Black.flac", "Track 10.flac",
                                     "Track 2.flac", QString::fromUtf8("Be\u0301la.flac")};
        QTest::newRow("empty") << "" << everything;
        QTest::newRow("only blanks") << " \t " << everything;
        QTest::newRow("diacritics ignored") << "beyonce" << QStringList{"Beyoncé - Halo.flac"};
        QTest::newRow("case ignored, blanks trimmed") << "  HALO\t" << QStringList{"Beyoncé - Halo.flac"};
        // Only blanks and tabs are trimmed. The line break stays part of the query, and no name
        // contains one.
        QTest::newRow("line break is not trimmed") << "\nhalo" << QStringList{};
        QTest::newRow("punctuation counts: ac/dc") << "ac/dc" << QStringList{"Back in Black.flac"};
        QTest::newRow("punctuation counts: acdc") << "acdc" << QStringList{};
        // The name holds five letters' worth of text in six code points before the dot's extension
        // rules apply, so it matches only if the combining accent is dropped.
        QTest::newRow("decomposed name, plain query")
            << "bela" << QStringList{QString::fromUtf8("Be\u0301la.flac")};
        // Here the query has the accented letter as typed and the name has it in two parts; both
        // have to be reduced to the same plain letters.
        QTest::newRow("decomposed name, accented query")
            << "béla" << QStringList{QString::fromUtf8("Be\u0301la.flac")};
        QTest::newRow("folder matches") << "misc" << QStringList{"Track 10.flac", "Track 2.flac"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, visible);
        const Paths roots{"/Music"};
        Script script;
        // The folder of the second file consists of two nested directories, which relative to the
        // root read "AC/DC". That is the text the query "ac/dc" finds.
        script.before = {losslessItem("/Music/Pop/Beyoncé - Halo.flac"),
                         losslessItem("/Music/AC/DC/Back in Black.flac"),
                         losslessItem("/Music/Misc/Track 10.flac"), losslessItem("/Music/Misc/Track 2.flac"),
                         losslessItem("/Music/Classical/Be\u0301la.flac")};
        runToEnd(script, roots);
        model->setSearchText(query);
        QCOMPARE(names(model->visibleRows()), visible);
    }

    void sorting_data() {
        QTest::addColumn<LibraryViewModel::SortOrder>("order");
        QTest::addColumn<QStringList>("visible");
        // Numbers inside names compare by value, so 2 comes before 10, where a comparison as text
        // would put "Track 10" before "track 2".
        QTest::newRow("file name, natural and case-insensitive")
            << LibraryViewModel::SortOrder{{Field::fileName, true}}
            << QStringList{"Track 1.mp3", "track 2.flac", "Track 10.flac", "Zeta.flac"};
        QTest::newRow("file name, descending")
            << LibraryViewModel::SortOrder{{Field::fileName, false}}
            << QStringList{"Zeta.flac", "Track 10.flac", "track 2.flac", "Track 1.mp3"};
        // FLAC comes before MP3, which puts Track 1.mp3 last; the second key then orders the three
        // FLAC files among themselves.
        QTest::newRow("codec, then file name descending")
            << LibraryViewModel::SortOrder{{Field::codec, true}, {Field::fileName, false}}
            << QStringList{"Zeta.flac", "Track 10.flac", "track 2.flac", "Track 1.mp3"};
        // Descending puts true before false. The first three files are suspicious and keep the
        // order in which they arrived; only the lossless one follows them.
        QTest::newRow("suspicious first, ties keep arrival order")
            << LibraryViewModel::SortOrder{{Field::isSuspicious, false}}
            << QStringList{"Track 1.mp3", "Track 10.flac", "Zeta.flac", "track 2.flac"};
    }
    void sorting() {
        QFETCH(LibraryViewModel::SortOrder, order);
        QFETCH(QStringList, visible);
        Script script;
        // The false in this verdict makes the MP3 a suspicious one, unlike the honest MP3 of
        // mixedRun, which passes true.
        script.before = {analyzedItem("/Music/Track 1.mp3", Verdict::lossy(LossyEstimate::low, false),
                                      Confidence::high, "MP3"),
                         analyzedItem("/Music/Track 10.flac", Verdict::upsampled(44100)),
                         analyzedItem("/Music/Zeta.flac", Verdict::upsampled(44100)),
                         losslessItem("/Music/track 2.flac")};
        runToEnd(script);
        model->setSortOrder(order);
        QCOMPARE(names(model->visibleRows()), visible);
    }

    void exportCancelledDoesNothing() {
        runToEnd(Script{mixedRun()}, {"/Music/Jazz", "/Music/Rock"});
        // The finished run leaves a notice of its own. It is removed so that the last check can
        // only concern the export.
        model->dismissNotice();
        // No destination stands for a cancelled save dialog.
        picker->reportDestination.reset();
        model->exportReport();
        // The dialog is still opened, and the suggested name comes from the first of the two
        // roots.
        QCOMPARE(picker->suggestedNames, QStringList{"Jazz - Tonaro.csv"});
        QVERIFY(!model->notice());
    }

    void exportInsideAnalysedFolderIsRefused() {
        testing::TemporaryDirectory scratch;
        // "Sub" has to exist on disk, because the destination below passes through it and back out
        // again.
        fs::create_directories(scratch / "Music" / "Sub");
        runToEnd(Script{mixedRun()}, {scratch / "Music"});
        // The path resolves to Music/r.csv, inside the analysed folder. A check that only looked
        // at the file's direct parent as written would see "Sub/.." and miss it.
        picker->reportDestination = scratch / "Music" / "Sub" / ".." / "r.csv";
        model->exportReport();
        QCOMPARE(model->noticeText(),
                 QString("Por seguridad, el reporte no se guarda dentro de la carpeta analizada."));
        // The refusal must come before anything is written, so no file may be left behind.
        QVERIFY(!fs::exists(scratch / "Music" / "r.csv"));
    }

    void exportWritesTheVisibleRows() {
        testing::TemporaryDirectory scratch;
        fs::create_directories(scratch / "Music");
        runToEnd(Script{mixedRun()}, {scratch / "Music"});
        // The report holds what the table shows, so the filter is set before the export.
        model->setFilter(Filter::suspicious());
        // Next to the analysed folder and not inside it, so the refusal tested above does not
        // apply.
        picker->reportDestination = scratch / "r.csv";
        model->exportReport();
        QCOMPARE(model->noticeText(), QString("Reporte guardado en r.csv"));
        const QByteArray written = readAll(scratch / "r.csv");
        // The file must equal the generated text byte for byte, with nothing converted on the way
        // to the disk.
        QCOMPARE(written, CSVReport::text(model->visibleRows()));
        const QList<QByteArray> lines = written.split('\n');
        QCOMPARE(lines.size(),
                 5); // header, three suspicious rows, and the empty rest after the last line feed
        QVERIFY(lines[1].contains("\"b-fake.flac\""));
        QVERIFY(lines[2].contains("\"d-upsampled.flac\""));
        QVERIFY(lines[3].contains("\"c-upsampled.flac\""));
    }

    // Saving the same report twice shows the same text twice: two notices, each announced.
    void repeatedNoticeIsAnnouncedAgain() {
        testing::TemporaryDirectory scratch;
        runToEnd(Script{mixedRun()}, {"/Music"});
        picker->reportDestination = scratch / "r.csv";
        model->exportReport();
        // The text will be the same the second time, so only this number can tell a view that a
        // new notice has come.
        const qint64 first = model->noticeSerial();
        QSignalSpy spy(model.get(), &LibraryViewModel::noticeChanged);
        model->exportReport();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(model->noticeText(), QString("Reporte guardado en r.csv"));
        QVERIFY(model->noticeSerial() != first);
    }

    void exportFailureKeepsTheExistingFile() {
        testing::TemporaryDirectory scratch;
        const fs::path folder = scratch / "locked";
        fs::create_directories(folder);
        // The stream is a temporary that is closed at the end of this statement, so the content is
        // on disk before the export starts.
        std::ofstream(folder / "r.csv") << "previous report\n";
        runToEnd(Script{mixedRun()}, {"/Music"});
        // Without write permission no entry of the folder can be created or replaced, although
        // r.csv itself stays writable. A report written straight over the old file would therefore
        // succeed and fail the last check.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        // A superuser may write in spite of the permissions. This has to be found out while the
        // folder is still locked.
        const bool enforced = ::access(folder.c_str(), W_OK) != 0;
        picker->reportDestination = folder / "r.csv";
        model->exportReport();
        // Restored before any check can leave the function, so that the temporary directory can be
        // removed in every case.
        fs::permissions(folder, fs::perms::owner_all);
        if (!enforced)
            QSKIP("this user writes into read-only folders (superuser)");
        // There must be a notice, and it may be neither the success text nor the refusal for the
        // analysed folder, so it has to report another failure.
        QVERIFY(model->notice());
        QVERIFY(!model->noticeText().startsWith("Reporte guardado"));
        QVERIFY(!model->noticeText().startsWith("Por seguridad"));
        QCOMPARE(readAll(folder / "r.csv"), QByteArray("previous report\n"));
    }

    void dismissNoticeClearsIt() {
        runToEnd(Script{numberedItems(2)});
        QVERIFY(model->notice());
        QSignalSpy spy(model.get(), &LibraryViewModel::noticeChanged);
        model->dismissNotice();
        QVERIFY(!model->notice());
        // Dismissing is announced as well, since a view learns only from this signal that it
        // should hide the notice.
        QCOMPARE(spy.count(), 1);
    }
};

// The event loop that QTRY_COMPARE and processEvents rely on needs an application object, which
// this main provides without any graphical part.
QTEST_GUILESS_MAIN(LibraryViewModelTests)
#include "LibraryViewModelTests.moc"
