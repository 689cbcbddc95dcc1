#pragma once

#include "TonaroDSP/RealFFT.h"
#include "TonaroDomain/SpectrogramChunk.h"
#include "TonaroDomain/SpectrogramLayout.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tonaro {

// Streaming short-time Fourier transform with 50 % overlap. The windows expected for the announced frame
// count are spread evenly over a fixed number of columns and averaged in the power domain; finished columns
// come out in dB (0 dB = a full-scale sine) in chunks of chunkColumnCount columns. Life: make → append … →
// finish (once).
class SpectrogramBuilder {
  public:
    // frameCount may be 0 or negative when the length is unknown (one column then). Nothing when the
    // transform size is not a power of two of at least 2, the transform cannot be planned, or sampleRate (Hz)
    // is not positive.
    static std::unique_ptr<SpectrogramBuilder> make(const SpectrogramSettings& settings, int64_t frameCount,
                                                    int64_t chunkColumnCount, double sampleRate);

    const SpectrogramLayout& layout() const { return layout_; }

    // Feeds mono samples; returns the chunks they completed, in column order (often none).
    std::vector<SpectrogramChunk> append(std::span<const float> samples);
    // Transforms what is left, pads missing columns at −200 dB and returns the remaining chunks. After it
    // every column 0…columnCount−1 has been handed out exactly once.
    std::vector<SpectrogramChunk> finish();

    int64_t hopSize() const { return hopSize_; }
    int64_t estimatedWindowCount() const { return estimatedWindowCount_; }
    int64_t chunkColumnCount() const { return chunkColumnCount_; }
    float referencePower() const { return referencePower_; }

  private:
    SpectrogramBuilder(SpectrogramLayout layout, std::unique_ptr<RealFFT> fft, std::vector<float> window,
                       int64_t estimatedWindowCount, int64_t chunkColumnCount);

    void transformWindow(int64_t offset, std::vector<SpectrogramChunk>& out);
    void finishColumn(std::vector<SpectrogramChunk>& out);
    void handOutChunk(std::vector<SpectrogramChunk>& out);

    SpectrogramLayout layout_;
    std::unique_ptr<RealFFT> fft_;
    std::vector<float> window_;
    int64_t hopSize_;
    int64_t estimatedWindowCount_;
    int64_t chunkColumnCount_;
    float referencePower_;
    std::vector<float> pending_;
    int64_t readOffset_ = 0;
    int64_t windowIndex_ = 0;
    std::vector<float> windowed_;
    std::vector<float> power_;
    std::vector<float> accumulator_;
    int64_t accumulatedWindows_ = 0;
    int64_t currentColumn_ = 0;
    int64_t finishedColumns_ = 0;
    std::vector<float> chunkValues_;
    int64_t chunkStart_ = 0;
    bool finished_ = false; // append and finish do nothing after the first finish
};

} // namespace tonaro
