#pragma once

#include "TonaroDecoding/DecoderProvider.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/TonaroError.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tonaro::testing {

// Counts permits handed out by a test to decoders that wait for them, so a test can let files finish one at
// a time. open() lets everything through from then on. A wait gives up after 20 s.
class Gate {
  public:
    void acquire();
    void release(int count = 1);
    void open();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int permits_ = 0;
    bool open_ = false;
};

// What a fake decoder did, kept beyond the decoder's life.
struct DecoderLog {
    std::mutex mutex;
    std::vector<int64_t> seeks;
    std::vector<int64_t> reads; // frames delivered by each read
    std::atomic<int64_t> framesDelivered{0};
    std::atomic<int> alive{0};
    std::atomic<int> mostAliveAtOnce{0};
};

// The signal a fake decoder delivers: channel c, frame i → sample.
using SampleFunction = std::function<float(int64_t channel, int64_t frame)>;

struct FakeDecoderScript {
    AudioFileInfo info;
    // Frames the fake really has (may differ from info.frameCount; use a huge value for an endless stream).
    int64_t availableFrames = 0;
    SampleFunction sample;
    // Throws decodingFailed at the first read that starts at or beyond this frame.
    std::optional<int64_t> failAtFrame;
    // Taken once before the first read when set.
    std::shared_ptr<Gate> gate;
    // What seeksSampleExactly() answers (the fake itself always lands on the frame asked for).
    bool seeksExactly = false;
    std::shared_ptr<DecoderLog> log = std::make_shared<DecoderLog>();
};

class FakeDecoder : public AudioDecoding {
  public:
    explicit FakeDecoder(FakeDecoderScript script);
    ~FakeDecoder() override;
    const AudioFileInfo& info() const override { return script_.info; }
    int64_t read(PCMBuffer& buffer, int64_t maxFrames) override;
    void seek(int64_t frame) override;
    bool seeksSampleExactly() const override { return script_.seeksExactly; }

  private:
    FakeDecoderScript script_;
    int64_t position_ = 0;
    bool waited_ = false;
};

// Builds the script of the file at `path` (and may throw a TonaroError instead).
using ScriptMaker = std::function<FakeDecoderScript(const std::filesystem::path& path, int64_t streamIndex)>;

// A provider named "Fake" that answers every file with a FakeDecoder playing the script `make` builds.
std::shared_ptr<DecoderProvider> fakeProvider(std::set<std::string> extensions, ScriptMaker make);

// Facts of a plain stereo 16-bit lossless stream.
AudioFileInfo fakeInfo(const std::filesystem::path& path, double sampleRate, int64_t frameCount,
                       int64_t channelCount = 2);
// A sine of `frequencyHz` at amplitude 0.5 on every channel.
SampleFunction sine(double frequencyHz, double sampleRate);
DecoderRegistry registryWith(DecoderRegistry::Provider provider);

} // namespace tonaro::testing
