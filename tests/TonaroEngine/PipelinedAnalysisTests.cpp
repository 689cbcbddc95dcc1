/*
 * Checks that analysing a file with decoding on a separate thread gives exactly the events, result
 * and errors of the sequential strategy, and that the extra thread is gone however the run ends.
 * runWith performs one run with a chosen strategy and turns its ending into an Outcome;
 * expectSameOutcome compares two of them without any tolerance. Real WAV and FLAC files cover
 * lengths, channel counts and time ranges. ScriptedDecoder supplies what real files cannot, and
 * records in a shared ThreadRecord which threads read from it. The thread tests take the live
 * thread count before a run and expect the same count afterwards.
 */
#include "ThreadCount.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "support/AudioFixtures.h"
#include "support/EncodedFixtures.h"
#include "support/FakeDecoding.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

using Strategy = AnalysisEngine::SingleFileStrategy;

// Every event of one runMeasured call, how it ended, and its result.
struct Outcome {
    std::vector<AnalysisEvent> events;
    std::optional<AnalysisEngine::MeasuredResult> measured;
    std::optional<TonaroError> error;
    bool cancelled = false;
};

// Copies the options and the registry of the given engine and changes nothing but the strategy, so
// a difference between two outcomes can only come from that. Other exception types are not caught
// here, which is why the test with a throwing consumer calls the engine directly.
Outcome runWith(const AnalysisEngine& like, Strategy strategy, const std::filesystem::path& file,
                const SpectrogramSettings& settings, std::function<bool()> isCancelled = {}) {
    AnalysisEngine::Options options = like.options();
    options.singleFileStrategy = strategy;
    const AnalysisEngine engine(like.registry(), options);
    Outcome outcome;
    try {
        // If the run throws, measured stays empty, but the events delivered until then remain and
        // can still be compared.
        outcome.measured = engine.runMeasured(
            file, settings, [&](AnalysisEvent event) { outcome.events.push_back(std::move(event)); },
            std::move(isCancelled), true);
    } catch (const TonaroError& error) {
        outcome.error = error;
    } catch (const AnalysisCancelled&) {
        outcome.cancelled = true;
    }
    return outcome;
}

void expectSameOutcome(const Outcome& pipelined, const Outcome& sequential) {
    // The sizes are asserted first because the loop indexes both lists. A failed ASSERT leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(pipelined.events.size(), sequential.events.size());
    for (size_t i = 0; i < sequential.events.size(); ++i)
        EXPECT_TRUE(pipelined.events[i] == sequential.events[i]) << "event " << i;
    EXPECT_EQ(pipelined.error, sequential.error);
    EXPECT_EQ(pipelined.cancelled, sequential.cancelled);
    ASSERT_EQ(pipelined.measured.has_value(), sequential.measured.has_value());
    if (sequential.measured) {
        EXPECT_TRUE(pipelined.measured->result == sequential.measured->result);
        // The evidence is compared field by field and exactly, even for the floating-point values:
        // both strategies must do the same arithmetic in the same order.
        const auto& a = pipelined.measured->cutoffEvidence;
        const auto& b = sequential.measured->cutoffEvidence;
        ASSERT_EQ(a.has_value(), b.has_value());
        if (b) {
            EXPECT_EQ(a->frequency, b->frequency);
            EXPECT_EQ(a->steepness, b->steepness);
            EXPECT_EQ(a->isWall, b->isWall);
        }
    }
}

struct FileCase {
    const char* name;
    const char* extension; // wav, or flac encoded from the wav by ffmpeg
    int channels;
    // Frames per channel, set exactly, so that a file can end on a block boundary or just past
    // one.
    int64_t frames;
    std::optional<TimeRange> range;
    // Base-two logarithm of the window size: 11 gives 2048 samples, so the cases of 1000 and 777
    // frames do not fill one window, and 12 gives 4096.
    int fftLog2 = 11;
};

} // namespace

