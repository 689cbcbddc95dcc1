/*
 * Translates libsndfile format numbers into a Core Audio style description: a four-character codec
 * code, flags and bits per channel. fromSndfileFormat builds the description, and bitsPerSample
 * and isLossless answer from its fields alone. codecName looks a code up in a table of display
 * names; for a code without an entry, fourCharacterName decodes its bytes as UTF-8, trims white
 * space and puts the rest in upper case.
 */
#include "TonaroDecoding/CoreAudioDecoderFormat.h"

#include <sndfile.h>

#include <vector>

namespace tonaro {

namespace {

using Format = CoreAudioDecoderFormat;

// numberFlag says how samples are stored: signed integer, float, or 0 for unsigned integer. The
// packed flag is added in each case.
CoreAudioDecoderFormat linearPCM(uint32_t bits, uint32_t numberFlag) {
    return {Format::code("lpcm"), numberFlag | Format::pcmFlagIsPacked, bits};
}

// Decodes UTF-8, replacing every ill-formed subsequence by U+FFFD.
std::vector<char32_t> decodeUTF8(const unsigned char* bytes, size_t count) {
    std::vector<char32_t> codePoints;
    size_t i = 0;
    while (i < count) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            codePoints.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t value = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            // After 0xE0, a second byte below 0xA0 would be an overlong form of a code point under
            // U+0800.
            if (lead == 0xE0)
                low = 0xA0;
            // After 0xED, a second byte above 0x9F would encode a surrogate, U+D800 to U+DFFF.
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            // After 0xF0, a second byte below 0x90 would be an overlong form of a code point under
            // U+10000.
            if (lead == 0xF0)
                low = 0x90;
            // After 0xF4, a second byte above 0x8F would go past U+10FFFF, the last code point.
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            // A stray continuation byte or impossible lead is replaced on its own, and decoding
            // resumes at the next byte.
            codePoints.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t consumed = 1;
        bool complete = true;
        for (; consumed < length; ++consumed) {
            if (i + consumed >= count) {
                complete = false;
                break;
            }
            const unsigned char next = bytes[i + consumed];
            const unsigned char lowest = consumed == 1 ? low : 0x80;
            const unsigned char highest = consumed == 1 ? high : 0xBF;
            if (next < lowest || next > highest) {
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC grows from 0x02 to 0x82 to 0x20AC,
            // the euro sign.
            value = (value << 6) | (next & 0x3F);
        }
        codePoints.push_back(complete ? value : 0xFFFD);
        // consumed leaves out the byte that failed, so it is read again as a lead: E2 82 41 gives
        // U+FFFD and then "A". It is at least 1, so the loop always advances.
        i += consumed;
    }
    return codePoints;
}

// These are the code points with Unicode's White_Space property.
bool isWhiteSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

char32_t upperCased(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    // 0xF7 is the division sign, not a letter. 0xFF is left out because its capital, U+0178, is
    // not 0x20 below it.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) // Latin-1 letters
        return c - 0x20;
    return c;
}

// Writes one to four bytes depending on the size of c: U+00B5 becomes C2 B5. It checks nothing,
// relying on decodeUTF8 to yield only valid code points.
void appendUTF8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The highest byte is the first character, so 0x67736D20 reads "gsm " and becomes "GSM". An ID of
// white space alone becomes "?".
std::string fourCharacterName(uint32_t formatID) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(formatID >> 24), static_cast<unsigned char>(formatID >> 16),
        static_cast<unsigned char>(formatID >> 8), static_cast<unsigned char>(formatID)};
    const auto codePoints = decodeUTF8(bytes, 4);
    size_t first = 0, last = codePoints.size();
    while (first < last && isWhiteSpace(codePoints[first]))
        ++first;
    while (last > first && isWhiteSpace(codePoints[last - 1]))
        --last;
    std::string name;
    for (size_t i = first; i < last; ++i)
        appendUTF8(name, upperCased(codePoints[i]));
    return name.empty() ? "?" : name;
}

// Takes PCM and ALAC subtypes alike, because both the FLAC and the ALAC branch of
// fromSndfileFormat call it.
uint32_t losslessFlags(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
        return Format::losslessFlag16BitSource;
    case SF_FORMAT_ALAC_20:
        return Format::losslessFlag20BitSource;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24:
        return Format::losslessFlag24BitSource;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
        return Format::losslessFlag32BitSource;
    default:
        return 0; // e.g. 8-bit FLAC: no flag states its depth
    }
}

} // namespace

