/*
 * Runs the analysis engine against scripted decoders and checks the events it streams: file info,
 * layout, column chunks mixed with progress, a final progress of 1.0 and then the result. The
 * fixture builds a script, hands it to an engine through a fake provider and keeps the script's
 * log, where the decoder notes its seeks, the frames it delivered and how many decoders are alive.
 * Most tests drain the stream into a record and compare it with that log; the last one calls the
 * engine directly, without a stream. Errors and cancellation are expected to come out of the
 * stream, after the events already sent.
 */
#include "TonaroEngine/AnalysisEngine.h"
#include "support/AudioFixtures.h"
#include "support/CapturingLogSink.h"
#include "support/FakeDecoding.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

constexpr double rate = 44100.0;

// Every event of a run, and how the stream ended.
struct Recorded {
    std::vector<AnalysisEvent> events;
    std::optional<TonaroError> error;
    bool cancelled = false;

    // Copies the events of one type in the order they arrived, so tests can check sequences
    // without caring what lay between them.
    template <class T> std::vector<T> all() const {
        std::vector<T> found;
        for (const auto& event : events)
            if (auto value = std::get_if<T>(&event))
                found.push_back(*value);
        return found;
    }
    // Gives the result only if it is the very last event, so a null pointer also reveals a result
    // followed by something else. The pointer refers into the events and is valid only as long as
    // this record is alive and unchanged.
    const AnalysisResult* result() const {
        return events.empty() ? nullptr : std::get_if<AnalysisResult>(&events.back());
    }
};

// Blocks until the stream ends or throws. The stream is taken by value, so it is destroyed by the
// time the caller's statement is over, and since that waits for the worker, the decoder log can be
// read afterwards without a race. The call that creates the stream runs outside this try block: an
// error thrown there, rather than by the stream, would fail the test.
Recorded drain(EventStream<AnalysisEvent> stream) {
    Recorded run;
    try {
        while (auto event = stream.next())
            run.events.push_back(std::move(*event));
    } catch (const TonaroError& error) {
        run.error = error;
    } catch (const AnalysisCancelled&) {
        run.cancelled = true;
    }
    return run;
}

// A real file must exist: the registry refuses missing paths before asking any provider.
class AnalysisEngineTests : public ::testing::Test {
  protected:
    void SetUp() override { writeBytes(file, "x"); }

    // The script is captured by value, yet its copies share one log through the shared pointer, so
    // the fixture sees what the engine's decoder does. Each call points the fixture's log at the
    // new script; tests that build their engine without this helper leave it null and must not
    // read it.
    AnalysisEngine engineWith(FakeDecoderScript script, std::shared_ptr<LogSink> sink = LogSink::standard()) {
        log = script.log;
        auto provider = fakeProvider(std::set<std::string>{"wav"},
                                     [script](const std::filesystem::path&, int64_t) { return script; });
        return AnalysisEngine(registryWith(provider), {.logSink = std::move(sink)});
    }
    // The two lengths are separate on purpose: the first is what the file info claims, where 0
    // means unknown, and the second is how many frames the decoder really has to give.
    FakeDecoderScript sineScript(int64_t frameCount, int64_t available, int64_t channels = 2) {
        FakeDecoderScript script;
        script.info = fakeInfo(file, rate, frameCount, channels);
        script.availableFrames = available;
        script.sample = sine(1000.0, rate);
        return script;
    }

    // Members are initialised in declaration order and the file's path is built from the folder,
    // so the folder has to stay first.
    TemporaryDirectory folder;
    std::filesystem::path file = folder / "sine.wav";
    std::shared_ptr<DecoderLog> log;
};

SpectrogramSettings settingsWithRange(double lower, double upper) {
    SpectrogramSettings settings;
    settings.timeRange = TimeRange{lower, upper};
    return settings;
}

} // namespace