TEST(PipelinedAnalysisTests, RealFilesGiveTheSequentialEventsAndResultExactly) {
    // The lengths are written relative to the read block, because the hand-over between threads
    // happens block by block: one exact block, several blocks with a remainder, and less than one
    // window. One range lies inside its file, the other ends far beyond it.
    const FileCase cases[] = {
        {"odd length over several blocks", "wav", 2, 5 * AnalysisEngine::readBlockFrames + 4097,
         std::nullopt},
        {"odd length flac", "flac", 2, 3 * AnalysisEngine::readBlockFrames + 1234 + 1, std::nullopt},
        {"shorter than one window", "wav", 2, 1000, std::nullopt},
        {"shorter than one window flac", "flac", 1, 777, std::nullopt},
        {"mono", "wav", 1, 2 * AnalysisEngine::readBlockFrames + 333, std::nullopt, 12},
        {"six channels", "flac", 6, 2 * AnalysisEngine::readBlockFrames + 71, std::nullopt},
        {"exactly one block", "wav", 2, AnalysisEngine::readBlockFrames, std::nullopt},
        {"time range", "flac", 2, 6 * AnalysisEngine::readBlockFrames + 5, TimeRange{0.3, 1.7}},
        {"time range past the end", "wav", 2, 2 * AnalysisEngine::readBlockFrames, TimeRange{0.5, 99.0}},
    };
    TemporaryDirectory folder;
    const AnalysisEngine engine;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One second is 44100 frames. The resize below cuts longer signals and fills shorter ones
        // with zeros, and the tone added afterwards keeps that filled part from being silent. Its
        // frequency grows with the channel number, so swapped channels would change the result.
        TestSignal signal = sweepSignal(44100, 1.0, c.channels);
        for (auto& channel : signal.channels)
            channel.resize(static_cast<size_t>(c.frames));
        // A tone over the whole length, so that no part of any channel is silent.
        for (size_t c2 = 0; c2 < signal.channels.size(); ++c2)
            for (int64_t i = 0; i < c.frames; ++i)
                signal.channels[c2][static_cast<size_t>(i)] +=
                    static_cast<float>(std::lround(std::sin(0.05 * i * double(c2 + 1)) * 3000.0) / 32768.0);
        const auto wav = folder / (std::string(c.name) + ".wav");
        writeWav16(wav, signal);
        auto file = wav;
        // The FLAC is encoded from the WAV just written, and lossless coding keeps the samples, so
        // both formats carry the same kind of signal.
        if (std::string(c.extension) == "flac") {
            file = folder / (std::string(c.name) + ".flac");
            generateWithFFmpeg({"-i", wav.string(), "-c:a", "flac"}, file);
        }
        SpectrogramSettings settings;
        settings.fftSize = FFTSize(c.fftLog2);
        settings.maximumColumnCount = 300;
        settings.timeRange = c.range;

        // The sequential run is the reference and has to succeed; otherwise two equal failures
        // would pass for agreement.
        const Outcome sequential = runWith(engine, Strategy::sequential, file, settings);
        ASSERT_FALSE(sequential.error) << sequential.error->message();
        // Guards against an empty comparison: a run with hardly any events would match too easily.
        ASSERT_GT(sequential.events.size(), 3u);
        // The automatic strategy is held to the same outcome, whichever way it chooses to run.
        for (Strategy strategy : {Strategy::pipelined, Strategy::automatic})
            expectSameOutcome(runWith(engine, strategy, file, settings), sequential);
    }
}

namespace {

// A decoder for the cases a real file cannot give: an unknown length, handing back more frames than asked,
// failing part way. Records the threads that read from it and whether two ever read at once.
struct ThreadRecord {
    std::mutex mutex;
    std::set<std::thread::id> readers;
    // Number of read calls in progress. It is atomic because the overlap it is meant to reveal
    // would have two threads changing it at once.
    std::atomic<int> readingNow{0};
    std::atomic<bool> overlapped{false};
};

class ScriptedDecoder : public AudioDecoding {
  public:
    // The script is copied into inner_ and not moved, since info_ is taken from it afterwards.
    ScriptedDecoder(FakeDecoderScript script, bool overDeliver, std::shared_ptr<ThreadRecord> record)
        : inner_(script), info_(script.info), overDeliver_(overDeliver), record_(std::move(record)) {}
    const AudioFileInfo& info() const override { return info_; }
    int64_t read(PCMBuffer& buffer, int64_t maxFrames) override {
        // The old value is tested: a lone reader finds 0, while a second one entering before the
        // first has left finds 1 and sets the flag, which is not cleared again.
        if (record_->readingNow++ > 0)
            record_->overlapped = true;
        {
            // The block ends the lock before the actual read, so the bookkeeping does not make one
            // reader wait for another's decoding.
            std::lock_guard lock(record_->mutex);
            record_->readers.insert(std::this_thread::get_id());
        }
        // Lowers the count in a destructor so that it also happens when the read throws, as in the
        // tests with a failing decoder. Otherwise the next read would look like an overlap.
        struct Leave {
            ThreadRecord& record;
            ~Leave() { --record.readingNow; }
        } leave{*record_};
        // Asked for more than the request, it fills as much as the buffer holds and says so.
        const int64_t asked = overDeliver_ ? buffer.capacity : maxFrames;
        return inner_.read(buffer, asked);
    }
    void seek(int64_t frame) override { inner_.seek(frame); }

