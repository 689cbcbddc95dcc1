#include "TonaroEngine/DecodingPipeline.h"

#include <algorithm>

namespace tonaro {

DecodingPipeline::DecodingPipeline(AudioDecoding& decoder, FrameSpan span, std::vector<PCMBuffer>& pool)
    : decoder_(decoder), span_(span), pool_(pool), poolSize_(pool.size()),
      wakeAfter_(std::max<uint64_t>(1, pool.size() / 2)),
      thread_([this](std::stop_token stop) { decode(std::move(stop)); }) {}

DecodingPipeline::~DecodingPipeline() {
    thread_.request_stop(); // wakes the decoder through its stop token
    thread_.join();
}

const PCMBuffer* DecodingPipeline::next() {
    std::unique_lock lock(mutex_);
    // The block taken before is done with: the decoder may refill it.
    if (released_ < taken_) {
        released_ = taken_;
        if (decoderWaiting_)
            blockFree_.notify_one();
    }
    if (filled_ == taken_ && !ended_) {
        // Sleeping until several blocks are ready halves the hand-overs when the decoder is the slower side.
        consumerWaiting_ = true;
        blockReady_.wait(lock, [&] { return filled_ - taken_ >= wakeAfter_ || ended_; });
        consumerWaiting_ = false;
    }
    if (filled_ > taken_)
        return &pool_[taken_++ % poolSize_];
    if (error_)
        std::rethrow_exception(error_);
    return nullptr;
}

void DecodingPipeline::decode(std::stop_token stop) {
    int64_t framesRead = 0;
    try {
        while (true) {
            {
                std::unique_lock lock(mutex_);
                // A block is refilled only once the consumer has handed it back.
                decoderWaiting_ = true;
                blockFree_.wait(lock, stop, [&] { return filled_ - released_ < poolSize_; });
                decoderWaiting_ = false;
                if (stop.stop_requested())
                    return;
            }
            PCMBuffer& block = pool_[filled_ % poolSize_];
            const int64_t wanted = span_.nextRequest(framesRead, block.capacity);
            const int64_t n = wanted < 1 ? 0 : std::min(decoder_.read(block, wanted), wanted);
            std::lock_guard lock(mutex_);
            if (n < 1) {
                ended_ = true;
                break;
            }
            block.frameLength = n;
            framesRead += n;
            ++filled_;
            if (consumerWaiting_ && filled_ - taken_ >= wakeAfter_)
                blockReady_.notify_one();
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
        ended_ = true;
    }
    blockReady_.notify_one();
}

} // namespace tonaro