TEST_F(AnalysisEngineTests, EventsComeInTheFixedOrderAndChunksCoverEveryColumnOnce) {
    const int64_t frames = 5 * AnalysisEngine::readBlockFrames + 100; // six reads, the last one short
    auto engine = engineWith(sineScript(frames, frames));
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));

    ASSERT_FALSE(run.error) << run.error->message();
    // Info, layout, one progress and the result are the least a run can send; stopping here keeps
    // the indexing from both ends within bounds.
    ASSERT_GE(run.events.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<AudioFileInfo>(run.events[0]));
    EXPECT_TRUE(std::holds_alternative<SpectrogramLayout>(run.events[1]));
    ASSERT_NE(run.result(), nullptr);
    ASSERT_TRUE(std::holds_alternative<AnalysisProgress>(run.events[run.events.size() - 2]));
    EXPECT_EQ(std::get<AnalysisProgress>(run.events[run.events.size() - 2]).fraction, 1.0);
    for (size_t i = 2; i + 1 < run.events.size(); ++i)
        EXPECT_TRUE(std::holds_alternative<SpectrogramChunk>(run.events[i]) ||
                    std::holds_alternative<AnalysisProgress>(run.events[i]))
            << "event " << i;

    // One progress per block, rising, then the final 1.0.
    auto progress = run.all<AnalysisProgress>();
    // Six reads give six progress events, and the closing 1.0 makes seven. The sixth is already
    // 1.0 because the short last block reaches the end of the file, so the last two are equal and
    // the order check has to allow equality.
    ASSERT_EQ(progress.size(), 7u);
    for (size_t i = 0; i + 1 < progress.size(); ++i) {
        EXPECT_GT(progress[i].fraction, 0.0);
        EXPECT_LE(progress[i].fraction, progress[i + 1].fraction);
    }
    // With blocks of 16384 frames the file has 82020, so the first fraction is 16384 / 82020 ≈
    // 0.1998.
    EXPECT_DOUBLE_EQ(progress[0].fraction, double(AnalysisEngine::readBlockFrames) / double(frames));
    EXPECT_EQ(progress[5].fraction, 1.0);

    const auto layout = std::get<SpectrogramLayout>(run.events[1]);
    auto chunks = run.all<SpectrogramChunk>();
    // Each chunk has to start where the one before it ended, which rules out gaps, overlaps and
    // reordering in one check. Replaying the chunks into an empty matrix must then give the same
    // values as the final result, so a view that draws chunks as they come ends up with the same
    // picture.
    int64_t nextColumn = 0;
    Spectrogram rebuilt(layout, Spectrogram::emptyValue);
    for (const auto& chunk : chunks) {
        EXPECT_EQ(chunk.startColumn, nextColumn);
        EXPECT_LE(chunk.columnCount, AnalysisEngine::chunkColumnCount);
        nextColumn += chunk.columnCount;
        rebuilt.apply(chunk);
    }
    EXPECT_EQ(nextColumn, layout.columnCount);
    EXPECT_EQ(run.result()->spectrogram.values, rebuilt.values);
    EXPECT_EQ(run.result()->spectrogram.layout, layout);
    EXPECT_EQ(run.result()->info, std::get<AudioFileInfo>(run.events[0]));
    EXPECT_EQ(log->framesDelivered, frames);
    EXPECT_TRUE(log->seeks.empty()) << "a whole-file run does not seek";
}

TEST_F(AnalysisEngineTests, EachBlocksChunksPrecedeItsProgress) {
    // With 256 points every block of 16384 frames finishes whole columns, so chunks appear between progress
    // events; the final chunk (finish) comes after the last block's progress and before progress 1.0.
    const int64_t frames = 8 * AnalysisEngine::readBlockFrames;
    auto engine = engineWith(sineScript(frames, frames));
    SpectrogramSettings settings;
    settings.fftSize = FFTSize(8);
    // A cap far above the number of windows keeps them from being merged, so each window has its
    // own column and the expected counts below hold.
    settings.maximumColumnCount = 100000;
    Recorded run = drain(engine.analyze(file, settings));
    ASSERT_FALSE(run.error);
    // 1021 windows of 256 points, one per column. After k blocks (k/8 of the file) 128k − 1 windows are
    // transformed, all but the last one's column are finished, and whole chunks of 24 of those are out.
    int64_t columns = 0;
    int blocks = 0;
    for (const auto& event : run.events) {
        if (auto chunk = std::get_if<SpectrogramChunk>(&event))
            columns += chunk->columnCount;
        // Fractions below 1.0 leave out both the eighth block and the closing event, which is why
        // seven blocks are counted.
        if (auto progress = std::get_if<AnalysisProgress>(&event); progress && progress->fraction < 1.0) {
            ++blocks;
            // Each block is an eighth of the file, so the fraction times 8 gives the block number
            // back.
            const int64_t k = std::llround(progress->fraction * 8);
            // Integer division keeps whole chunks only: after block 1, 126 finished columns hold 5
            // chunks of 24, which makes 120; after block 2, 254 hold 10, which makes 240.
            EXPECT_EQ(columns, (128 * k - 2) / 24 * 24) << "after block " << k;
        }
    }
    EXPECT_EQ(blocks, 7) << "the eighth block's progress is 1.0";
}

