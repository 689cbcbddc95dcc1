#include "UlvicAudio/OggStreamEnd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace ulvic {

namespace {

// The largest Ogg page: a 27-byte header, 255 lacing values and 255 segments of 255 bytes.
constexpr std::size_t largestPage = 27 + 255 + 255 * 255;

bool isPageStart(const std::string& bytes, std::size_t at) {
    return at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0 && bytes[at + 4] == 0;
}

} // namespace

bool oggStreamEndsCleanly(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return true;
    std::ifstream input(path, std::ios::binary);
    char magic[4] = {};
    if (!input.read(magic, 4) || std::memcmp(magic, "OggS", 4) != 0)
        return true;

    // The tail holds the last page whole, and at least one page start before it.
    const auto tailSize = static_cast<std::size_t>(std::min<std::uintmax_t>(size, 2 * largestPage));
    std::string tail(tailSize, '\0');
    input.seekg(static_cast<std::streamoff>(size - tailSize));
    if (!input.read(tail.data(), static_cast<std::streamsize>(tailSize)))
        return true;

    // Walks page by page from the first page start in the tail; a hop that does not land on a page start
    // looks for the next one. The page that reaches the end of the file is the last one.
    std::size_t at = tail.find("OggS");
    while (at != std::string::npos) {
        if (!isPageStart(tail, at)) {
            if (at + 27 > tail.size() && tail.compare(at, 4, "OggS") == 0)
                return false; // a page header cut off
            at = tail.find("OggS", at + 1);
            continue;
        }
        const auto segments = static_cast<unsigned char>(tail[at + 26]);
        if (at + 27 + segments > tail.size())
            return false; // lacing table cut off
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(tail[at + 27 + i]);
        const std::size_t end = at + 27 + segments + body;
        if (end > tail.size())
            return false; // page body cut off
        // A whole last page ends the file cleanly even without the end-of-stream flag, which some
        // encoders and rippers never set; only a page cut off inside shows a file cut short.
        if (end == tail.size())
            return true;
        at = isPageStart(tail, end) ? end : tail.find("OggS", at + 1);
    }
    return true; // no page to judge in the tail
}

} // namespace ulvic
