#pragma once

#include "UlvicAudio/InputFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ulvic {

// Where the uncompressed DSD samples of a file lie: channels interleaved in blocks of `blockSize` bytes
// (1 for byte interleaving), each byte holding 8 one-bit samples.
struct DSDLayout {
    int64_t sampleRate = 0; // one-bit samples per second per channel
    int channelCount = 0;
    int64_t dataOffset = 0;
    int64_t dataSize = 0;                // bytes present in the file from dataOffset
    int64_t blockSize = 1;               // bytes of one channel before the next channel's block
    int64_t bytesPerChannel = 0;         // readable bytes per channel, already limited to what the file holds
    int64_t declaredBytesPerChannel = 0; // what the header declares; more than bytesPerChannel when cut short
    bool leastSignificantBitFirst = false;
};

// A reader of one-bit DSD audio. Delivers every channel's bytes separately, most significant bit first (the
// earliest sample in bit 7). Created closed; failures throw Error. Subclasses parse their container's header.
class DSDDecoder {
  public:
    explicit DSDDecoder(std::filesystem::path path) : path_(std::move(path)) {}
    virtual ~DSDDecoder() = default;

    void open();
    void close();
    bool isOpen() const { return file_.has_value(); }

    int64_t sampleRate() const { return layout_.sampleRate; }
    int channelCount() const { return layout_.channelCount; }
    // Bytes (groups of 8 samples) per channel.
    int64_t byteLength() const { return layout_.bytesPerChannel; }
    // Bytes per channel the header declares: more than byteLength() when the file is cut short.
    int64_t declaredByteLength() const {
        return std::max(layout_.bytesPerChannel, layout_.declaredBytesPerChannel);
    }
    const DSDLayout& layout() const { return layout_; }

    // The next read starts at this byte of every channel (clamped to the stream).
    void seekToByte(int64_t byteIndex);
    // Reads up to `count` bytes of each channel into `channels[c]` and returns how many arrived (0 at the
    // end).
    int64_t read(uint8_t* const* channels, int64_t count);

  protected:
    // Reads the container's header and returns the layout; every size must already be checked against the
    // file.
    virtual DSDLayout parseHeader(InputFile& file) = 0;

  private:
    void readByteInterleaved(uint8_t* const* channels, int64_t count);
    void readBlockInterleaved(uint8_t* const* channels, int64_t count);

    std::filesystem::path path_;
    std::optional<InputFile> file_;
    DSDLayout layout_;
    int64_t position_ = 0; // next byte per channel
};

} // namespace ulvic