  private:
    FakeDecoder inner_;
    AudioFileInfo info_;
    bool overDeliver_;
    std::shared_ptr<ThreadRecord> record_;
};

class ScriptedDecoderTests : public ::testing::Test {
  protected:
    // Gives the engine a file that exists on disk; the byte in it does not matter, as the samples
    // come from the script.
    void SetUp() override { writeBytes(file, "x"); }

    AnalysisEngine engineWith(FakeDecoderScript script, bool overDeliver = false) {
        // record = record copies the shared pointer into the lambda, so it does not depend on the
        // fixture, and the decoders made by this engine all report to the same record.
        return AnalysisEngine(registryWith(std::make_shared<DecoderProvider>(
            "Scripted", std::set<std::string>{"wav"},
            [script, overDeliver, record = record](const auto&, int64_t) {
                return std::make_shared<ScriptedDecoder>(script, overDeliver, record);
            })));
    }
    // The announced length and the frames really available are separate, so a test can announce 0,
    // an unknown length, and still deliver audio.
    FakeDecoderScript script(int64_t announced, int64_t available, int64_t channels = 2) {
        FakeDecoderScript s;
        s.info = fakeInfo(file, 44100.0, announced, channels);
        s.availableFrames = available;
        // The sample depends on channel and frame alone, so a second run, or a seek into the
        // middle, meets the same values.
        s.sample = [](int64_t c, int64_t i) {
            return static_cast<float>(std::lround(std::sin(0.013 * double(i) * double(c + 1)) * 20000.0) /
                                      32768.0);
        };
        return s;
    }

    // Has to be declared before file, whose initialiser uses it; members are initialised in the
    // order of declaration.
    TemporaryDirectory folder;
    std::filesystem::path file = folder / "scripted.wav";
    std::shared_ptr<ThreadRecord> record = std::make_shared<ThreadRecord>();
};

} // namespace

