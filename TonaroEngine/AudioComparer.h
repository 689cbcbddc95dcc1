#pragma once

#include "TonaroDSP/CutoffDetector.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/ComparisonResult.h"
#include "TonaroDomain/Logger.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tonaro {

// Compares two audio files: analyses each as the engine does (verdict included), keeping the mono mix of
// what its decoder delivers; then aligns the two mixes, builds the spectrogram of each over the time they
// share and subtracts them. Each file is decoded once; the two run side by side. Holds only the registry,
// so one comparer may serve concurrent comparisons.
class AudioComparer {
  public:
    // Most columns of the difference spectrogram.
    static constexpr int64_t differenceColumnCount = 1024;

    explicit AudioComparer(DecoderRegistry registry, std::shared_ptr<LogSink> logSink = LogSink::standard());
    // The standard decoder registry.
    AudioComparer();

    const DecoderRegistry& registry() const { return registry_; }

    // A comparison with what each file's verdict was made from.
    struct MeasuredComparison {
        ComparisonResult result;
        std::optional<CutoffDetector::Result> firstEvidence;
        std::optional<CutoffDetector::Result> secondEvidence;
        std::string firstDecoderName;
        std::string secondDecoderName;
        // Each file's own spectrogram as its analysis made it, over the whole file at its own rate (what a
        // viewer shows side by side).
        Spectrogram firstSpectrogram;
        Spectrogram secondSpectrogram;
    };

    // Who watches a comparison: `progress` (may be empty) hears the fraction done, 0…1, from the threads
    // that do the work, so it must be safe to call from any thread; `isCancelled` (may be empty) is asked
    // between blocks, and a true answer raises AnalysisCancelled.
    struct Observer {
        std::function<void(double fraction)> progress;
        std::function<bool()> isCancelled;
    };

    // `settings` serve both analyses and the difference spectrogram, which spans the shared time: the
    // analyses' own spectrograms subtracted when the files line up from their first frames over the same
    // length, otherwise spectrograms of the shared stretches with at most differenceColumnCount columns;
    // the comparison always uses the mix of all channels and ignores a time range. Throws TonaroError for a
    // file that cannot be opened or decoded (the first file's error when both fail).
    MeasuredComparison compare(const std::filesystem::path& first, const std::filesystem::path& second,
                               SpectrogramSettings settings = {}, const Observer& observer = {}) const;

  private:
    DecoderRegistry registry_;
    std::shared_ptr<LogSink> logSink_;
};

} // namespace tonaro