TEST_F(AnalysisEngineTests, UnknownLengthReadsToTheEndIntoOneColumnWithoutIntermediateProgress) {
    // The declared length is 0, so only the decoder running dry ends the run. The 7 extra frames
    // make the last read a short one, and they have to be counted too.
    const int64_t available = 3 * AnalysisEngine::readBlockFrames + 7;
    auto engine = engineWith(sineScript(0, available));
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));
    ASSERT_FALSE(run.error);
    const auto layout = std::get<SpectrogramLayout>(run.events[1]);
    EXPECT_EQ(layout.columnCount, 1);
    EXPECT_EQ(layout.duration, 0.0);
    auto progress = run.all<AnalysisProgress>();
    // Without a total there is nothing to divide by, so no fraction can be given before the end.
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].fraction, 1.0);
    ASSERT_NE(run.result(), nullptr);
    EXPECT_EQ(log->framesDelivered, available);
    // The one column averages every window: the 1 kHz sine stands out.
    EXPECT_GT(run.result()->spectrogram.value(0, layout.bin(1000.0)), -10.0f);
}

TEST_F(AnalysisEngineTests, TimeRangeSeeksAndReadsExactlyTheSpan) {
    // Expected seeks and frame counts are in frames at 44100 per second. Both bounds are limited
    // to the file first: 50…100 s keeps 10 s, and 70…80 s collapses to an empty span at frame
    // 2646000, which still ends in a result instead of an error.
    const int64_t sixty = 60 * 44100;
    struct Case {
        double lower, upper;
        int64_t seek, frames;
    } cases[] = {
        {10.0, 20.0, 10 * 44100, 10 * 44100},  // inside the file
        {50.0, 100.0, 50 * 44100, 10 * 44100}, // upper bound past the end stops at the end
        {0.0, 1.5, 0, 66150},                  // seeks to 0 too
        {-5.0, 1.0, 0, 44100},                 // a negative start is the beginning
        {70.0, 80.0, sixty, 0},                // wholly past the end: nothing to read
        {10.00001, 10.00003, 441000, 1}, // bounds truncate toward zero: 441000.44 → 441000, …001.3 → 441001
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lower << "…" << c.upper);
        auto engine = engineWith(sineScript(sixty, sixty));
        Recorded run = drain(engine.analyze(file, settingsWithRange(c.lower, c.upper)));
        ASSERT_FALSE(run.error) << run.error->message();
        ASSERT_NE(run.result(), nullptr);
        // Comparing the whole list demands exactly one seek, even when the target is frame 0.
        EXPECT_EQ(log->seeks, std::vector<int64_t>{c.seek});
        EXPECT_EQ(log->framesDelivered, c.frames);
        EXPECT_FALSE(run.result()->quality) << "a time-range run has no verdict";
        // The duration follows the frames in the span, not the width that was asked for: 50…100 s
        // gives 10 s.
        EXPECT_DOUBLE_EQ(run.result()->spectrogram.layout.duration, double(c.frames) / rate);
    }
}

TEST_F(AnalysisEngineTests, TimeRangeOnAStreamOfUnknownLengthStartsAtTheLowerBound) {
    // With no known end the upper bound cannot be limited by the file, so the span itself has to
    // stop the reading: 10 s × 44100 = 441000 frames, although 60 s are available.
    auto engine = engineWith(sineScript(0, 60 * 44100));
    Recorded run = drain(engine.analyze(file, settingsWithRange(10.0, 20.0)));
    ASSERT_FALSE(run.error);
    EXPECT_EQ(log->seeks, std::vector<int64_t>{441000});
    EXPECT_EQ(log->framesDelivered, 441000);
}

TEST_F(AnalysisEngineTests, UnusableTimeRangesAreRefusedWithAClearError) {
    const double nan = std::nan("");
    const double infinity = INFINITY;
    // NaN and infinite bounds, an inverted pair, and finite bounds whose frame number cannot fit
    // in int64_t: 1e300 × 44100 is far beyond it, and converting such a double to an integer is
    // undefined in C++. A start of −1e300 is refused as well, while a modest negative one such as
    // −5 counts as the beginning.
    const std::pair<double, double> cases[] = {{nan, 10.0},  {0.0, nan},    {0.0, infinity}, {-infinity, 1.0},
                                               {0.0, 1e300}, {-1e300, 1.0}, {20.0, 10.0}};
    for (auto [lower, upper] : cases) {
        SCOPED_TRACE(::testing::Message() << lower << "…" << upper);
        auto engine = engineWith(sineScript(44100 * 60, 44100 * 60));
        Recorded run = drain(engine.analyze(file, settingsWithRange(lower, upper)));
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->errorCase(), TonaroError::Case::analysisFailed);
        EXPECT_NE(run.error->message().find("Intervalo de tiempo no válido"), std::string::npos);
        // The range has to be judged before the layout is announced and before a frame is read, so
        // a consumer never prepares a view for a run that cannot happen.
        EXPECT_EQ(log->framesDelivered, 0);
        EXPECT_TRUE(run.all<SpectrogramLayout>().empty());
    }
}

