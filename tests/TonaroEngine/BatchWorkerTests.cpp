/*
 * Runs whole-library batches through AnalysisEngine and checks two things: each file's item equals
 * what a plain sequential analysis gives, and the worker threads run at a lower priority and are
 * gone after a cancel. Both tests read the batch as an event stream in which BatchDiscovered comes
 * first and the items follow; drain collects the events and how the stream ended. The first test
 * uses real WAV and FLAC files and matches items by path, because several workers may finish in
 * any order. The second uses fake files that never end, whose sample callback runs on the reading
 * thread and notes that thread's details in a ThreadNotes shared with the test under a mutex.
 */
#include "ThreadCount.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "support/AudioFixtures.h"
#include "support/EncodedFixtures.h"
#include "support/FakeDecoding.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace tonaro;
using namespace tonaro::testing;
namespace fs = std::filesystem;

namespace {

using Strategy = AnalysisEngine::SingleFileStrategy;

// How one stream ended: a normal end leaves cancelled false and error empty, and at most one of
// the two is set. Events received before a cancel or an error stay in the list.
struct BatchRun {
    std::vector<BatchAnalysisEvent> events;
    bool cancelled = false;
    std::optional<TonaroError> error;
};

// Takes the stream by value, so a caller holding a named stream must move it in and cannot use it
// afterwards. The stream is then destroyed with the call instead of living on in the test.
BatchRun drain(EventStream<BatchAnalysisEvent> stream) {
    BatchRun run;
    try {
        while (auto event = stream.next())
            run.events.push_back(std::move(*event));
    } catch (const AnalysisCancelled&) {
        // Cancellation travels as its own exception type, so it is told apart from a failed batch.
        run.cancelled = true;
    } catch (const TonaroError& error) {
        run.error = error;
    }
    return run;
}

// The item a batch must report for `file`: the sequential single-file analysis with the batch settings.
BatchAnalysisItem referenceItem(const AnalysisEngine& like, const fs::path& file) {
    // Shares the registry of the engine under test, so both analyses use the same decoders and
    // differ only in how the work is scheduled.
    const AnalysisEngine engine(like.registry(), {.singleFileStrategy = Strategy::sequential});
    try {
        AnalysisResult result = engine.run(file, AnalysisEngine::batchSettings(), {}, {});
        return {file, BatchAnalysisItem::Analyzed{std::move(result.info), std::move(result.quality)}};
    } catch (const TonaroError& error) {
        // A failure becomes an item holding the error, which lets the broken file be compared in
        // the same way as the good ones.
        return {file, error};
    }
}

} // namespace

TEST(BatchWorkerTests, ItemsMatchTheSequentialAnalysisOfEachFile) {
    TemporaryDirectory root;
    // Lengths around the block size, one shorter than a window, mono and six channels, and a broken file.
    const struct {
        const char* name;
        int channels;
        // Multiplied by 44100 Hz this gives the length: 0.02 s is about 882 frames, the case
        // shorter than one window.
        double seconds;
    } files[] = {{"a.wav", 2, 1.3},  {"b.flac", 2, 0.9},  {"c.wav", 1, 0.02},
                 {"d.flac", 6, 0.8}, {"e.wav", 2, 0.371}, {"f.flac", 1, 1.1}};
    for (const auto& f : files) {
        const fs::path path = root / f.name;
        const TestSignal signal = sweepSignal(44100, f.seconds, f.channels);
        if (path.extension() == ".wav") {
            writeWav16(path, signal);
        } else {
            // ffmpeg gets the signal through a temporary WAV inside the scanned folder. It is
            // removed straight away, so the folder holds just the files the counts below expect.
            writeWav16(root / "source.tmp", signal);
            generateWithFFmpeg({"-f", "wav", "-i", (root / "source.tmp").string(), "-c:a", "flac"}, path);
            fs::remove(root / "source.tmp");
        }
    }
    // The name has a .wav extension, so the file is discovered and counted, but its content cannot
    // be analysed and it must come back as a failed item.
    writeBytes(root / "g broken.wav", "RIFF not really");

    for (Strategy perFile : {Strategy::sequential, Strategy::pipelined}) {
        for (int64_t width : {1, 2, 3}) {
            // The trace names the combination, since the same assertions run for six pairs of
            // strategy and width.
            SCOPED_TRACE(::testing::Message()
                         << "width " << width << ", pipelined " << (perFile == Strategy::pipelined));
            const AnalysisEngine engine(AnalysisEngine().registry(),
                                        {.batchWidth = width, .batchFileStrategy = perFile});
            BatchRun run = drain(engine.analyzeLibrary({root.path()}));
            ASSERT_FALSE(run.error);
            ASSERT_FALSE(run.cancelled);
            // One BatchDiscovered plus seven items: the six generated files and the broken one.
            ASSERT_EQ(run.events.size(), 8u);
            ASSERT_TRUE(std::holds_alternative<BatchDiscovered>(run.events[0]));
            EXPECT_EQ(std::get<BatchDiscovered>(run.events[0]).total, 7);
            // Keyed by path because the order of items is not fixed once the width is above 1.
            // emplace ignores a repeated path, so the size check after the loop also shows that no
            // file was reported twice in place of another.
            std::map<fs::path, BatchAnalysisItem> items;
            for (size_t i = 1; i < run.events.size(); ++i) {
                auto& item = std::get<BatchAnalysisItem>(run.events[i]);
                items.emplace(item.path, item);
            }
            ASSERT_EQ(items.size(), 7u);
            for (const auto& [file, item] : items) {
                SCOPED_TRACE(file.filename().string());
                EXPECT_TRUE(item == referenceItem(engine, file));
            }
            // Equality with the reference would also hold if both sides failed alike, so these two
            // lines pin down that the broken file fails and a good one gets a verdict.
            EXPECT_TRUE(items.at(root / "g broken.wav").error());
            EXPECT_TRUE(items.at(root / "a.wav").quality());
        }
    }
}

