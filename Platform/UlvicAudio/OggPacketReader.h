#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <ogg/ogg.h>

namespace ulvic {

// The packets of the first logical stream of an Ogg file, in order. Pages of other streams are skipped.
class OggPacketReader {
  public:
    struct Packet {
        std::vector<unsigned char> data;
        int64_t granulePosition = -1; // of the page the packet ends, set on its last packet only
    };

    // Throws Error when the file cannot be opened.
    explicit OggPacketReader(const std::filesystem::path& path);
    ~OggPacketReader();
    OggPacketReader(const OggPacketReader&) = delete;
    OggPacketReader& operator=(const OggPacketReader&) = delete;

    // The next packet; false at the end of the file. Lost packets (a gap in the pages) are counted and
    // skipped.
    bool next(Packet& packet);
    int lostPackets() const { return lostPackets_; }
    // The highest granule position on any page of the stream (a pass over the whole file), or -1.
    int64_t lastGranulePosition();
    // Starts again at the first packet.
    void rewind();

  private:
    bool readMore();

    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    bool streamStarted_ = false;
    int lostPackets_ = 0;
};

} // namespace ulvic
