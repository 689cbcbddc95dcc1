#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace ulvic {

// The library's one error type; `description()` says what went wrong in plain words.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

// The file is of the reader's own format, but its header declares what no stream can have: a sample rate the
// reader cannot use, no samples at all, or more samples than its own data can hold. Unlike other errors it
// is a verdict on the file, not on the reader, so a caller with several readers need not try the others.
// `sampleRate()` is the declared rate when that is what is wrong.
class ImpossibleHeaderError : public Error {
  public:
    explicit ImpossibleHeaderError(const std::string& description,
                                   std::optional<double> sampleRate = std::nullopt)
        : Error(description), sampleRate_(sampleRate) {}
    std::optional<double> sampleRate() const { return sampleRate_; }

  private:
    std::optional<double> sampleRate_;
};

// The audio ended at frame `presentFrames` of the `declaredFrames` its file declares: the file is cut short
// or damaged. Callers that explain faults in their own words read the two counts; `sampleRate` is the rate
// the counts are at when it differs from the decoder's output rate (DSD samples), else 0.
class TruncatedStreamError : public Error {
  public:
    TruncatedStreamError(const std::string& codec, int64_t presentFrames, int64_t declaredFrames,
                         double sampleRate = 0.0)
        : Error(codec + ": the audio ends at frame " + std::to_string(presentFrames) + " of " +
                std::to_string(declaredFrames) + " (truncated or corrupt file)"),
          presentFrames_(presentFrames), declaredFrames_(declaredFrames), sampleRate_(sampleRate) {}
    int64_t presentFrames() const { return presentFrames_; }
    int64_t declaredFrames() const { return declaredFrames_; }
    double sampleRate() const { return sampleRate_; }

  private:
    int64_t presentFrames_;
    int64_t declaredFrames_;
    double sampleRate_;
};

} // namespace ulvic
