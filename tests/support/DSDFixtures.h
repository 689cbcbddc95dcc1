#pragma once

// Header-only helpers that write one-bit DSD test files: a sigma-delta modulator turns a known PCM signal
// into DSD, and two small writers put it into DSF and DSDIFF containers.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace tonaro::testing {

// One channel of DSD, one byte per 8 samples, earliest sample in the most significant bit.
using DSDChannel = std::vector<uint8_t>;

// A second-order sigma-delta modulator at `dsdRate`: `signal(t)` (seconds, nominally within ±0.5) becomes
// `byteCount` bytes. At DSD64 its in-band (0–20 kHz) noise lies near −85 dBFS.
inline DSDChannel sigmaDeltaModulate(const std::function<double(double)>& signal, int64_t dsdRate,
                                     int64_t byteCount) {
    DSDChannel bytes(static_cast<std::size_t>(byteCount));
    double first = 0.0;
    double second = 0.0;
    double feedback = 0.0;
    for (int64_t i = 0; i < byteCount * 8; ++i) {
        const double input = signal(static_cast<double>(i) / static_cast<double>(dsdRate));
        first += input - feedback;
        second += first - feedback;
        const bool bit = second >= 0.0;
        feedback = bit ? 1.0 : -1.0;
        if (bit)
            bytes[static_cast<std::size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return bytes;
}

inline std::function<double(double)> sineSignal(double frequencyHz, double amplitude) {
    return [=](double t) { return amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz * t); };
}

namespace detail {
inline void putLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
inline void putBig(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
inline uint8_t reverseBits(uint8_t value) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1 << bit))
            reversed |= static_cast<uint8_t>(0x80 >> bit);
    return reversed;
}
} // namespace detail

// The bytes of a DSF file: 4096-byte blocks per channel, samples stored least significant bit first.
inline std::string dsfBytes(const std::vector<DSDChannel>& channels, int64_t dsdRate) {
    using detail::putLittle;
    constexpr int64_t block = 4096;
    const auto bytesPerChannel = static_cast<int64_t>(channels.at(0).size());
    const int64_t blocks = (bytesPerChannel + block - 1) / block;
    const int64_t dataSize = blocks * block * static_cast<int64_t>(channels.size());
    std::string out;
    out += "DSD ";
    putLittle(out, 28, 8);
    putLittle(out, static_cast<uint64_t>(28 + 52 + 12 + dataSize), 8);
    putLittle(out, 0, 8);
    out += "fmt ";
    putLittle(out, 52, 8);
    putLittle(out, 1, 4);                                          // version
    putLittle(out, 0, 4);                                          // DSD raw
    putLittle(out, channels.size() == 2 ? 2 : 1, 4);               // channel type
    putLittle(out, channels.size(), 4);                            // channels
    putLittle(out, static_cast<uint64_t>(dsdRate), 4);             // sample rate
    putLittle(out, 1, 4);                                          // bits per sample: LSB first
    putLittle(out, static_cast<uint64_t>(bytesPerChannel * 8), 8); // samples per channel
    putLittle(out, block, 4);
    putLittle(out, 0, 4);
    out += "data";
    putLittle(out, static_cast<uint64_t>(12 + dataSize), 8);
    for (int64_t b = 0; b < blocks; ++b)
        for (const auto& channel : channels)
            for (int64_t i = 0; i < block; ++i) {
                const int64_t index = b * block + i;
                out.push_back(static_cast<char>(
                    index < bytesPerChannel ? detail::reverseBits(channel[static_cast<std::size_t>(index)])
                                            : 0));
            }
    return out;
}

// The bytes of a DSDIFF file with uncompressed, byte-interleaved samples (or a "DST " compression marker).
inline std::string dsdiffBytes(const std::vector<DSDChannel>& channels, int64_t dsdRate,
                               const std::string& compression = "DSD ") {
    using detail::putBig;
    const auto bytesPerChannel = channels.at(0).size();
    std::string property;
    property += "SND ";
    property += "FS  ";
    putBig(property, 4, 8);
    putBig(property, static_cast<uint64_t>(dsdRate), 4);
    property += "CHNL";
    putBig(property, 2 + 4 * channels.size(), 8);
    putBig(property, channels.size(), 2);
    for (std::size_t c = 0; c < channels.size(); ++c)
        property += c == 0 ? "SLFT" : c == 1 ? "SRGT" : "C   ";
    property += "CMPR";
    putBig(property, 4 + 1 + 14 + 1, 8);
    property += compression;
    property.push_back(static_cast<char>(14));
    property += "not compressed";
    property.push_back('\0'); // pad to even length
    std::string sound;
    for (std::size_t i = 0; i < bytesPerChannel; ++i)
        for (const auto& channel : channels)
            sound.push_back(static_cast<char>(channel[i]));

    std::string body;
    body += "DSD ";
    body += "FVER";
    putBig(body, 4, 8);
    putBig(body, 0x01050000, 4);
    body += "PROP";
    putBig(body, property.size(), 8);
    body += property;
    body += compression == "DSD " ? "DSD " : "DST ";
    putBig(body, sound.size(), 8);
    body += sound;
    if (sound.size() % 2)
        body.push_back('\0');
    std::string out = "FRM8";
    putBig(out, body.size(), 8);
    return out + body;
}

} // namespace tonaro::testing
