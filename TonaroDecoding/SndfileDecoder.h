#pragma once

#include "TonaroDecoding/StreamEndCheck.h"
#include "TonaroDomain/AudioDecoding.h"
#include "TonaroDomain/Logger.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;

namespace tonaro {

// Decodes the formats libsndfile reads (WAV, AIFF, AU, CAF, FLAC, ALAC in CAF, MP3, …). Sees every file as
// exactly one audio stream. Samples come out as 32-bit float at the file's own rate and channel count.
class SndfileDecoder final : public AudioDecoding {
  public:
    // Throws TonaroError: fileNotFound, invalidStream(streamIndex, 1) for any index but 0, unsupportedFormat
    // (with the upper-cased extension) when the file cannot be opened, noAudioStreams without channels,
    // impossibleHeader for a sample rate outside SampleRateLimits.
    // What libsndfile's MPEG decoder prints on standard error goes to category "Decoding" of `logSink`.
    SndfileDecoder(const std::filesystem::path& path, int64_t streamIndex,
                   std::shared_ptr<LogSink> logSink = LogSink::standard());
    ~SndfileDecoder() override;
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    const AudioFileInfo& info() const override { return info_; }
    int64_t read(PCMBuffer& buffer, int64_t maxFrames) override;
    // Clamps the target into 0…frameCount. Throws decodingFailed when the library cannot position the file
    // there, rather than letting the next read deliver the wrong frames.
    void seek(int64_t frame) override;
    // Integer and float PCM (WAV, AIFF, CAF, AU, …) and FLAC: libsndfile positions these on the exact frame.
    bool seeksSampleExactly() const override { return seeksExactly_; }

    // The bit rate the container itself declares (bits per second). libsndfile exposes none, so this is
    // always absent; the decoder then falls back to the audio data size and the file size over the duration.
    static std::optional<int64_t> declaredBitrate(const std::filesystem::path& path);
    // Bits per second from a byte count over a duration, rounded half away from zero; absent when either is
    // not positive.
    static std::optional<int64_t> bitrateFromByteCount(int64_t byteCount, double durationSeconds);

  private:
    struct FileCloser {
        void operator()(sf_private_tag* file) const;
    };

    static std::optional<int64_t> estimatedBitrate(const std::filesystem::path& path, double durationSeconds);
    // Runs a libsndfile call; with `quiet`, what its MPEG decoder prints on standard error meanwhile goes to
    // the log as debug lines instead of the user's terminal.
    template <typename Call> auto quietly(bool quiet, Call&& call) const;

    AudioFileInfo info_;
    std::unique_ptr<sf_private_tag, FileCloser> file_;
    std::vector<float> scratch_; // interleaved frames as libsndfile delivers them; reused between reads
    int64_t position_ = 0;       // index of the next frame to be read
    int64_t length_ = 0;         // total frames; 0 when the library does not know
    StreamEndCheck endCheck_;    // the length the file declares, held against where the audio ends
    bool isMPEG_ = false;        // libmpg123 decodes it, and prints on standard error
    bool seeksExactly_ = false;  // PCM or FLAC
    Logger logger_;
};

} // namespace tonaro
