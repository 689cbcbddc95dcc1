/*
 * Checks that analysing a file in parallel segments gives what one sequential pass gives: the same
 * chunks in the same order, the same spectrogram, verdict and error. A comparison takes its
 * reference from sequentialRun, then segmentedRun plans or accepts column cuts and runs
 * SegmentedAnalysis over them, with both sides collected in Recorded. Files made by ffmpeg cover
 * the formats, while scripted fake decoders cover wrong lengths, failures and cancellation and
 * count the decoders still open. The last tests go through AnalysisEngine itself and check the
 * plan's arithmetic without decoding anything.
 */
#include "TonaroDSP/QualityAnalyzer.h"
#include "TonaroDSP/SpectrogramBuilder.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "TonaroEngine/SegmentedAnalysis.h"
#include "support/AudioFixtures.h"
#include "support/FakeDecoding.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace tonaro;
using namespace tonaro::testing;
namespace fs = std::filesystem;

namespace {

// Must agree with the s=44100 written into the ffmpeg source in signalArguments, which turns frame
// counts into seconds with it.
constexpr double rate = 44100.0;

// What a run sent and produced.
struct Recorded {
    std::vector<SpectrogramChunk> chunks;
    std::vector<double> progress;
    Spectrogram spectrogram;
    std::optional<QualityReport> quality;
    std::optional<TonaroError> error;
    bool cancelled = false;

