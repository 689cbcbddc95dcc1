#pragma once

#include "TonaroDecoding/StreamEndCheck.h"
#include "TonaroDomain/AudioDecoding.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVStream;

namespace tonaro {

// Decodes one audio stream of a file with FFmpeg and hands it out as planar 32-bit float at the stream's own
// sample rate and channel count. Stream indexes count audio streams only, in container order.
class FFmpegDecoder final : public AudioDecoding {
  public:
    // Opens `path` (its bytes passed to FFmpeg as they are) and selects the audio stream `streamIndex`.
    // Throws TonaroError: fileNotFound, unsupportedFormat, noAudioStreams, invalidStream or decodingFailed
    // (impossibleHeader for a sample rate beyond SampleRateLimits).
    FFmpegDecoder(const std::filesystem::path& path, int64_t streamIndex);
    ~FFmpegDecoder() override;
    FFmpegDecoder(const FFmpegDecoder&) = delete;
    FFmpegDecoder& operator=(const FFmpegDecoder&) = delete;

    const AudioFileInfo& info() const override { return info_; }
    int64_t read(PCMBuffer& buffer, int64_t maxFrames) override;
    // Sample-accurate when the stream carries timestamps: the next read starts at `frame` (counted from the
    // stream's first sample). A frame beyond the end yields no frames.
    void seek(int64_t frame) override;

  private:
    struct FormatContextDeleter {
        void operator()(AVFormatContext* context) const noexcept;
    };
    struct CodecContextDeleter {
        void operator()(AVCodecContext* context) const noexcept;
    };
    struct ResamplerDeleter {
        void operator()(SwrContext* context) const noexcept;
    };
    struct PacketDeleter {
        void operator()(AVPacket* packet) const noexcept;
    };
    struct FrameDeleter {
        void operator()(AVFrame* frame) const noexcept;
    };

    // What the converter currently expects as input; a decoded frame that differs rebuilds the converter.
    struct ConverterInput {
        int channelCount = 0;
        int channelOrder = 0;
        uint64_t channelMask = 0;
        int sampleFormat = -1;
        int sampleRate = 0;
        friend bool operator==(const ConverterInput&, const ConverterInput&) = default;
    };

    enum class BlockResult { gotFrames, end };

    BlockResult decodeNextBlock();
    void convertFrame();
    void ensurePlaneCapacity(int64_t frames);
    void configureResampler(const ConverterInput& input, const void* inputLayout);

    AudioFileInfo info_;
    // Declared in release order reversed: members are destroyed planes first, format context last.
    std::unique_ptr<AVFormatContext, FormatContextDeleter> formatContext_;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codecContext_;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    AVStream* stream_ = nullptr; // owned by formatContext_
    int channelCount_ = 0;
    int sampleRate_ = 0; // Hz; the output rate whatever the input frames carry
    std::vector<std::unique_ptr<float[]>> planes_;
    std::vector<uint8_t*> planePointers_; // the planes as the converter takes them
    int64_t planeCapacity_ = 0;
    int64_t pendingCount_ = 0;
    int64_t pendingOffset_ = 0;
    bool isDraining_ = false;
    bool isFinished_ = false;
    std::optional<int64_t> skipUntilFrame_;
    StreamEndCheck endCheck_;         // refuses an end well before the declared length
    std::string unfinishedContainer_; // names a container known to be cut short ("ADTS"), else empty
    int64_t startTimestamp_ = 0;      // the stream's start time in its time base: frame 0 lies there
    ConverterInput converterInput_;
};

} // namespace tonaro
