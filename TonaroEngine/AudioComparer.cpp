/*
 * Runs a full engine analysis of two files side by side, each with a tap that keeps the samples
 * its decoder delivers, then works on the two mono mixes. compare waits for both analyses before
 * it reads either, finds the offset between them and cuts out the time they share. Bit-identical
 * files skip the search for the offset, and files whose analyses already sit on one grid skip the
 * second round of transforms; the rest go through spectrogramOf at the lower of the two rates.
 */
#include "TonaroEngine/AudioComparer.h"

#include "TonaroDSP/AudioAligner.h"
#include "TonaroDSP/DifferenceSpectrogram.h"
#include "TonaroDSP/Resampler.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDSP/SpectrogramBuilder.h"
#include "TonaroDomain/TonaroError.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "TonaroEngine/SampleTap.h"
#include "TonaroEngine/TappingDecoderProvider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <span>

namespace tonaro {

namespace {

// The share of a comparison's work the two analyses make up, for its progress.
constexpr double analysesShare = 0.9;

// One file's analysis with the samples its decoder delivered.
struct TappedAnalysis {
    AnalysisEngine::MeasuredResult measured;
    SampleTap tap;
    std::string decoderName;
};

// Wraps each provider of the registry so that whichever one opens the file feeds the same tap,
// then runs an engine of its own on the wrapped copies. The caller's registry only lends its
// providers.
TappedAnalysis analyseTapped(const DecoderRegistry& registry, const std::filesystem::path& file,
                             const SpectrogramSettings& settings, const std::shared_ptr<LogSink>& logSink,
                             const std::function<void(double)>& progress,
                             const std::function<bool()>& isCancelled) {
    auto tap = std::make_shared<SampleTap>();
    std::vector<DecoderRegistry::Provider> providers;
    for (const DecoderRegistry::Provider& provider : registry.providers())
        providers.push_back(std::make_shared<TappingDecoderProvider>(provider, tap));
    // Told on this thread, which is the one that opens the file.
    std::string decoderName;
    AnalysisEngine engine(
        DecoderRegistry(
            std::move(providers), [&decoderName](const std::string& name) { decoderName = name; }, logSink),
        // One decoder from the start to the end, so the tap sees the file once and in order.
        {.batchWidth = 1, .singleFileStrategy = AnalysisEngine::SingleFileStrategy::pipelined, .logSink = logSink});
    // Without a progress callback this stays empty; with one, it passes on the progress events and
    // drops the rest.
    std::function<void(AnalysisEvent)> emit;
    if (progress)
        emit = [&progress](const AnalysisEvent& event) {
            if (const auto* step = std::get_if<AnalysisProgress>(&event))
                progress(step->fraction);
        };
    AnalysisEngine::MeasuredResult measured = engine.runMeasured(file, settings, emit, isCancelled, false);
    // Samples missing or out of order would spoil both the digest and the alignment, so the
    // comparison fails here instead.
    if (!tap->isComplete())
        throw TonaroError::analysisFailed("el decodificador no entregó el audio en orden");
    return {std::move(measured), std::move(*tap), std::move(decoderName)};
}

// The spectrogram of `samples` with `settings`, built as the engine builds one, at `commonRate`: a file
// at a higher rate is resampled first, so that both spectrograms share one grid and every cell has the same
// bandwidth (a noise's level per bin depends on it).
Spectrogram spectrogramOf(std::span<const float> samples, double sampleRate, double commonRate,
                          const SpectrogramSettings& settings) {
    // Declared outside the branch because `samples` may point into it until the end of the
    // function. At the common rate it stays empty and the caller's samples are read directly.
    std::vector<float> resampled;
    if (sampleRate > commonRate) {
        resampled = Resampler::downsample(samples, sampleRate, commonRate);
        samples = resampled;
        sampleRate = commonRate;
    }
    std::unique_ptr<SpectrogramBuilder> builder = SpectrogramBuilder::make(
        settings, static_cast<int64_t>(samples.size()), AnalysisEngine::chunkColumnCount, sampleRate);
    if (!builder)
        throw TonaroError::analysisFailed("Parámetros de FFT inválidos");
    Spectrogram spectrogram(builder->layout(), Spectrogram::emptyValue);
    // The last piece may be shorter: 10 samples in blocks of 4 would go in as 4, 4 and 2. With no
    // samples the loop is skipped and only finish() is called.
    for (size_t start = 0; start < samples.size(); start += size_t(AnalysisEngine::readBlockFrames))
        for (const SpectrogramChunk& chunk : builder->append(samples.subspan(
                 start, std::min(samples.size() - start, size_t(AnalysisEngine::readBlockFrames)))))
            spectrogram.apply(chunk);
    for (const SpectrogramChunk& chunk : builder->finish())
        spectrogram.apply(chunk);
    return spectrogram;
}

ComparisonResult::Side sideOf(const TappedAnalysis& analysis) {
    return {analysis.measured.result.info, analysis.measured.result.quality, analysis.tap.frameCount()};
}

} // namespace

AudioComparer::AudioComparer(DecoderRegistry registry, std::shared_ptr<LogSink> logSink)
    : registry_(std::move(registry)), logSink_(std::move(logSink)) {}

AudioComparer::AudioComparer() : AudioComparer(DecoderRegistry(defaultProviders())) {}

AudioComparer::MeasuredComparison AudioComparer::compare(const std::filesystem::path& first,
                                                         const std::filesystem::path& second,
                                                         SpectrogramSettings settings,
                                                         const Observer& observer) const {
    settings.channel = ChannelSelection::mix();
    settings.timeRange = std::nullopt;
    if (settings.fftSize.log2 < 1 || settings.fftSize.log2 > AnalysisEngine::maximumTransformLog2)
        throw TonaroError::analysisFailed("Parámetros de FFT inválidos");

    // The two analyses make up most of the work; each reports half of it.
    std::atomic<double> firstDone{0.0};
    std::atomic<double> secondDone{0.0};
    // Each side stores its own fraction and reports the weighted sum of both: with the first at
    // 0.6 and the second at 0.2, the observer hears 0.9 * 0.5 * 0.8 = 0.36. The fractions are
    // atomic because either thread reads both.
    const auto sideProgress = [&observer, &firstDone, &secondDone](std::atomic<double>& done) {
        return std::function<void(double)>([&observer, &firstDone, &secondDone, &done](double fraction) {
            done.store(fraction);
            if (observer.progress)
                observer.progress(analysesShare * 0.5 * (firstDone.load() + secondDone.load()));
        });
    };
    const std::function<void(double)> firstProgress = sideProgress(firstDone);
    const std::function<void(double)> secondProgress = sideProgress(secondDone);
    const auto checkCancellation = [&observer] {
        if (observer.isCancelled && observer.isCancelled())
            throw AnalysisCancelled();
    };

    // The second file gets its own thread while the first runs on this one. The lambda borrows
    // locals of this call, so it must end before compare does.
    auto secondRun = std::async(std::launch::async, [&] {
        return analyseTapped(registry_, second, settings, logSink_, secondProgress, observer.isCancelled);
    });
    std::optional<TappedAnalysis> a;
    try {
        a = analyseTapped(registry_, first, settings, logSink_, firstProgress, observer.isCancelled);
    } catch (...) {
        // Waiting without get() leaves an error of the second analysis unread, so the first file's
        // error is the one thrown when both fail.
        secondRun.wait();
        throw;
    }
    TappedAnalysis b = secondRun.get();
    checkCancellation();

    MeasuredComparison out;
    out.firstEvidence = a->measured.cutoffEvidence;
    out.secondEvidence = b.measured.cutoffEvidence;
    out.firstDecoderName = a->decoderName;
    out.secondDecoderName = b.decoderName;
    ComparisonResult& result = out.result;
    result.first = sideOf(*a);
    result.second = sideOf(b);

    const double firstRate = a->measured.result.info.sampleRate;
    const double secondRate = b.measured.result.info.sampleRate;
    // Written as a negated comparison so that NaN is rejected along with zero and negative rates,
    // before the divisions below.
    if (!(firstRate > 0.0) || !(secondRate > 0.0))
        throw TonaroError::analysisFailed("frecuencia de muestreo no válida");
    result.sampleRatesDiffer = firstRate != secondRate;
    // Above half the lower rate only one of the files can hold content: 44100 and 96000 Hz give a
    // common limit of 22050 Hz.
    const double commonRate = std::min(firstRate, secondRate);
    result.commonBandLimit = commonRate / 2.0;
    result.bitIdentical = a->tap.channelCount() == b.tap.channelCount() && !result.sampleRatesDiffer &&
                          a->tap.frameCount() == b.tap.frameCount() && a->tap.digest() == b.tap.digest();

    const std::vector<float> firstMono = a->tap.takeMono();
    const std::vector<float> secondMono = b.tap.takeMono();

    if (observer.progress)
        observer.progress(analysesShare);
    if (result.bitIdentical) {
        // The same samples line up at 0 whatever their envelope looks like.
        result.alignment = {true, 0, 0.0, 1.0, 1.0};
    } else {
        const AudioAligner::Result found = AudioAligner::align(firstMono, firstRate, secondMono, secondRate);
        result.alignment = {found.aligned, found.offsetFrames, double(found.offsetFrames) / firstRate,
                            found.correlation, found.sampleCorrelation};
    }

    // The shared stretch, in frames of the first file, and the same time in the second.
    const int64_t offset = result.alignment.offsetFrames;
    const double ratio = secondRate / firstRate;
    const auto firstLength = static_cast<int64_t>(firstMono.size());
    const auto secondLength = static_cast<int64_t>(secondMono.size());
    // Frame f of the first file falls at (f + offset) * ratio in the second. With 1000 frames
    // against 2000 at twice the rate and an offset of -100, begin is 100, end is min(1000, 1000 +
    // 100) = 1000, and the second file's stretch runs from 0 to 1800.
    const int64_t begin = std::max<int64_t>(0, -offset);
    // The outer max turns files that share no time into an empty stretch instead of one of
    // negative length.
    const int64_t end =
        std::max(begin, std::min(firstLength,
                                 static_cast<int64_t>(std::floor(double(secondLength) / ratio)) - offset));
    // Rounding can land past the second file's last frame, so both bounds are clamped, and the end
    // is also kept from falling before the beginning.
    const auto secondBegin =
        std::clamp<int64_t>(std::llround(double(begin + offset) * ratio), 0, secondLength);
    const auto secondEnd =
        std::clamp<int64_t>(std::llround(double(end + offset) * ratio), secondBegin, secondLength);
    result.overlapSeconds = double(end - begin) / firstRate;

    // Files that line up from their first frames over the same length, as the analyses read them, share the
    // analyses' spectrograms column for column: their difference needs no transform of its own.
    const Spectrogram& firstAnalysed = a->measured.result.spectrogram;
    const Spectrogram& secondAnalysed = b.measured.result.spectrogram;
    // The subtraction pairs cells by position, so the start, rate, length and layout must all
    // agree, and each file's stated frame count must equal the number of samples tapped. One
    // mismatch sends the pair on to new spectrograms of the shared stretch.
    const bool analysesLineUp = offset == 0 && !result.sampleRatesDiffer && firstLength == secondLength &&
                                result.first.info.frameCount == firstLength &&
                                result.second.info.frameCount == secondLength &&
                                firstAnalysed.layout == secondAnalysed.layout;
    if (analysesLineUp) {
        result.difference = DifferenceSpectrogram::between(firstAnalysed, secondAnalysed);
        result.bands = DifferenceSpectrogram::bandSummary(result.difference, result.commonBandLimit);
        // Moved only after the difference is made, since `firstAnalysed` and `secondAnalysed`
        // refer to these same objects.
        out.firstSpectrogram = std::move(a->measured.result.spectrogram);
        out.secondSpectrogram = std::move(b.measured.result.spectrogram);
        return out;
    }
    checkCancellation();

    // The band means do not depend on how finely time is cut, and a coarser difference touches less memory.
    SpectrogramSettings differenceSettings = settings;
    // A setting of 4000 columns becomes 1024, while one of 600 stays at 600.
    differenceSettings.maximumColumnCount = std::min(settings.maximumColumnCount, differenceColumnCount);
    const std::span<const float> firstShared =
        std::span<const float>(firstMono).subspan(size_t(begin), size_t(end - begin));
    const std::span<const float> secondShared =
        std::span<const float>(secondMono).subspan(size_t(secondBegin), size_t(secondEnd - secondBegin));
    auto secondSpectrogram = std::async(
        std::launch::async, [&] { return spectrogramOf(secondShared, secondRate, commonRate, differenceSettings); });
    Spectrogram firstSpectrogram;
    try {
        firstSpectrogram = spectrogramOf(firstShared, firstRate, commonRate, differenceSettings);
    } catch (...) {
        // The other build still reads the mono samples and settings of this call, so it has to
        // finish before the exception leaves.
        secondSpectrogram.wait();
        throw;
    }
    result.difference = DifferenceSpectrogram::between(firstSpectrogram, secondSpectrogram.get());
    result.bands = DifferenceSpectrogram::bandSummary(result.difference, result.commonBandLimit);
    out.firstSpectrogram = std::move(a->measured.result.spectrogram);
    out.secondSpectrogram = std::move(b.measured.result.spectrogram);
    return out;
}

} // namespace tonaro
