#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tonaro {

// The stored-format facts of a file as an audio stream description: a four-character format identifier, its
// format flags and the bits per channel. Derived from libsndfile's format value, so the decoder's codec name,
// bit depth and lossless flag can be worked out (and tested) without opening a file.
struct SndfileFormat {
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bitsPerChannel = 0;

    // Lossless-codec flags: the bit depth of the source samples ('alac' and 'flac').
    static constexpr uint32_t losslessFlag16BitSource = 1;
    static constexpr uint32_t losslessFlag20BitSource = 2;
    static constexpr uint32_t losslessFlag24BitSource = 3;
    static constexpr uint32_t losslessFlag32BitSource = 4;
    // Linear-PCM flags.
    static constexpr uint32_t pcmFlagIsFloat = 1;
    static constexpr uint32_t pcmFlagIsSignedInteger = 4;
    static constexpr uint32_t pcmFlagIsPacked = 8;

    // 'lpcm' → 0x6C70636D: the four characters, most significant first.
    static constexpr uint32_t code(const char (&characters)[5]) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(characters[0])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(characters[1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(characters[2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(characters[3]));
    }

    // From SF_INFO.format (major type | subtype | endianness). Subtypes without a code of their own in the
    // table of display names get a readable code ('gsm ', 'msad', 'vorb', …).
    static SndfileFormat fromSndfileFormat(int sndfileFormat);

    // The user-facing codec name of a format identifier ("PCM", "FLAC", "µ-law", …); an identifier without a
    // name of its own shows its four characters, trimmed and upper-cased, or "?" when none is left.
    static std::string codecName(uint32_t formatID);
    std::string codecName() const { return codecName(formatID); }

    // Declared bits per stored sample: from the flags for 'alac' and 'flac', from bitsPerChannel for 'lpcm';
    // absent otherwise and whenever the description does not state it.
    std::optional<int64_t> bitsPerSample() const;
    bool isLossless() const;

    friend bool operator==(const SndfileFormat&, const SndfileFormat&) = default;
};

} // namespace tonaro