TEST_F(AnalysisEngineTests, UnusableTransformSizesFailBeforeTheLayout) {
    // The values are exponents of two. Shifting by 64 or by −3 is undefined in C++, and 1 << 63
    // does not fit in int64_t, so the exponent has to be checked before a size is computed from
    // it.
    for (int64_t log2 : {0, 40, 63, 64, -3}) {
        SCOPED_TRACE(log2);
        auto engine = engineWith(sineScript(44100, 44100));
        SpectrogramSettings settings;
        settings.fftSize = FFTSize::unclamped(log2);
        Recorded run = drain(engine.analyze(file, settings));
        ASSERT_TRUE(run.error);
        EXPECT_EQ(*run.error, TonaroError::analysisFailed("Parámetros de FFT inválidos"));
        ASSERT_EQ(run.events.size(), 1u) << "only info precedes the failure";
        EXPECT_TRUE(std::holds_alternative<AudioFileInfo>(run.events[0]));
    }
}

TEST_F(AnalysisEngineTests, AZeroSampleRateFailsAsInvalidTransformParameters) {
    FakeDecoderScript script = sineScript(1000, 1000);
    // The rate comes from the file's info rather than from the settings, yet it has to end in the
    // same error as an unusable size.
    script.info.sampleRate = 0;
    auto engine = engineWith(script);
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));
    ASSERT_TRUE(run.error);
    EXPECT_EQ(*run.error, TonaroError::analysisFailed("Parámetros de FFT inválidos"));
}

TEST_F(AnalysisEngineTests, RegistryErrorsEndTheStreamBeforeAnyEvent) {
    // The provider throws while opening, and the index it was given goes into the error, so the
    // expected 3 proves that the stream index of the settings reached the provider unchanged.
    auto provider = fakeProvider(std::set<std::string>{"wav"},
                                 [](const std::filesystem::path&, int64_t index) -> FakeDecoderScript {
                                     throw TonaroError::invalidStream(index, 1);
                                 });
    AnalysisEngine engine(registryWith(provider));
    SpectrogramSettings settings;
    settings.streamIndex = 3;
    Recorded run = drain(engine.analyze(file, settings));
    EXPECT_TRUE(run.events.empty());
    ASSERT_TRUE(run.error);
    EXPECT_EQ(*run.error, TonaroError::invalidStream(3, 1));

    // The same engine is used again after a failed run; one failure must not affect the next.
    Recorded missing = drain(engine.analyze(folder / "nada.wav", SpectrogramSettings{}));
    EXPECT_TRUE(missing.events.empty());
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->errorCase(), TonaroError::Case::fileNotFound);
}

TEST_F(AnalysisEngineTests, AReadFailureHalfWayEndsWithItsErrorAfterTheEventsSent) {
    FakeDecoderScript script =
        sineScript(10 * AnalysisEngine::readBlockFrames, 10 * AnalysisEngine::readBlockFrames);
    // Four whole blocks are read before the failure, hence four progress events and some chunks.
    // Events already sent stay valid, but no result may follow them.
    script.failAtFrame = 4 * AnalysisEngine::readBlockFrames;
    auto engine = engineWith(script);
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));
    ASSERT_TRUE(run.error);
    EXPECT_EQ(*run.error, TonaroError::decodingFailed("lectura rota"));
    EXPECT_EQ(run.result(), nullptr);
    EXPECT_EQ(run.all<AnalysisProgress>().size(), 4u);
    EXPECT_FALSE(run.all<SpectrogramChunk>().empty());
    EXPECT_EQ(log->alive, 0) << "the decoder is released";
}