TEST_F(ScriptedDecoderTests, UnknownLengthsAndOverDeliveringDecodersMatchTheSequentialRun) {
    // Four full blocks and a partial one, so the end falls inside a block.
    const int64_t frames = 4 * AnalysisEngine::readBlockFrames + 999;
    struct Case {
        const char* name;
        int64_t announced;
        bool overDeliver;
        std::optional<TimeRange> range;
    } cases[] = {
        {"unknown length", 0, false, std::nullopt},
        {"unknown length with a range", 0, false, TimeRange{0.2, 1.1}},
        {"over-delivering", frames, true, std::nullopt},
        {"over-delivering with a range", frames, true, TimeRange{0.1, 0.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs share this registry but open a decoder each, so the second does not continue
        // where the first stopped.
        const AnalysisEngine engine = engineWith(script(c.announced, frames), c.overDeliver);
        SpectrogramSettings settings;
        settings.timeRange = c.range;
        const Outcome sequential = runWith(engine, Strategy::sequential, file, settings);
        ASSERT_FALSE(sequential.error) << sequential.error->message();
        const Outcome pipelined = runWith(engine, Strategy::pipelined, file, settings);
        expectSameOutcome(pipelined, sequential);
    }
}

TEST_F(ScriptedDecoderTests, DecodingRunsOnAnotherThreadOneReaderAtATime) {
    const int64_t frames = 20 * AnalysisEngine::readBlockFrames;
    const AnalysisEngine engine = engineWith(script(frames, frames));
    // Taken before the run, so that any decoding thread left behind would show as a higher count
    // afterwards.
    const int threadsBefore = liveThreadCount();
    const Outcome pipelined = runWith(engine, Strategy::pipelined, file, SpectrogramSettings{});
    ASSERT_TRUE(pipelined.measured);
    // One reader over all twenty blocks shows that a single thread did the decoding; the next line
    // shows that it was not the calling thread.
    EXPECT_EQ(record->readers.size(), 1u);
    EXPECT_EQ(record->readers.count(std::this_thread::get_id()), 0u);
    EXPECT_FALSE(record->overlapped);
    EXPECT_EQ(threadCountSettlingAt(threadsBefore), threadsBefore);
}

TEST_F(ScriptedDecoderTests, CancellingMidFileStopsAndJoinsTheDecodingThread) {
    // An endless stream: only cancellation ends it.
    const AnalysisEngine engine = engineWith(script(0, std::numeric_limits<int64_t>::max() / 2));
    const int threadsBefore = liveThreadCount();
    // The callback raises the count and then compares it: calls one to five give false, and the
    // sixth finds 6 > 5 and cancels.
    int checks = 0;
    const Outcome cancelled =
        runWith(engine, Strategy::pipelined, file, SpectrogramSettings{}, [&] { return ++checks > 5; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.error);
    EXPECT_EQ(threadCountSettlingAt(threadsBefore), threadsBefore);
    // The first check comes before any block, then one after each block: the sixth answer stopped it.
    EXPECT_EQ(checks, 6);
    // A cancelled run must not hand back a partial result.
    EXPECT_FALSE(cancelled.measured);
}

TEST_F(ScriptedDecoderTests, AConsumerThatThrowsLeavesNoThreadBehind) {
    const int64_t frames = 30 * AnalysisEngine::readBlockFrames;
    // The strategy is set here because this test does not go through runWith; the registry comes
    // from the scripted engine.
    const AnalysisEngine engine(engineWith(script(frames, frames)).registry(),
                                {.singleFileStrategy = Strategy::pipelined});
    const int threadsBefore = liveThreadCount();
    // Thirty blocks leave plenty still to decode when the third progress event throws, so the
    // decoding thread is stopped in mid-work and not after it has finished.
    int progressSeen = 0;
    // The consumer's own exception has to reach the caller with its type, not turned into an
    // analysis error.
    EXPECT_THROW(engine.runMeasured(
                     file, SpectrogramSettings{},
                     [&](const AnalysisEvent& event) {
                         if (std::holds_alternative<AnalysisProgress>(event) && ++progressSeen == 3)
                             throw std::runtime_error("consumidor roto");
                     },
                     {}, false),
                 std::runtime_error);
    EXPECT_EQ(threadCountSettlingAt(threadsBefore), threadsBefore);
}

TEST_F(ScriptedDecoderTests, ADecoderFailingMidFileFailsWithItsErrorAfterTheSameEvents) {
    // Failure at frame 0 comes before any audio, at three blocks in the middle, and at nine blocks
    // at the start of the last one.
    const int64_t frames = 10 * AnalysisEngine::readBlockFrames;
    for (int64_t failAt :
         {int64_t{0}, 3 * AnalysisEngine::readBlockFrames, 9 * AnalysisEngine::readBlockFrames}) {
        SCOPED_TRACE(failAt);
        FakeDecoderScript failing = script(frames, frames);
        failing.failAtFrame = failAt;
        const AnalysisEngine engine = engineWith(failing);
        const Outcome sequential = runWith(engine, Strategy::sequential, file, SpectrogramSettings{});
        ASSERT_TRUE(sequential.error);
        EXPECT_EQ(*sequential.error, TonaroError::decodingFailed("lectura rota"));
        // Counted after the sequential run and just before the pipelined one, so that it is the
        // pipelined run alone that is judged.
        const int threadsBefore = liveThreadCount();
        const Outcome pipelined = runWith(engine, Strategy::pipelined, file, SpectrogramSettings{});
        // Compares the events before the failure too: blocks decoded ahead of it must still be
        // processed and reported before the error surfaces.
        expectSameOutcome(pipelined, sequential);
        EXPECT_EQ(threadCountSettlingAt(threadsBefore), threadsBefore);
    }
}