CoreAudioDecoderFormat CoreAudioDecoderFormat::fromSndfileFormat(int sndfileFormat) {
    // The two masks also drop the byte-order bits, so big- and little-endian files of one subtype
    // get the same description.
    const int major = sndfileFormat & SF_FORMAT_TYPEMASK;
    const int subtype = sndfileFormat & SF_FORMAT_SUBMASK;

    // FLAC files report the depth of their samples as a PCM subtype.
    if (major == SF_FORMAT_FLAC)
        return {code("flac"), losslessFlags(subtype), 0};

    // From here the container no longer matters. FLAC had to be handled first, or its PCM subtype
    // would make it come out as "lpcm".
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
        return linearPCM(8, pcmFlagIsSignedInteger);
    case SF_FORMAT_PCM_U8:
        return linearPCM(8, 0);
    case SF_FORMAT_PCM_16:
        return linearPCM(16, pcmFlagIsSignedInteger);
    case SF_FORMAT_PCM_24:
        return linearPCM(24, pcmFlagIsSignedInteger);
    case SF_FORMAT_PCM_32:
        return linearPCM(32, pcmFlagIsSignedInteger);
    case SF_FORMAT_FLOAT:
        return linearPCM(32, pcmFlagIsFloat);
    case SF_FORMAT_DOUBLE:
        return linearPCM(64, pcmFlagIsFloat);
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
        return {code("alac"), losslessFlags(subtype), 0};
    case SF_FORMAT_ULAW:
        // The 8 describes the stored code word; bitsPerSample reports no depth for this codec, as
        // it only reads bitsPerChannel for "lpcm".
        return {code("ulaw"), 0, 8};
    case SF_FORMAT_ALAW:
        return {code("alaw"), 0, 8};
    case SF_FORMAT_IMA_ADPCM:
        return {code("ima4"), 0, 0};
    case SF_FORMAT_MPEG_LAYER_I:
        return {code(".mp1"), 0, 0};
    case SF_FORMAT_MPEG_LAYER_II:
        return {code(".mp2"), 0, 0};
    case SF_FORMAT_MPEG_LAYER_III:
        return {code(".mp3"), 0, 0};
    case SF_FORMAT_OPUS:
        return {code("opus"), 0, 0};
    case SF_FORMAT_VORBIS:
        return {code("vorb"), 0, 0};
    case SF_FORMAT_MS_ADPCM:
        return {code("msad"), 0, 0};
    case SF_FORMAT_GSM610:
        return {code("gsm "), 0, 0};
    case SF_FORMAT_VOX_ADPCM:
        return {code("vox "), 0, 0};
    // The variants share one code, so their differing rates cannot be told apart afterwards.
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32:
        return {code("nms "), 0, 0};
    case SF_FORMAT_G721_32:
        return {code("g721"), 0, 0};
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
        return {code("g723"), 0, 0};
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_DWVW_N:
        return {code("dwvw"), 0, 0};
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
        return {code("dpcm"), 0, 0};
    default:
        return {code("    "), 0, 0}; // a subtype this build does not know: shown as "?"
    }
}

std::string CoreAudioDecoderFormat::codecName(uint32_t formatID) {
    struct Entry {
        uint32_t formatID;
        const char* name;
    };
    // Codes are compared whole, including the trailing space of "aac ". Codes without an entry
    // still get a readable name, such as "VORB" for "vorb".
    static constexpr Entry names[] = {
        {code(".mp1"), "MP1"},    {code(".mp2"), "MP2"},      {code(".mp3"), "MP3"},
        {code("aac "), "AAC"},    {code("aacl"), "AAC-LD"},   {code("aace"), "AAC-LD"},
        {code("aach"), "HE-AAC"}, {code("aacp"), "HE-AACv2"}, {code("ac-3"), "AC-3"},
        {code("ec-3"), "E-AC-3"}, {code("alac"), "ALAC"},     {code("flac"), "FLAC"},
        {code("lpcm"), "PCM"},    {code("alaw"), "A-law"},    {code("ulaw"), "\u00B5-law"},
        {code("ima4"), "IMA4"},   {code("opus"), "Opus"},     {code("samr"), "AMR"},
    };
    for (const auto& entry : names)
        if (entry.formatID == formatID)
            return entry.name;
    return fourCharacterName(formatID);
}

std::optional<int64_t> CoreAudioDecoderFormat::bitsPerSample() const {
    if (formatID == code("alac") || formatID == code("flac")) {
        // The flags are compared as one whole value, not bit by bit, so any other value, including
        // the 0 of an 8-bit FLAC, means the depth is unknown.
        switch (formatFlags) {
        case losslessFlag16BitSource:
            return 16;
        case losslessFlag20BitSource:
            return 20;
        case losslessFlag24BitSource:
            return 24;
        case losslessFlag32BitSource:
            return 32;
        default:
            return std::nullopt;
        }
    }
    if (formatID == code("lpcm") && bitsPerChannel != 0)
        return static_cast<int64_t>(bitsPerChannel);
    return std::nullopt;
}

// Decided by codec alone, so PCM counts at any depth, 8-bit and float included.
bool CoreAudioDecoderFormat::isLossless() const {
    return formatID == code("alac") || formatID == code("flac") || formatID == code("lpcm");
}

} // namespace tonaro
