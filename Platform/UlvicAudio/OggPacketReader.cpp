/*
 * Extracts the packets of one logical Ogg stream with libogg. Bytes go from the file into sync_,
 * whole pages from sync_ into stream_, and packets from stream_ to the caller; next tries the last
 * stage first and reads the file only when the others have run dry. lastGranulePosition uses the
 * same file and sync_, so it rewinds before and after its scan, and a caller in the middle of
 * reading starts again at the first packet.
 */
#include "UlvicAudio/OggPacketReader.h"

#include "UlvicAudio/UlvicError.h"

namespace ulvic {

namespace {
constexpr long readSize = 16384;
}

OggPacketReader::OggPacketReader(const std::filesystem::path& path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_)
        throw Error("cannot open " + path.string());
    ogg_sync_init(&sync_);
}

OggPacketReader::~OggPacketReader() {
    if (streamStarted_)
        ogg_stream_clear(&stream_);
    ogg_sync_clear(&sync_);
}

bool OggPacketReader::readMore() {
    char* buffer = ogg_sync_buffer(&sync_, readSize);
    if (!buffer)
        throw Error("Ogg: out of memory");
    const auto got = std::fread(buffer, 1, readSize, file_.get());
    if (std::ferror(file_.get()))
        throw Error("Ogg: read error");
    // libogg owns the buffer and counts the new bytes only after this call.
    ogg_sync_wrote(&sync_, static_cast<long>(got));
    return got > 0;
}

bool OggPacketReader::next(Packet& packet) {
    for (;;) {
        if (streamStarted_) {
            ogg_packet raw{};
            const int result = ogg_stream_packetout(&stream_, &raw);
            if (result == 1) {
                // Copied because raw.packet points into libogg's storage, which later calls reuse.
                packet.data.assign(raw.packet, raw.packet + raw.bytes);
                packet.granulePosition = raw.granulepos;
                return true;
            }
            if (result < 0) {
                ++lostPackets_;
                continue;
            }
        }
        ogg_page page{};
        const int pageResult = ogg_sync_pageout(&sync_, &page);
        if (pageResult == 1) {
            if (!streamStarted_) {
                // Pages ahead of the first beginning-of-stream page are dropped. That page's
                // serial number then decides which stream is followed until a rewind.
                if (!ogg_page_bos(&page))
                    continue;
                ogg_stream_init(&stream_, ogg_page_serialno(&page));
                streamStarted_ = true;
            }
            if (ogg_page_serialno(&page) == stream_.serialno)
                ogg_stream_pagein(&stream_, &page);
            continue;
        }
        if (pageResult < 0)
            continue; // bytes skipped to find the next page
        // At the end of the file a packet still lacking its last part is not delivered.
        if (!readMore())
            return false;
    }
}

int64_t OggPacketReader::lastGranulePosition() {
    rewind();
    int64_t last = -1;
    bool haveSerial = false;
    int serial = 0;
    for (;;) {
        ogg_page page{};
        const int pageResult = ogg_sync_pageout(&sync_, &page);
        if (pageResult == 1) {
            if (!haveSerial && ogg_page_bos(&page)) {
                serial = ogg_page_serialno(&page);
                haveSerial = true;
            }
            // A page on which no packet ends carries -1, so the maximum skips it: 960, -1, 1920
            // gives 1920.
            if (haveSerial && ogg_page_serialno(&page) == serial)
                last = std::max<int64_t>(last, ogg_page_granulepos(&page));
            continue;
        }
        if (pageResult < 0)
            continue;
        if (!readMore())
            break;
    }
    rewind();
    return last;
}

void OggPacketReader::rewind() {
    if (std::fseek(file_.get(), 0, SEEK_SET) != 0)
        throw Error("Ogg: cannot rewind");
    // Bytes buffered from the old file position would otherwise be joined to those from the start.
    // Clearing the stream as well makes next choose the first stream anew.
    ogg_sync_reset(&sync_);
    if (streamStarted_) {
        ogg_stream_clear(&stream_);
        streamStarted_ = false;
    }
    lostPackets_ = 0;
}

} // namespace ulvic