TEST_F(AnalysisEngineTests, DroppingOrCancellingTheStreamStopsTheWork) {
    // An endless stream of unknown length: only cancellation ends it.
    const int64_t endless = std::numeric_limits<int64_t>::max() / 2;
    {
        auto engine = engineWith(sineScript(0, endless));
        auto stream = engine.analyze(file, SpectrogramSettings{});
        ASSERT_TRUE(stream.next().has_value()); // info
        // Leaving the scope destroys the stream, which cancels and waits for the worker.
    }
    // The stream has been destroyed by now and its worker has finished, so the log no longer
    // changes and the decoder must be gone.
    EXPECT_EQ(log->alive, 0);
    EXPECT_LT(log->framesDelivered, endless);

    // This gives the fixture a fresh log, so nothing from the dropped run carries over.
    auto engine = engineWith(sineScript(0, endless));
    auto stream = engine.analyze(file, SpectrogramSettings{});
    ASSERT_TRUE(stream.next().has_value());
    // Cancelling does not destroy the stream: it can still be drained, and it has to end with the
    // cancellation exception instead of a normal end.
    stream.cancel();
    Recorded run = drain(std::move(stream));
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.result(), nullptr);
}

TEST_F(AnalysisEngineTests, ChannelSelectionPicksTheAnalysedChannel) {
    FakeDecoderScript script = sineScript(44100, 44100);
    auto left = sine(1000.0, rate), right = sine(5000.0, rate);
    // Each channel carries its own tone, 1 kHz or 5 kHz, so the peaks in the result show which
    // channels were analysed.
    script.sample = [=](int64_t channel, int64_t frame) {
        return channel == 0 ? left(0, frame) : right(1, frame);
    };
    struct Case {
        ChannelSelection channel;
        bool hasLeft, hasRight;
    } cases[] = {{ChannelSelection::mix(), true, true},
                 {ChannelSelection::channel(0), true, false},
                 {ChannelSelection::channel(1), false, true},
                 {ChannelSelection::channel(7), true, true}}; // missing channel falls back to the mix
    for (const auto& c : cases) {
        auto engine = engineWith(script);
        SpectrogramSettings settings;
        settings.channel = c.channel;
        Recorded run = drain(engine.analyze(file, settings));
        ASSERT_NE(run.result(), nullptr);
        const Spectrogram& spectrogram = run.result()->spectrogram;
        // A column from the middle stays clear of the start and end of the sound.
        const int64_t middle = spectrogram.layout.columnCount / 2;
        // Mixing halves each tone, which costs only about 6 dB, so both stay far above −60, while
        // a tone from a channel that was not chosen must stay below it.
        EXPECT_EQ(spectrogram.value(middle, spectrogram.layout.bin(1000.0)) > -60.0f, c.hasLeft);
        EXPECT_EQ(spectrogram.value(middle, spectrogram.layout.bin(5000.0)) > -60.0f, c.hasRight);
    }
}

TEST_F(AnalysisEngineTests, BitDepthIsMeasuredOnTheChannelsBeforeMixing) {
    // Two different 16-bit channels: their average needs 17 bits, so a measurement after mixing would be
    // wrong.
    FakeDecoderScript script = sineScript(2 * 44100, 2 * 44100);
    // The info claims 24 bits while the samples use 16, so a correct answer can only come from
    // measuring them.
    script.info.bitsPerSample = 24;
    // Hashes channel and frame into a repeatable value; the unsigned products may wrap, which C++
    // defines. Steps run from −10000 to 10000, and two channels at steps 3 and 4 would average
    // 3.5, which is half a 16-bit step and needs the 17th bit.
    auto noise = [](int64_t channel, int64_t frame) {
        uint64_t x =
            uint64_t(frame) * 6364136223846793005ull + uint64_t(channel + 1) * 1442695040888963407ull;
        x ^= x >> 29;
        int step = int(x % 20001) - 10000; // multiples of 1/32768
        return float(step) / 32768.0f;
    };
    script.sample = noise;
    auto engine = engineWith(script);
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));
    ASSERT_NE(run.result(), nullptr);
    ASSERT_TRUE(run.result()->quality);
    EXPECT_EQ(run.result()->quality->effectiveBitDepth, 16);

    // A lossy stream gets no bit-depth measurement at all.
    script.info.isLossless = false;
    script.info.bitsPerSample = std::nullopt;
    auto lossyEngine = engineWith(script);
    Recorded lossy = drain(lossyEngine.analyze(file, SpectrogramSettings{}));
    ASSERT_NE(lossy.result(), nullptr);
    ASSERT_TRUE(lossy.result()->quality);
    EXPECT_FALSE(lossy.result()->quality->effectiveBitDepth);
}