    // Keeps chunks and progress in order of arrival, so comparing two Recorded also compares the
    // order of sending. Any other kind of event is dropped.
    void take(AnalysisEvent event) {
        if (auto* chunk = std::get_if<SpectrogramChunk>(&event))
            chunks.push_back(std::move(*chunk));
        else if (auto* progressEvent = std::get_if<AnalysisProgress>(&event))
            progress.push_back(progressEvent->fraction);
    }
};

// The reference side of the comparisons. The strategy is forced to sequential, because the
// automatic one may split the file and the test would then compare one split run with another.
Recorded sequentialRun(const DecoderRegistry& registry, const fs::path& file,
                       const SpectrogramSettings& settings) {
    const AnalysisEngine engine(registry,
                                {.singleFileStrategy = AnalysisEngine::SingleFileStrategy::sequential});
    Recorded recorded;
    try {
        AnalysisResult result =
            engine.run(file, settings, [&](AnalysisEvent event) { recorded.take(std::move(event)); }, {});
        recorded.spectrogram = std::move(result.spectrogram);
        recorded.quality = std::move(result.quality);
    } catch (const TonaroError& error) {
        // The chunks received before the error stay in `recorded`, and the failure test compares
        // against them; spectrogram and quality keep their defaults.
        recorded.error = error;
    }
    return recorded;
}

// The split run as the engine prepares it: the file's decoder positioned at the span's start, the run's
// layout, then SegmentedAnalysis over `cuts` (or its own plan for `segments` when `cuts` is empty).
struct SplitRun {
    Recorded recorded;
    std::vector<int64_t> cuts;
};

// The tests call this instead of the engine so that they can choose the cuts, the cancellation
// check and whether anyone listens. Errors and cancellation end up in the result rather than
// leaving the function, and the decoder lives inside the try block, so it is released before the
// caller looks at the log of open decoders.
SplitRun segmentedRun(const DecoderRegistry& registry, const fs::path& file,
                      const SpectrogramSettings& settings, int64_t segments,
                      std::function<std::vector<int64_t>(int64_t columns)> cutsFor = {},
                      std::function<bool()> isCancelled = {}, bool listen = true) {
    SplitRun run;
    try {
        const auto decoder = registry.makeDecoder(file, settings.streamIndex);
        const AudioFileInfo info = decoder->info();
        SegmentedAnalysis::Span span{0, info.frameCount, info.frameCount};
        // Seconds become frames by truncation, and both ends are clamped to the file, so a range
        // beyond the end gives an empty span instead of a negative one. For 0.37 to 2.9 s at 44100
        // Hz the span runs from about frame 16,317 to frame 127,890.
        if (settings.timeRange) {
            span.firstFrame =
                std::min(info.frameCount, static_cast<int64_t>(settings.timeRange->lower * info.sampleRate));
            span.lastFrame =
                std::min(info.frameCount, static_cast<int64_t>(settings.timeRange->upper * info.sampleRate));
            span.framesToAnalyse = span.lastFrame - span.firstFrame;
            decoder->seek(span.firstFrame);
        }
        // The 24 columns per chunk given here, to SegmentedAnalysis below and in the explicit cuts
        // of the file cases must be the same number, since cuts have to fall on chunk boundaries
        // of this layout.
        const auto builder = SpectrogramBuilder::make(settings, span.framesToAnalyse, 24, info.sampleRate);
        const SegmentedAnalysis analysis(registry, file, settings, span, AnalysisEngine::readBlockFrames, 24);
        // Stored before the run starts, so the tests can still check the number of cuts after a
        // failure or a cancellation. The minimum of 10,000 frames is low enough for short fixtures
        // to split: 88,203 frames in 4 segments leave about 22,000 each.
        run.cuts = cutsFor ? cutsFor(builder->layout().columnCount)
                           : analysis.plan(segments, info.sampleRate, 10000);
        // Sized for the whole layout up front, because the run fills this object through a
        // reference instead of returning one.
        run.recorded.spectrogram = Spectrogram(builder->layout(), Spectrogram::emptyValue);
        // Left empty when `listen` is false; an empty function is how the run learns that there is
        // no listener.
        std::function<void(AnalysisEvent)> emit;
        if (listen)
            emit = [&](AnalysisEvent event) { run.recorded.take(std::move(event)); };
        const auto bitDepth =
            analysis.run(decoder, run.cuts, info.isLossless && info.bitsPerSample.has_value(),
                         run.recorded.spectrogram, emit, isCancelled);
        // A time range gets no verdict, as it covers only part of the file. The sequential run has
        // to leave it out too, or the comparison of `quality` fails.
        if (!settings.timeRange)
            run.recorded.quality = QualityAnalyzer::analyze(run.recorded.spectrogram, info, bitDepth);
    } catch (const TonaroError& error) {
        run.recorded.error = error;
    } catch (const AnalysisCancelled&) {
        run.recorded.cancelled = true;
    }
    return run;
}

// Without a listener (workers write their columns in place): the same spectrogram and verdict.
void expectSameResultsUnheard(const Recorded& split, const Recorded& single) {
    EXPECT_EQ(split.error, single.error);
    EXPECT_EQ(split.spectrogram, single.spectrogram);
    EXPECT_EQ(split.quality, single.quality);
    EXPECT_TRUE(split.chunks.empty() && split.progress.empty());
}

// Progress is not compared value by value with the single pass; it only has to never go back and
// to end at exactly 1.0. The ASSERT protects the call to back(), and when it fails it leaves this
// helper only, not the calling test.
void expectSameResults(const Recorded& split, const Recorded& single) {
    EXPECT_EQ(split.error, single.error);
    EXPECT_EQ(split.chunks, single.chunks);
    EXPECT_EQ(split.spectrogram, single.spectrogram);
    EXPECT_EQ(split.quality, single.quality);
    ASSERT_FALSE(split.progress.empty());
    EXPECT_TRUE(std::is_sorted(split.progress.begin(), split.progress.end()));
    EXPECT_EQ(split.progress.back(), 1.0);
}

// ffmpeg arguments for `channels` channels of distinct noise and tones, exactly `frames` frames long.
std::vector<std::string> signalArguments(int channels, int64_t frames,
                                         const std::vector<std::string>& encoder) {
    // One expression per channel, so `channels` may be 6 at most. They differ so that swapped
    // channels would show in the result.
    const char* expressions[] = {"0.4*random(0)-0.2",  "0.3*sin(2*PI*440*t)+0.1*random(1)",
                                 "0.3*random(2)-0.15", "0.2*sin(2*PI*3000*t)",
                                 "0.25*random(3)-0.1", "0.2*sin(2*PI*90*t)+0.05*random(4)"};
    std::ostringstream source;
    source << "aevalsrc=exprs=";
    for (int c = 0; c < channels; ++c)
        source << (c ? "|" : "") << expressions[c];
    // Asks for 0.1 s more than needed, as the stream prints the duration with six significant
    // digits and could round it down. atrim then cuts at the exact sample: for 700 frames about
    // 5,110 are generated and 700 kept.
    source << ":s=44100:d=" << (static_cast<double>(frames) / rate + 0.1);
    std::vector<std::string> arguments{"-f",         "lavfi", "-i",
                                       source.str(), "-af",   "atrim=end_sample=" + std::to_string(frames)};
    arguments.insert(arguments.end(), encoder.begin(), encoder.end());
    return arguments;
}

// One file and the way to split it. Either `segments` is positive and the plan chooses the cuts,
// or it is 0 and `cuts` computes them from the column count. ffmpeg picks the container from the
// extension of `fileName`.
struct FileCase {
    const char* name;
    const char* fileName;
    std::vector<std::string> encoder;
    int channels;
    int64_t frames;
    int64_t fftLog2;
    int64_t maximumColumnCount;
    std::optional<TimeRange> timeRange;
    int64_t segments; // asked of the plan; 0 with explicit cuts
    std::function<std::vector<int64_t>(int64_t columns)> cuts;
    bool onTheGrid = true; // samples on the 24-bit grid, so that the verdict has a bit depth
};

class SegmentedFiles : public ::testing::TestWithParam<FileCase> {
  protected:
    TemporaryDirectory directory;
};

// The split run gives the single pass's chunks, spectrogram and verdict, value for value, on files of every
// format whose decoder seeks exactly.
TEST_P(SegmentedFiles, EqualTheSinglePass) {
    const FileCase& test = GetParam();
    const fs::path file = directory.path() / test.fileName;
    generateWithFFmpeg(signalArguments(test.channels, test.frames, test.encoder), file);
    const DecoderRegistry registry(defaultProviders());
    SpectrogramSettings settings;
    settings.fftSize = FFTSize(test.fftLog2);
    settings.maximumColumnCount = test.maximumColumnCount;
    settings.timeRange = test.timeRange;

    const Recorded single = sequentialRun(registry, file, settings);
    ASSERT_FALSE(single.error) << single.error->message();
    const SplitRun split = segmentedRun(registry, file, settings, test.segments, test.cuts);
    // n segments have n + 1 boundaries. Without this check a plan that declined to split would
    // pass the comparison while testing nothing.
    if (test.segments > 0) {
        EXPECT_EQ(static_cast<int64_t>(split.cuts.size()) - 1, test.segments)
            << "the plan did not split as asked";
    }
    expectSameResults(split.recorded, single);
    // Runs the same split again with no listener, which takes the path where workers write
    // straight into the shared spectrogram.
    expectSameResultsUnheard(
        segmentedRun(registry, file, settings, test.segments, test.cuts, {}, false).recorded, single);
    if (!settings.timeRange) {
        ASSERT_TRUE(single.quality);
        EXPECT_EQ(single.quality->effectiveBitDepth.has_value(), test.onTheGrid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SegmentedFiles,
    ::testing::Values(
        FileCase{"Wav16Stereo", "a.wav", {"-c:a", "pcm_s16le"}, 2, 132'301, 9, 4096, std::nullopt, 3, {}},
        FileCase{"Flac6Channels",
                 "a.flac",
                 {"-c:a", "flac", "-sample_fmt", "s16"},
                 6,
                 99'999,
                 10,
                 4096,
                 std::nullopt,
                 2,
                 {}},
        FileCase{"WavPackMono",
                 "a.wv",
                 {"-c:a", "wavpack", "-sample_fmt", "s16p"},
                 1,
                 120'001,
                 11,
                 4096,
                 std::nullopt,
                 2,
                 {}},
        FileCase{"Aiff24FewColumns", "a.aiff", {"-c:a", "pcm_s24be"}, 2, 88'203, 8, 100, std::nullopt, 4, {}},
        FileCase{"CafFloat",
                 "a.caf",
                 {"-c:a", "pcm_f32le"},
                 2,
                 77'777,
                 12,
                 4096,
                 std::nullopt,
                 0,
                 [](int64_t columns) {
                     // The first segment holds a single chunk and the second all the rest, the
                     // opposite of OneShortSegment.
                     return std::vector<int64_t>{0, 24, columns};
                 },
                 false},
        FileCase{"Flac24TimeRange",
                 "a.flac",
                 {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"},
                 2,
                 150'001,
                 10,
                 4096,
                 TimeRange{0.37, 2.9},
                 3,
                 {}},
        // The first segment is long, the last holds one chunk.
        FileCase{"OneShortSegment",
                 "a.wav",
                 {"-c:a", "pcm_s16le"},
                 2,
                 100'003,
                 9,
                 4096,
                 std::nullopt,
                 0,
                 [](int64_t columns) {
                     // Rounds down to a chunk boundary that lies strictly before the end. With 100
                     // columns the cut is 99 / 24 * 24 = 96 and the last segment has 4 columns;
                     // with 96 it is 72, where dividing 96 itself would give 96 and an empty
                     // segment.
                     return std::vector<int64_t>{0, (columns - 1) / 24 * 24, columns};
                 }},
        // Fewer frames than one window: one column, one segment.
        FileCase{"ShorterThanOneWindow",
                 "a.wav",
                 {"-c:a", "pcm_s16le"},
                 2,
                 700,
                 11,
                 4096,
                 std::nullopt,
                 0,
                 [](int64_t columns) {
                     return std::vector<int64_t>{0, columns};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Hands out fakes that claim exact seeking (the fake follows positions exactly); with `laterGate`, every
// decoder but the first waits at that gate before its first read (the first one is the run's own, the later
// ones its workers').
DecoderRegistry::Provider exactFakeProvider(FakeDecoderScript script, std::shared_ptr<Gate> laterGate) {
    script.seeksExactly = true;
    // Shared through a pointer so that copies of the provider's lambda count together, and atomic
    // because workers may open their decoders at the same time.
    auto made = std::make_shared<std::atomic<int>>(0);
    return fakeProvider({"wav"}, [script, laterGate, made](const fs::path&, int64_t) {
        FakeDecoderScript copy = script;
        // The old value is 0 for the first decoder only. With a gate, the registry must therefore
        // not be used for a sequential run beforehand: that run would take the first place and the
        // split run's own decoder would wait too.
        if ((*made)++ > 0)
            copy.gate = laterGate;
        return copy;
    });
}

// Every frame 16-bit noise-like, so that any misplaced sample changes the picture.
float scripted(int64_t channel, int64_t frame) {
    // Multiplying by a large odd constant scatters neighbouring frames, and the result is a
    // multiple of 1/32768 from -0.5 to just under 0.5. For channel 0, frame 0 gives -0.5 and frame
    // 1 gives (28403 - 16384) / 32768, about 0.367. It depends on nothing but channel and frame,
    // so any decoder can start anywhere and deliver the same samples.
    const uint64_t mixed =
        static_cast<uint64_t>(frame) * 2654435761u + static_cast<uint64_t>(channel) * 40503u;
    return static_cast<float>(static_cast<int64_t>((mixed >> 7) % 32768) - 16384) / 32768.0f;
}

int threadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

class SegmentedFakes : public ::testing::Test {
  protected:
    // The file only has to exist; the samples come from `scripted`.
    void SetUp() override { writeBytes(file, "x"); }

    // `declared` is the length the decoder reports and the plan relies on, `available` the length
    // it really delivers. Each call points `log` at the new script's log, so its counts belong to
    // the latest registry.
    DecoderRegistry registryFor(int64_t declared, int64_t available,
                                std::optional<int64_t> failAt = std::nullopt,
                                std::shared_ptr<Gate> laterGate = nullptr) {
        FakeDecoderScript script;
        script.info = fakeInfo(file, rate, declared);
        script.availableFrames = available;
        script.sample = scripted;
        script.failAtFrame = failAt;
        log = script.log;
        return DecoderRegistry({exactFakeProvider(script, std::move(laterGate))});
    }

    // Must stay declared before `file`, whose initializer uses it.
    TemporaryDirectory directory;
    fs::path file = directory.path() / "fake.wav";
    std::shared_ptr<DecoderLog> log;
};

// A stream shorter or longer than it declares gives what the single pass gives, wherever it ends.
TEST_F(SegmentedFakes, StreamsOfAnotherLengthThanDeclaredEqualTheSinglePass) {
    const int64_t declared = 400'000;
    SpectrogramSettings settings;
    settings.fftSize = FFTSize(10);
    // An even split of 400,000 has its boundaries near 133,333 and 266,667. The streams thus end
    // inside the first segment, right by the first boundary, inside the second, shortly before the
    // declared end, and beyond it.
    for (const int64_t available :
         {int64_t{60'000}, int64_t{133'337}, int64_t{200'100}, int64_t{399'000}, int64_t{500'000}}) {
        const DecoderRegistry registry = registryFor(declared, available);
        const Recorded single = sequentialRun(registry, file, settings);
        const SplitRun split = segmentedRun(registry, file, settings, 3);
        ASSERT_EQ(split.cuts.size(), 4u);
        SCOPED_TRACE(available);
        expectSameResults(split.recorded, single);
        expectSameResultsUnheard(segmentedRun(registry, file, settings, 3, {}, {}, false).recorded, single);
        EXPECT_EQ(log->alive.load(), 0);
    }
}

// A segment whose decoder fails ends the run with that error and nothing else; the chunks sent before are
// those of the single pass, and every decoder is gone when the run returns.
TEST_F(SegmentedFakes, AFailingSegmentFailsTheRunWithItsError) {
    SpectrogramSettings settings;
    settings.fftSize = FFTSize(10);
    // Frames 49,152, 196,608 and 376,832 fall in the first, second and third segment of 400,000
    // frames.
    for (const int64_t failAt : {int64_t{16'384 * 3}, int64_t{16'384 * 12}, int64_t{16'384 * 23}}) {
        SCOPED_TRACE(failAt);
        const DecoderRegistry registry = registryFor(400'000, 400'000, failAt);
        const Recorded single = sequentialRun(registry, file, settings);
        ASSERT_TRUE(single.error);
        const int before = threadCount();
        const SplitRun split = segmentedRun(registry, file, settings, 3);
        ASSERT_EQ(split.cuts.size(), 4u);
        EXPECT_EQ(split.recorded.error, single.error);
        // Has to come before std::equal, which reads as many chunks from `single` as the split run
        // has sent.
        ASSERT_LE(split.recorded.chunks.size(), single.chunks.size());
        EXPECT_TRUE(
            std::equal(split.recorded.chunks.begin(), split.recorded.chunks.end(), single.chunks.begin()));
        EXPECT_EQ(threadCount(), before);
        EXPECT_EQ(log->alive.load(), 0);
    }
}

// Cancelled before the workers start, while the first segment runs, or while the run waits for a later one
// (its workers held at a gate until then): every worker stops and is joined, no decoder is left open.
TEST_F(SegmentedFakes, CancellationStopsAndJoinsEveryWorker) {
    SpectrogramSettings settings;
    settings.fftSize = FFTSize(10);
    const int64_t frames = 16'384 * 400; // the first segment reads about 100 blocks
    // With about 100 blocks in the first segment, 0 cancels at the very first check, 5 and 60
    // while that segment is being read, and 120 after it, when the run is waiting for a worker.
    for (const int checksBeforeCancelling : {0, 5, 60, 120}) {
        SCOPED_TRACE(checksBeforeCancelling);
        const auto gate = std::make_shared<Gate>();
        const DecoderRegistry registry = registryFor(frames, frames, std::nullopt, gate);
        const int before = threadCount();
        int checks = 0;
        const SplitRun split = segmentedRun(registry, file, settings, 4, {}, [&] {
            if (++checks <= checksBeforeCancelling)
                return false;
            // Opened at the moment of cancelling, so that workers held at the gate can go on,
            // notice the cancellation and end. If it stayed shut, joining them would never finish.
            gate->open();
            return true;
        });
        ASSERT_EQ(split.cuts.size(), 5u);
        EXPECT_TRUE(split.recorded.cancelled);
        EXPECT_FALSE(split.recorded.error);
        EXPECT_EQ(threadCount(), before);
        EXPECT_EQ(log->alive.load(), 0);
        EXPECT_LT(log->framesDelivered.load(), frames) << "the workers read on after the cancellation";
    }
}

// Through the engine: the automatic strategy splits a long FLAC among the processors (each worker opens the
// file again) and gives the sequential run's events and result.
TEST(SegmentedEngine, AutomaticSplitsALongExactFileWithTheSequentialResults) {
    TemporaryDirectory directory;
    const fs::path file = directory.path() / "long.flac";
    generateWithFFmpeg(signalArguments(2, 1'300'001, {"-c:a", "flac", "-sample_fmt", "s16"}), file);
    // Counts the files opened through the registry's callback. It is reset after the sequential
    // run, so the final check sees only the automatic run: its own decoder and at least one
    // worker's make 2.
    auto opened = std::make_shared<std::atomic<int>>(0);
    const DecoderRegistry registry(defaultProviders(), [opened](const std::string&) { ++*opened; });
    const Recorded single = sequentialRun(registry, file, SpectrogramSettings());
    ASSERT_FALSE(single.error);

    const AnalysisEngine engine(registry);
    ASSERT_EQ(engine.options().singleFileStrategy, AnalysisEngine::SingleFileStrategy::automatic);
    Recorded automatic;
    *opened = 0;
    AnalysisResult result = engine.run(file, SpectrogramSettings(),
                                       [&](AnalysisEvent event) { automatic.take(std::move(event)); }, {});
    automatic.spectrogram = std::move(result.spectrogram);
    automatic.quality = std::move(result.quality);
    expectSameResults(automatic, single);
    // With a single processor there is nothing to share the work among, so no split is demanded
    // there.
    if (SegmentedAnalysis::availableProcessorCount() >= 2) {
        EXPECT_GE(opened->load(), 2) << "the file was not split";
    }
}

// The plan cuts on chunk boundaries, never leaves a segment under the minimum, and does not split what is
// too short or of unknown length.
TEST(SegmentedPlan, CutsOnChunksAndKeepsSegmentsLongEnough) {
    SpectrogramSettings settings;
    settings.fftSize = FFTSize(11);
    struct Case {
        int64_t frames;
        int64_t segments;
        int64_t minimum;
        size_t expectedSegments;
    };
    // 26,460,000 frames in 8 parts are about 3.3 million each, above the minimum of 524,288. Asked
    // for 64 with a minimum of 4,194,304, only 6 fit (26,460,000 / 4,194,304 = 6.3). Half of
    // 1,000,000 is 500,000, below 524,288, so that file stays whole, and 0 frames stands for an
    // unknown length.
    for (const auto& test :
         {Case{26'460'000, 2, 1 << 19, 2}, Case{26'460'000, 8, 1 << 19, 8}, Case{26'460'000, 64, 1 << 22, 6},
          Case{1'000'000, 2, 1 << 19, 1}, Case{0, 4, 1 << 19, 1}, Case{2'000'000, 1, 1000, 1}}) {
        // An empty registry and a file that does not exist are enough, because planning opens no
        // decoder.
        const DecoderRegistry registry({});
        const SegmentedAnalysis analysis(registry, "x.wav", settings, {0, test.frames, test.frames}, 16384,
                                         24);
        const auto cuts = analysis.plan(test.segments, rate, test.minimum);
        const auto builder = SpectrogramBuilder::make(settings, test.frames, 24, rate);
        ASSERT_EQ(cuts.size(), test.expectedSegments + 1) << test.frames << " " << test.segments;
        EXPECT_EQ(cuts.front(), 0);
        EXPECT_EQ(cuts.back(), builder->layout().columnCount);
        for (size_t k = 1; k + 1 < cuts.size(); ++k)
            EXPECT_EQ(cuts[k] % 24, 0);
        // Skipped for an unsplit file, which may be shorter than the minimum. A segment's length
        // runs from the first frame of its first window to that of the next segment's, or to the
        // end of the file for the last one.
        for (size_t k = 0; k + 1 < cuts.size() && cuts.size() > 2; ++k) {
            const int64_t end = k + 2 == cuts.size()
                                    ? test.frames
                                    : builder->firstWindowOfColumn(cuts[k + 1]) * builder->hopSize();
            EXPECT_GE(end - builder->firstWindowOfColumn(cuts[k]) * builder->hopSize(), test.minimum);
        }
    }
}

} // namespace