namespace {

// Files that never end: only cancellation stops their analysis. Each read notes the nice value and the
// scheduling policy of the thread it runs on.
struct ThreadNotes {
    // Guards the three sets, which several worker threads fill while the test thread polls them.
    std::mutex mutex;
    // A set folds equal values together, so a single worker at another nice value would show up as
    // a second element.
    std::set<int> niceValues;
    std::set<int> policies;
    // Kernel thread ids; their number tells how many different threads have read samples.
    std::set<pid_t> threads;
};

// The notes and the log are captured as shared pointers, so they outlive any decoder still held by
// a worker while the test looks at them.
AnalysisEngine endlessEngine(int64_t width, Strategy perFile, std::shared_ptr<ThreadNotes> notes,
                             std::shared_ptr<DecoderLog> log) {
    auto provider =
        fakeProvider(std::set<std::string>{"wav"}, [notes, log](const fs::path& path, int64_t) {
            FakeDecoderScript script;
            script.info = fakeInfo(path, 44100.0, 0);
            // Half the int64 maximum is out of reach for the test, yet leaves room to add block
            // lengths to a frame position without overflow.
            script.availableFrames = std::numeric_limits<int64_t>::max() / 2;
            script.log = log;
            script.sample = [notes](int64_t channel, int64_t frame) {
                // Takes notes once per block, on channel 0 at frames that are multiples of the
                // block size, because system calls and a lock on each sample would slow the
                // decoding badly.
                if (channel == 0 && frame % AnalysisEngine::readBlockFrames == 0) {
                    const pid_t thread = gettid();
                    // On Linux the nice value belongs to the thread, and getpriority accepts a
                    // thread id, so this reads the worker's own value and not that of the whole
                    // process.
                    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
                    std::lock_guard lock(notes->mutex);
                    notes->niceValues.insert(nice);
                    notes->policies.insert(sched_getscheduler(thread));
                    notes->threads.insert(thread);
                }
                return 0.25f;
            };
            return script;
        });
    return AnalysisEngine(registryWith(provider), {.batchWidth = width, .batchFileStrategy = perFile});
}

} // namespace

// Each endless file holds its worker, so with eight files and three workers five files are still
// waiting when the cancel comes. The test therefore covers both running and queued work.
TEST(BatchWorkerTests, WorkersRunBelowTheCallersPriorityAndCancellingLeavesNoneBehind) {
    TemporaryDirectory root;
    for (const char* name : {"f0.wav", "f1.wav", "f2.wav", "f3.wav", "f4.wav", "f5.wav", "f6.wav", "f7.wav"})
        writeBytes(root / name, "x");
    // Read before any batch starts: the expected worker values derive from these, and the last
    // checks compare the caller with them again.
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const int callerPolicy = sched_getscheduler(gettid());

    for (Strategy perFile : {Strategy::sequential, Strategy::pipelined}) {
        SCOPED_TRACE(perFile == Strategy::pipelined ? "pipelined" : "sequential");
        auto notes = std::make_shared<ThreadNotes>();
        auto log = std::make_shared<DecoderLog>();
        const AnalysisEngine engine = endlessEngine(3, perFile, notes, log);
        // The baseline must be taken before the stream exists, since analyzeLibrary may start
        // threads.
        const int threadsBefore = liveThreadCount();
        {
            auto stream = engine.analyzeLibrary({root.path()});
            ASSERT_TRUE(std::holds_alternative<BatchDiscovered>(*stream.next()));
            // Wait until all three workers are decoding (bounded: the files are endless).
            for (int i = 0; i < 20000; ++i) {
                {
                    std::lock_guard lock(notes->mutex);
                    if (notes->threads.size() >= 3)
                        break;
                }
                // At most 20000 waits of one millisecond, so about 20 seconds at the least before
                // the loop gives up and the expectations below fail instead of the test hanging.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(log->alive.load(), 3);
            stream.cancel();
            BatchRun rest = drain(std::move(stream));
            EXPECT_TRUE(rest.cancelled);
            // None of the endless files can complete, so an item here could only come from a file
            // reported without being finished.
            EXPECT_TRUE(rest.events.empty());
        }
        // The stream is gone by now. The count is given time to settle because a thread that has
        // ended can stay visible to the system for a moment.
        EXPECT_EQ(threadCountSettlingAt(threadsBefore), threadsBefore);
        EXPECT_EQ(log->alive.load(), 0);

        std::lock_guard lock(notes->mutex);
        // Three even in pipelined mode: however a worker splits its work, each of the three files
        // is read on a single thread.
        EXPECT_EQ(notes->threads.size(), 3u);
        // Workers sit 10 above the caller, capped at 19, the weakest nice value Linux has: a
        // caller at 0 expects 10, one at 12 expects 19 and not 22.
        EXPECT_EQ(notes->niceValues, std::set<int>{std::min(19, callerNice + 10)});
        // From the normal policy the switch needs no privilege; a caller already under another one may keep
        // it.
        if (callerPolicy == SCHED_OTHER)
            EXPECT_EQ(notes->policies, std::set<int>{SCHED_BATCH});
    }
    // The caller's own thread is left as it was.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
    EXPECT_EQ(sched_getscheduler(gettid()), callerPolicy);
}