TEST_F(AnalysisEngineTests, SilenceGivesAResultWithoutAVerdict) {
    FakeDecoderScript script = sineScript(44100, 44100);
    script.sample = [](int64_t, int64_t) { return 0.0f; };
    auto engine = engineWith(script);
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));
    ASSERT_NE(run.result(), nullptr);
    // Silence holds nothing to judge, so the run has to succeed with an empty verdict rather than
    // fail or invent one.
    EXPECT_FALSE(run.result()->quality);
}

TEST_F(AnalysisEngineTests, ACompletedRunLogsItsFileAndDurationUnderEngine) {
    auto sink = std::make_shared<CapturingLogSink>();
    auto engine = engineWith(sineScript(44100, 44100), sink);
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));
    ASSERT_NE(run.result(), nullptr);
    // The lines are guarded by the sink's mutex, and the lock is held to the end of the test
    // because the iterator points into them.
    std::lock_guard lock(sink->mutex);
    // Only the start of the message is compared, since the duration after it changes from run to
    // run.
    auto line = std::find_if(sink->lines.begin(), sink->lines.end(), [](const auto& l) {
        return l.message.rfind("Análisis de sine.wav en ", 0) == 0;
    });
    ASSERT_NE(line, sink->lines.end());
    EXPECT_EQ(line->category, "Engine");
    EXPECT_EQ(line->level, LogLevel::info);
}

TEST_F(AnalysisEngineTests, ADecoderDeliveringMoreThanAskedIsHeldToTheRequest) {
    class Greedy : public AudioDecoding {
      public:
        explicit Greedy(AudioFileInfo info) : info_(std::move(info)) {}
        const AudioFileInfo& info() const override { return info_; }
        // Fills the buffer but claims four times its capacity, three times over, and then reports
        // the end. An engine that believed the returned count would read past the buffer.
        int64_t read(PCMBuffer& buffer, int64_t) override {
            buffer.frameLength = buffer.capacity;
            return served_++ < 3 ? buffer.capacity * 4 : 0;
        }
        void seek(int64_t) override {}

      private:
        AudioFileInfo info_;
        int served_ = 0;
    };
    // The declared length of 0 makes the engine read until the decoder returns 0. Each opening
    // gets a new decoder, so its counter starts from zero.
    AnalysisEngine engine(registryWith(std::make_shared<DecoderProvider>(
        "Greedy", std::set<std::string>{"wav"},
        [info = fakeInfo(file, rate, 0)](const auto&, int64_t) { return std::make_shared<Greedy>(info); })));
    Recorded run = drain(engine.analyze(file, SpectrogramSettings{}));
    EXPECT_NE(run.result(), nullptr);
}

TEST_F(AnalysisEngineTests, AMeasuredRunHandsBackTheCutoffEvidenceOfItsVerdict) {
    // Loud, deterministic white noise: the cutoff detector finds evidence in it.
    FakeDecoderScript script = sineScript(5 * 44100, 5 * 44100);
    script.sample = [](int64_t frame, int64_t channel) {
        const double x = std::sin(double(frame) * 12.9898 + double(channel) * 78.233) * 43758.5453;
        return float(x - std::floor(x)) - 0.5f;
    };
    auto engine = engineWith(script);

    // The last argument asks for evidence explicitly. It is false here and the evidence still
    // comes back, because a whole-file run needs it for its verdict.
    const auto whole = engine.runMeasured(file, SpectrogramSettings{}, {}, {}, false);
    ASSERT_TRUE(whole.cutoffEvidence);
    EXPECT_EQ(whole.cutoffEvidence, CutoffDetector::detect(whole.result.spectrogram));
    // Holds only if the same input gives the same values every time and none of them is NaN, which
    // would make equal spectrograms compare as different.
    EXPECT_EQ(whole.result, engine.run(file, SpectrogramSettings{}, {}, {}));

    // A time range makes no verdict, so the evidence is measured only when asked for.
    const auto range = engine.runMeasured(file, settingsWithRange(1.0, 4.0), {}, {}, false);
    EXPECT_FALSE(range.cutoffEvidence);
    // Asking for the evidence must not bring a verdict with it: the quality stays empty for a time
    // range.
    const auto asked = engine.runMeasured(file, settingsWithRange(1.0, 4.0), {}, {}, true);
    EXPECT_FALSE(asked.result.quality);
    ASSERT_TRUE(asked.cutoffEvidence);
    EXPECT_EQ(asked.cutoffEvidence, CutoffDetector::detect(asked.result.spectrogram));
}
