/*
 * Plays scripted audio through the decoder interface without reading files. A provider builds a
 * script per opened file and wraps it in a decoder, whose reads compute samples from the current
 * position and record their activity in the script's log. The log must not be null, and decoders
 * are counted together only if their scripts share one. A gate can hold back a decoder's first
 * read until the test releases it.
 */
#include "support/FakeDecoding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonaro::testing {

void Gate::acquire() {
    std::unique_lock lock(mutex_);
    // Bounded, so that an engine fault shows as a failed expectation rather than a hung test.
    if (changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_ || permits_ > 0; }) && !open_)
        --permits_;
}

void Gate::release(int count) {
    {
        std::lock_guard lock(mutex_);
        permits_ += count;
    }
    changed_.notify_all();
}

void Gate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

FakeDecoder::FakeDecoder(FakeDecoderScript script) : script_(std::move(script)) {
    int alive = ++script_.log->alive;
    int most = script_.log->mostAliveAtOnce.load();
    // A failed exchange reloads most, so the loop ends once this count is stored or another thread
    // has recorded one at least as high.
    while (alive > most && !script_.log->mostAliveAtOnce.compare_exchange_weak(most, alive)) {
    }
}

FakeDecoder::~FakeDecoder() {
    --script_.log->alive;
}

int64_t FakeDecoder::read(PCMBuffer& buffer, int64_t maxFrames) {
    // One permit covers the decoder's whole life, as seek does not reset waited_.
    if (script_.gate && !waited_) {
        waited_ = true;
        script_.gate->acquire();
    }
    // Only the starting position counts: with failAtFrame 1000, a read of 200 frames from 900
    // succeeds, and the next throws.
    if (script_.failAtFrame && position_ >= *script_.failAtFrame)
        throw TonaroError::decodingFailed("lectura rota");
    // Seeking past the end makes the remainder negative, so 1000 available at position 1200 gives
    // 0 frames, not -200.
    const int64_t count =
        std::max<int64_t>(0, std::min({maxFrames, buffer.capacity, script_.availableFrames - position_}));
    const int64_t channels = std::min(buffer.channelCount, script_.info.channelCount);
    for (int64_t c = 0; c < channels; ++c)
        for (int64_t i = 0; i < count; ++i)
            buffer.channels[c][i] = script_.sample(c, position_ + i);
    buffer.frameLength = count;
    position_ += count;
    script_.log->framesDelivered += count;
    // The lock guards the vectors; the counters are atomic.
    std::lock_guard lock(script_.log->mutex);
    script_.log->reads.push_back(count);
    return count;
}

void FakeDecoder::seek(int64_t frame) {
    position_ = frame;
    std::lock_guard lock(script_.log->mutex);
    script_.log->seeks.push_back(frame);
}

std::shared_ptr<DecoderProvider> fakeProvider(std::set<std::string> extensions, ScriptMaker make) {
    return std::make_shared<DecoderProvider>(
        "Fake", std::move(extensions),
        [make = std::move(make)](const std::filesystem::path& path, int64_t streamIndex) {
            return std::make_shared<FakeDecoder>(make(path, streamIndex));
        });
}

AudioFileInfo fakeInfo(const std::filesystem::path& path, double sampleRate, int64_t frameCount,
                       int64_t channelCount) {
    AudioFileInfo info;
    info.path = path;
    info.codecName = "FLAC";
    info.sampleRate = sampleRate;
    info.channelCount = channelCount;
    info.frameCount = frameCount;
    info.bitsPerSample = 16;
    info.isLossless = true;
    return info;
}

SampleFunction sine(double frequencyHz, double sampleRate) {
    return [frequencyHz, sampleRate](int64_t, int64_t frame) {
        return static_cast<float>(
            0.5 * std::sin(2.0 * std::numbers::pi * frequencyHz * static_cast<double>(frame) / sampleRate));
    };
}

DecoderRegistry registryWith(DecoderRegistry::Provider provider) {
    return DecoderRegistry({std::move(provider)});
}

} // namespace tonaro::testing
