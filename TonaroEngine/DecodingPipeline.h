#pragma once

#include "TonaroDomain/AudioDecoding.h"
#include "TonaroDomain/PCMBuffer.h"
#include "TonaroEngine/FrameSpan.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tonaro {

// Decodes a span of a stream on a thread of its own, ahead of the thread that analyses it. The blocks of a
// fixed pool go round in order: the decoder fills the next free one, the consumer takes them in file order
// and hands each back once done, so nothing is allocated per block. The decoder is used only by the decoding
// thread while the pipeline lives; destroying the pipeline stops that thread at its next block and joins it.
class DecodingPipeline {
  public:
    // Starts decoding at once. `pool` (at least one block) must outlive the pipeline and is not touched by
    // the caller meanwhile except through next(). Requests are as the sequential reading's: at most
    // `span.nextRequest` frames, and a decoder that returns more is held to the request.
    DecodingPipeline(AudioDecoding& decoder, FrameSpan span, std::vector<PCMBuffer>& pool);
    ~DecodingPipeline();
    DecodingPipeline(const DecodingPipeline&) = delete;
    DecodingPipeline& operator=(const DecodingPipeline&) = delete;

    // The next decoded block (its frameLength frames are valid), blocking until it is ready; null once the
    // span or stream is exhausted. Rethrows what the decoder threw, after every block decoded before it has
    // been taken. The block returned stays the caller's until the following call.
    const PCMBuffer* next();

  private:
    void decode(std::stop_token stop);

    AudioDecoding& decoder_;
    const FrameSpan span_;
    std::vector<PCMBuffer>& pool_;
    const uint64_t poolSize_;
    const uint64_t wakeAfter_; // blocks ready before a waiting consumer is woken (unless decoding ended)

    std::mutex mutex_;
    std::condition_variable blockReady_;    // the consumer waits here
    std::condition_variable_any blockFree_; // the decoder waits here, or for its stop request
    uint64_t filled_ = 0;                   // blocks the decoder has filled since the start
    uint64_t taken_ = 0;                    // blocks handed to the consumer
    uint64_t released_ = 0; // blocks the consumer has handed back (all taken ones but the last in use)
    bool ended_ = false;
    bool consumerWaiting_ = false;
    bool decoderWaiting_ = false;
    std::exception_ptr error_;

    std::jthread thread_; // last: started once everything it reads exists, joined before the rest goes
};

} // namespace tonaro
