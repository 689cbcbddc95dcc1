#pragma once

#include "TonaroDSP/RealFFT.h"
#include "TonaroDomain/SpectrogramChunk.h"
#include "TonaroDomain/SpectrogramLayout.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <cstdint>
#include <limits>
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

    // The first window whose target column is `column` or a later one: the window a run split into
    // segments of whole columns starts that column's segment with. 0 for column 0 and below; the window
    // count for columns at or beyond columnCount.
    int64_t firstWindowOfColumn(int64_t column) const;
    // Restricts this builder to the columns firstColumn…endColumn−1 of the whole run, for one segment of a
    // run split among several builders. The first sample appended must be that of firstWindowOfColumn
    // (firstColumn) × hopSize of the whole run. When endColumn < columnCount, append stops after the last
    // window of column endColumn − 1 and hands out that column and any partly filled chunk at once; finish
    // then does nothing. A segment that ends early (finish before it is complete) finishes as the whole run
    // would have: tail window and padding up to columnCount. Call before the first append; every value
    // handed out equals that of the same column of an unrestricted run, summed in the same order.
    void restrictToColumns(int64_t firstColumn, int64_t endColumn);
    // A restricted builder has handed out every column of its range; an unrestricted one never is.
    bool isComplete() const { return complete_; }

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
    int64_t stopWindow_ =
        std::numeric_limits<int64_t>::max(); // windows from this index on belong to a later segment
    bool complete_ = false;                  // the restricted range has been handed out
};

} // namespace tonaro
