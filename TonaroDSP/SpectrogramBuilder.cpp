/*
 * Turns a stream of mono samples into averaged dB columns. Samples wait in pending_ until append
 * can read a whole window at readOffset_; transformWindow picks the column for that window and
 * adds its power spectrum to accumulator_. Once a window for a later column arrives, finishColumn
 * averages and converts the open one, and handOutChunk passes on a full group. finish does the
 * same for the tail. windowIndex_ counts windows of the whole run, even in a builder restricted to
 * a segment, so restrictToColumns has to come before the first samples.
 */
#include "TonaroDSP/SpectrogramBuilder.h"

#include "TonaroDSP/DecibelConverter.h"
#include "TonaroDSP/WindowGenerator.h"

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace {
// Floor for the reference power, so the dB conversion never gets a reference of zero.
constexpr float smallestNormalFloat = 1.1754944e-38f;
} // namespace

std::unique_ptr<SpectrogramBuilder> SpectrogramBuilder::make(const SpectrogramSettings& settings,
                                                             int64_t frameCount, int64_t chunkColumnCount,
                                                             double sampleRate) {
    const int64_t n = settings.fftSize.size();
    auto fft = RealFFT::make(n);
    if (!fft || !(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return nullptr;
    const int64_t hop = n / 2;
    const int64_t frames = std::max<int64_t>(frameCount, 0);
    // Counts whole windows only: 10240 frames with n = 2048 give (10240 - 2048) / 1024 + 1 = 9. A
    // padded tail window is not counted and falls into the last column.
    const int64_t estimated = (frames == 0 || frames <= n) ? 1 : (frames - n) / hop + 1;
    SpectrogramLayout layout;
    // Never more columns than expected windows, so each column has at least one window when the
    // announced length is right.
    layout.columnCount = std::max<int64_t>(1, std::min(estimated, settings.effectiveMaximumColumnCount()));
    layout.binCount = n / 2 + 1;
    layout.sampleRate = sampleRate;
    layout.duration = static_cast<double>(frames) / sampleRate;
    return std::unique_ptr<SpectrogramBuilder>(
        new SpectrogramBuilder(layout, std::move(fft), WindowGenerator::coefficients(settings.window, n),
                               estimated, chunkColumnCount));
}

// hopSize_ reads the member fft_, not the parameter, which is null after the move. This relies on
// fft_ being declared before hopSize_ in the class.
SpectrogramBuilder::SpectrogramBuilder(SpectrogramLayout layout, std::unique_ptr<RealFFT> fft,
                                       std::vector<float> window, int64_t estimatedWindowCount,
                                       int64_t chunkColumnCount)
    : layout_(layout), fft_(std::move(fft)), window_(std::move(window)), hopSize_(fft_->size() / 2),
      estimatedWindowCount_(estimatedWindowCount), chunkColumnCount_(std::max<int64_t>(1, chunkColumnCount)) {
    float sum = 0.0f;
    for (float w : window_)
        sum += w;
    // A full-scale sine centred on a bin reaches half the window sum in an unscaled transform. A
    // Hann window of 2048 sums to 1024, so the reference is 512 squared, 262144.
    const float half = 0.5f * sum;
    referencePower_ = std::max(smallestNormalFloat, half * half);

    const auto n = static_cast<size_t>(fft_->size());
    const auto bins = static_cast<size_t>(layout_.binCount);
    windowed_.assign(n, 0.0f);
    power_.assign(bins, 0.0f);
    accumulator_.assign(bins, 0.0f);
    pending_.reserve(4 * n);
    // A caller may ask for huge chunks; never reserve more than the whole spectrogram.
    chunkValues_.reserve(bins * static_cast<size_t>(std::min(chunkColumnCount_, layout_.columnCount)));
}

std::vector<SpectrogramChunk> SpectrogramBuilder::append(std::span<const float> samples) {
    std::vector<SpectrogramChunk> chunks;
    if (finished_)
        return chunks;
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    const int64_t n = fft_->size();
    // With n = 8, a hop of 4 and 18 samples, windows start at 0, 4 and 8; the 6 samples from
    // offset 12 wait for the next call.
    while (windowIndex_ < stopWindow_ && static_cast<int64_t>(pending_.size()) - readOffset_ >= n) {
        transformWindow(readOffset_, chunks);
        readOffset_ += hopSize_;
    }
    if (windowIndex_ == stopWindow_ && !complete_) {
        // The segment's last column would be finished by the next segment's first window: finish it now.
        complete_ = true;
        finished_ = true;
        if (accumulatedWindows_ > 0)
            finishColumn(chunks);
        if (!chunkValues_.empty())
            handOutChunk(chunks);
        return chunks;
    }
    // Erasing shifts all remaining samples to the front, so it waits until more than two windows'
    // worth has been read instead of running at every hop.
    if (readOffset_ > 2 * n) {
        pending_.erase(pending_.begin(), pending_.begin() + readOffset_);
        readOffset_ = 0;
    }
    return chunks;
}

std::vector<SpectrogramChunk> SpectrogramBuilder::finish() {
    std::vector<SpectrogramChunk> chunks;
    if (finished_)
        return chunks;
    finished_ = true;
    const int64_t n = fft_->size();
    const int64_t remaining = static_cast<int64_t>(pending_.size()) - readOffset_;
    // A tail of at most one hop was already covered by the second half of the previous window.
    if (windowIndex_ == 0 || remaining > hopSize_) {
        // Fills the tail with zeros up to one window. If no window has been transformed yet, this
        // runs even without samples, so an empty stream still yields a column.
        pending_.resize(pending_.size() + static_cast<size_t>(std::max<int64_t>(0, n - remaining)), 0.0f);
        transformWindow(readOffset_, chunks);
    }
    if (accumulatedWindows_ > 0)
        finishColumn(chunks);
    // Fewer samples than announced leave columns missing. A zero accumulator counted as one window
    // takes each through the same averaging, conversion and chunking as a real column.
    while (finishedColumns_ < layout_.columnCount) {
        std::fill(accumulator_.begin(), accumulator_.end(), 0.0f);
        accumulatedWindows_ = 1;
        finishColumn(chunks);
    }
    if (!chunkValues_.empty())
        handOutChunk(chunks);
    return chunks;
}

int64_t SpectrogramBuilder::firstWindowOfColumn(int64_t column) const {
    if (column <= 0)
        return 0;
    if (column >= layout_.columnCount)
        return estimatedWindowCount_;
    // The least w with columnCount × w / estimatedWindowCount ≥ column: the ceiling of column × estimated /
    // columnCount. Below columnCount the last-column clamp of transformWindow plays no part.
    const auto product = static_cast<__int128>(column) * estimatedWindowCount_;
    // For 4 columns and 10 windows, column 1 starts at the ceiling of 10 / 4, window 3: 4 × 3 / 10
    // gives 1, while window 2 still gives 0.
    return static_cast<int64_t>((product + layout_.columnCount - 1) / layout_.columnCount);
}

void SpectrogramBuilder::restrictToColumns(int64_t firstColumn, int64_t endColumn) {
    if (windowIndex_ != 0 || finished_)
        return;
    firstColumn = std::clamp<int64_t>(firstColumn, 0, layout_.columnCount - 1);
    // Keeping the whole run's window number makes transformWindow choose the same columns as an
    // unrestricted builder would.
    windowIndex_ = firstWindowOfColumn(firstColumn);
    currentColumn_ = firstColumn;
    finishedColumns_ = firstColumn;
    chunkStart_ = firstColumn;
    // A range reaching the last column keeps the unlimited stop, because that column also takes
    // surplus windows and the tail from finish. Other ranges cover at least one column.
    if (endColumn < layout_.columnCount)
        stopWindow_ = firstWindowOfColumn(std::max(endColumn, firstColumn + 1));
}

void SpectrogramBuilder::transformWindow(int64_t offset, std::vector<SpectrogramChunk>& out) {
    // Spread the expected windows evenly over the columns; any surplus falls into the last column. The
    // product is formed in 128 bits so that no stream length can overflow it.
    int64_t target = layout_.columnCount - 1;
    if (windowIndex_ < estimatedWindowCount_) {
        // Ten windows over four columns go 0–2, 3–4, 5–7 and 8–9. As columns never outnumber
        // expected windows, the target rises by at most one per window and no column is skipped.
        const auto spread = static_cast<__int128>(layout_.columnCount) * windowIndex_ / estimatedWindowCount_;
        target = std::min<int64_t>(target, static_cast<int64_t>(spread));
    }
    ++windowIndex_;
    // The open column must be closed before this window's power is added, or the window would
    // count towards the wrong average.
    if (target > currentColumn_ && accumulatedWindows_ > 0) {
        finishColumn(out);
        currentColumn_ = target;
    }
    const float* frame = pending_.data() + offset;
    for (size_t i = 0; i < windowed_.size(); ++i)
        windowed_[i] = frame[i] * window_[i];
    fft_->powerSpectrum(windowed_, power_);
    for (size_t k = 0; k < accumulator_.size(); ++k)
        accumulator_[k] += power_[k];
    ++accumulatedWindows_;
}

void SpectrogramBuilder::finishColumn(std::vector<SpectrogramChunk>& out) {
    const float scale = 1.0f / static_cast<float>(std::max<int64_t>(1, accumulatedWindows_));
    // power_ can serve as scratch space here, since its last spectrum is already in the
    // accumulator.
    for (size_t k = 0; k < power_.size(); ++k)
        power_[k] = accumulator_[k] * scale;
    DecibelConverter::convert(power_, referencePower_);
    // Only the first column of a chunk sets its start; later columns extend it.
    if (chunkValues_.empty())
        chunkStart_ = finishedColumns_;
    chunkValues_.insert(chunkValues_.end(), power_.begin(), power_.end());
    ++finishedColumns_;
    std::fill(accumulator_.begin(), accumulator_.end(), 0.0f);
    accumulatedWindows_ = 0;
    if (finishedColumns_ - chunkStart_ >= chunkColumnCount_)
        handOutChunk(out);
}

void SpectrogramBuilder::handOutChunk(std::vector<SpectrogramChunk>& out) {
    out.push_back(SpectrogramChunk{chunkStart_, finishedColumns_ - chunkStart_, chunkValues_});
    // Clearing keeps the reserved capacity for the next chunk.
    chunkValues_.clear();
}

} // namespace tonaro
