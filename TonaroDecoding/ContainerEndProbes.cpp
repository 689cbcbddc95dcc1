#include "TonaroDecoding/ContainerEndProbes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

namespace tonaro {

namespace {

uint64_t littleEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

bool adtsStreamEndsCleanly(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path, error));
    if (error)
        return true;
    std::ifstream input(path, std::ios::binary);
    std::array<unsigned char, 10> header{};
    int64_t offset = 0;
    // An ID3v2 tag in front: "ID3", version, flags, then a 28-bit size in 7-bit groups.
    if (input.read(reinterpret_cast<char*>(header.data()), 10) && std::memcmp(header.data(), "ID3", 3) == 0)
        offset = 10 + ((header[6] & 0x7F) << 21 | (header[7] & 0x7F) << 14 | (header[8] & 0x7F) << 7 |
                       (header[9] & 0x7F));
    while (offset < size) {
        input.clear();
        input.seekg(offset);
        if (!input.read(reinterpret_cast<char*>(header.data()), 6))
            return size - offset >= 6; // a header cut off is a file cut short
        if (header[0] != 0xFF || (header[1] & 0xF6) != 0xF0)
            return true; // no longer ADTS: a tag or damage, not a cut
        const int64_t frameLength = (header[3] & 0x03) << 11 | header[4] << 3 | header[5] >> 5;
        if (frameLength < 7)
            return true;
        if (offset + frameLength > size)
            return false;
        offset += frameLength;
    }
    return true;
}

std::optional<double> asfDeclaredSecondsWhenCut(const std::filesystem::path& path) {
    // The header object, then its children; the file properties object holds the sizes and durations.
    static constexpr unsigned char headerGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static constexpr unsigned char propertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    std::ifstream input(path, std::ios::binary);
    std::array<unsigned char, 30> header{};
    if (!input.read(reinterpret_cast<char*>(header.data()), 30) ||
        std::memcmp(header.data(), headerGuid, 16) != 0)
        return std::nullopt;
    const auto objects = littleEndian(header.data() + 24, 4);
    uint64_t offset = 30;
    for (uint64_t i = 0; i < objects && i < 256; ++i) {
        std::array<unsigned char, 24 + 80> object{};
        input.clear();
        input.seekg(static_cast<std::streamoff>(offset));
        if (!input.read(reinterpret_cast<char*>(object.data()), 24))
            return std::nullopt;
        const auto objectSize = littleEndian(object.data() + 16, 8);
        if (objectSize < 24 || objectSize > size)
            return std::nullopt;
        if (std::memcmp(object.data(), propertiesGuid, 16) == 0) {
            if (objectSize < 104 || !input.read(reinterpret_cast<char*>(object.data() + 24), 80))
                return std::nullopt;
            // After the file id: file size, creation date, packet count, play and send durations (100 ns),
            // preroll (ms), flags (bit 0: broadcast, sizes and durations not valid).
            const auto declaredSize = littleEndian(object.data() + 40, 8);
            const auto playDuration = littleEndian(object.data() + 64, 8);
            const auto preroll = littleEndian(object.data() + 80, 8);
            const auto flags = littleEndian(object.data() + 88, 4);
            if ((flags & 1) || declaredSize <= size)
                return std::nullopt;
            const double seconds =
                static_cast<double>(playDuration) / 1e7 - static_cast<double>(preroll) / 1e3;
            return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
        }
        offset += objectSize;
    }
    return std::nullopt;
}

} // namespace tonaro
