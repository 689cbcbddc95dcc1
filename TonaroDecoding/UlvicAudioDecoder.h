#pragma once

#include "TonaroDecoding/StreamEndCheck.h"
#include "TonaroDomain/AudioDecoding.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace ulvic {
class PCMDecoder;
}

namespace tonaro {

// Decodes a file through the UlvicAudio library (WavPack, Musepack, Opus, Vorbis, Speex, and DSD via its
// DSD-to-PCM decoder) and hands it out as planar 32-bit float at the library's rate and channel count.
// One read makes exactly one library decode call, so it may deliver fewer frames than asked before the end.
class UlvicAudioDecoder final : public AudioDecoding {
  public:
    // Opens `path` with the library decoder its extension names. Throws TonaroError: fileNotFound,
    // invalidStream (any index but 0), unsupportedFormat, noAudioStreams or decodingFailed (impossibleHeader
    // when the library finds the header impossible or declares a rate beyond SampleRateLimits).
    UlvicAudioDecoder(const std::filesystem::path& path, int64_t streamIndex);
    // The same, with a library decoder supplied by the caller instead of one chosen by extension (it is
    // opened here). Lets tests put decoders with particular formats or abilities behind the adapter.
    UlvicAudioDecoder(const std::filesystem::path& path, int64_t streamIndex,
                      std::unique_ptr<ulvic::PCMDecoder> decoder);
    ~UlvicAudioDecoder() override;
    UlvicAudioDecoder(const UlvicAudioDecoder&) = delete;
    UlvicAudioDecoder& operator=(const UlvicAudioDecoder&) = delete;

    const AudioFileInfo& info() const override { return info_; }
    int64_t read(PCMBuffer& buffer, int64_t maxFrames) override;
    // Negative frames count as 0. Fails with decodingFailed when the format cannot seek.
    void seek(int64_t frame) override;
    // WavPack only: its library seeks to the exact sample. The lossy codecs' decoders and the DSD converter's
    // filters start afresh after a seek, so their samples there differ from a read from the start.
    bool seeksSampleExactly() const override;

    // Whether samples pass through the converter (the library's format is not planar float).
    bool usesConverter() const;

  private:
    void open(const std::filesystem::path& path, int64_t streamIndex,
              std::unique_ptr<ulvic::PCMDecoder> decoder);

    // The library's decoder, formats, converter and reusable buffers, kept out of this header.
    struct Native;

    AudioFileInfo info_;
    std::unique_ptr<Native> native_;
    // Follows the position; throws decodingFailed when the stream ended before its declared length or, for an
    // Ogg file without its final page, once its last frames are out.
    void afterRead(int64_t delivered);

    StreamEndCheck endCheck_;  // the declared length, held against where the audio ends
    bool oggCutShort_ = false; // an Ogg file whose last page is missing or cut
};

} // namespace tonaro
