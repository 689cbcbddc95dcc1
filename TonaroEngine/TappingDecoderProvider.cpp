#include "TonaroEngine/TappingDecoderProvider.h"

#include <algorithm>

namespace tonaro {

namespace {

class TappingDecoder : public AudioDecoding {
  public:
    TappingDecoder(std::shared_ptr<AudioDecoding> inner, std::shared_ptr<SampleTap> tap)
        : inner_(std::move(inner)), tap_(std::move(tap)) {
        tap_->restart();
        // The declared length, believed up to two hours, so that a header's absurd claim costs nothing.
        const AudioFileInfo& facts = inner_->info();
        tap_->reserve(static_cast<int64_t>(std::min(double(facts.frameCount), facts.sampleRate * 7200.0)));
    }

    const AudioFileInfo& info() const override { return inner_->info(); }

    int64_t read(PCMBuffer& buffer, int64_t maxFrames) override {
        const int64_t frames = inner_->read(buffer, maxFrames);
        // What the caller keeps: a decoder that claims more than it was asked for is held to the request.
        tap_->take(buffer, std::min(frames, maxFrames));
        return frames;
    }

    void seek(int64_t frame) override {
        if (frame == 0)
            tap_->restart();
        else
            tap_->invalidate();
        inner_->seek(frame);
    }

  private:
    std::shared_ptr<AudioDecoding> inner_;
    std::shared_ptr<SampleTap> tap_;
};

} // namespace

TappingDecoderProvider::TappingDecoderProvider(DecoderRegistry::Provider inner,
                                               std::shared_ptr<SampleTap> tap)
    : inner_(std::move(inner)), tap_(std::move(tap)) {}

std::shared_ptr<AudioDecoding> TappingDecoderProvider::makeDecoder(const std::filesystem::path& url,
                                                                   int64_t streamIndex) const {
    return std::make_shared<TappingDecoder>(inner_->makeDecoder(url, streamIndex), tap_);
}

} // namespace tonaro
