/*
 * Translates libsndfile's format value into a codec identifier, flags and bit width, and answers
 * questions about that description. A table lookup on the subtype does most of the translation,
 * with FLAC handled apart. The name, bit depth and lossless queries then work from the description
 * alone, so they need no open file.
 */
#include "TonaroDecoding/SndfileFormat.h"

#include <algorithm>
#include <iterator>
#include <sndfile.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tonaro {

namespace {

using Format = SndfileFormat;

// Unsigned 8-bit PCM uses neither combination: it is packed, but neither signed nor float.
constexpr uint32_t packedSigned = Format::pcmFlagIsSignedInteger | Format::pcmFlagIsPacked;
constexpr uint32_t packedFloat = Format::pcmFlagIsFloat | Format::pcmFlagIsPacked;

// libsndfile subtype → stream description. Subtypes without a code in the table of display names get a
// readable one of their own ('gsm ', 'msad', 'vorb', …).
struct SubtypeEntry {
    int subtype;
    Format format;
};
// The last number is the bits per channel, with 0 where no width is stated. ALAC carries its
// source depth in the flags instead. A-law and µ-law have 8 here, yet bitsPerSample() reports
// nothing for them because they are not 'lpcm'.
constexpr SubtypeEntry subtypes[] = {
    {SF_FORMAT_PCM_S8, {Format::code("lpcm"), packedSigned, 8}},
    {SF_FORMAT_PCM_U8, {Format::code("lpcm"), Format::pcmFlagIsPacked, 8}},
    {SF_FORMAT_PCM_16, {Format::code("lpcm"), packedSigned, 16}},
    {SF_FORMAT_PCM_24, {Format::code("lpcm"), packedSigned, 24}},
    {SF_FORMAT_PCM_32, {Format::code("lpcm"), packedSigned, 32}},
    {SF_FORMAT_FLOAT, {Format::code("lpcm"), packedFloat, 32}},
    {SF_FORMAT_DOUBLE, {Format::code("lpcm"), packedFloat, 64}},
    {SF_FORMAT_ALAC_16, {Format::code("alac"), Format::losslessFlag16BitSource, 0}},
    {SF_FORMAT_ALAC_20, {Format::code("alac"), Format::losslessFlag20BitSource, 0}},
    {SF_FORMAT_ALAC_24, {Format::code("alac"), Format::losslessFlag24BitSource, 0}},
    {SF_FORMAT_ALAC_32, {Format::code("alac"), Format::losslessFlag32BitSource, 0}},
    {SF_FORMAT_ULAW, {Format::code("ulaw"), 0, 8}},
    {SF_FORMAT_ALAW, {Format::code("alaw"), 0, 8}},
    {SF_FORMAT_IMA_ADPCM, {Format::code("ima4"), 0, 0}},
    {SF_FORMAT_MPEG_LAYER_I, {Format::code(".mp1"), 0, 0}},
    {SF_FORMAT_MPEG_LAYER_II, {Format::code(".mp2"), 0, 0}},
    {SF_FORMAT_MPEG_LAYER_III, {Format::code(".mp3"), 0, 0}},
    {SF_FORMAT_OPUS, {Format::code("opus"), 0, 0}},
    {SF_FORMAT_VORBIS, {Format::code("vorb"), 0, 0}},
    {SF_FORMAT_MS_ADPCM, {Format::code("msad"), 0, 0}},
    {SF_FORMAT_GSM610, {Format::code("gsm "), 0, 0}},
    {SF_FORMAT_VOX_ADPCM, {Format::code("vox "), 0, 0}},
    {SF_FORMAT_NMS_ADPCM_16, {Format::code("nms "), 0, 0}},
    {SF_FORMAT_NMS_ADPCM_24, {Format::code("nms "), 0, 0}},
    {SF_FORMAT_NMS_ADPCM_32, {Format::code("nms "), 0, 0}},
    {SF_FORMAT_G721_32, {Format::code("g721"), 0, 0}},
    {SF_FORMAT_G723_24, {Format::code("g723"), 0, 0}},
    {SF_FORMAT_G723_40, {Format::code("g723"), 0, 0}},
    {SF_FORMAT_DWVW_12, {Format::code("dwvw"), 0, 0}},
    {SF_FORMAT_DWVW_16, {Format::code("dwvw"), 0, 0}},
    {SF_FORMAT_DWVW_24, {Format::code("dwvw"), 0, 0}},
    {SF_FORMAT_DWVW_N, {Format::code("dwvw"), 0, 0}},
    {SF_FORMAT_DPCM_8, {Format::code("dpcm"), 0, 0}},
    {SF_FORMAT_DPCM_16, {Format::code("dpcm"), 0, 0}},
};

// The flag that states a lossless codec's source depth, 0 for a depth no flag states (8-bit FLAC).
uint32_t losslessFlagForBits(uint32_t bits) {
    switch (bits) {
    case 16:
        return Format::losslessFlag16BitSource;
    case 20:
        return Format::losslessFlag20BitSource;
    case 24:
        return Format::losslessFlag24BitSource;
    case 32:
        return Format::losslessFlag32BitSource;
    default:
        return 0;
    }
}

// The four bytes as UTF-8 (ill-formed bytes become U+FFFD), without surrounding white space, upper-cased.
std::string fourCharacterName(uint32_t formatID) {
    // Most significant byte first, the reverse of code().
    const char bytes[4] = {static_cast<char>(formatID >> 24), static_cast<char>(formatID >> 16),
                           static_cast<char>(formatID >> 8), static_cast<char>(formatID)};
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(bytes, 4));
    // Trims by whole code points, so a character stored as two UTF-16 units is never split. 'gsm '
    // becomes "GSM", and four spaces leave nothing, which gives "?".
    int32_t start = 0, end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start)))
        start = text.moveIndex32(start, 1);
    while (end > start && u_isUWhiteSpace(text.char32At(end - 1)))
        end = text.moveIndex32(end, -1);
    // The root locale keeps the result the same under any user locale; Turkish rules, for example,
    // would turn "i" into a dotted capital.
    text.retainBetween(start, end).toUpper(icu::Locale::getRoot());
    std::string name;
    text.toUTF8String(name);
    return name.empty() ? "?" : name;
}

} // namespace

// Masks out the subtype and looks it up, ignoring endianness. FLAC with a 24-bit PCM subtype
// becomes 'flac' with flag value 3, from which bitsPerSample() gives 24.
SndfileFormat SndfileFormat::fromSndfileFormat(int sndfileFormat) {
    const int subtype = sndfileFormat & SF_FORMAT_SUBMASK;
    const auto entry = std::find_if(std::begin(subtypes), std::end(subtypes),
                                    [subtype](const SubtypeEntry& e) { return e.subtype == subtype; });
    // FLAC files report the depth of their samples as a PCM subtype; the depth travels in the flags.
    if ((sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        // Only signed integer PCM counts as a source depth. `entry` may be the end of the table,
        // so that is tested before it is dereferenced. A FLAC file with any other subtype is still
        // 'flac', but with flags 0 and no known depth.
        const bool integerPCM = entry != std::end(subtypes) && entry->format.formatID == code("lpcm") &&
                                (entry->format.formatFlags & pcmFlagIsSignedInteger);
        return {code("flac"), integerPCM ? losslessFlagForBits(entry->format.bitsPerChannel) : 0, 0};
    }
    // Such a description also has no bit depth and does not count as lossless.
    if (entry == std::end(subtypes))
        return {code("    "), 0, 0}; // a subtype this build does not know: shown as "?"
    return entry->format;
}

std::string SndfileFormat::codecName(uint32_t formatID) {
    struct Entry {
        uint32_t formatID;
        const char* name;
    };
    // Identifiers missing here, such as 'vorb' or 'msad', fall through to their own four
    // characters: "VORB", "MSAD".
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

std::optional<int64_t> SndfileFormat::bitsPerSample() const {
    if (formatID == code("alac") || formatID == code("flac")) {
        // The flags are compared as one number, not bit by bit: the 24-bit value 3 would otherwise
        // look like the 16-bit value 1 and the 20-bit value 2 together. The value 0 ends in the
        // default branch.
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
    // A width of 0 means the description does not state one, so it is not passed on as a real
    // depth.
    if (formatID == code("lpcm") && bitsPerChannel != 0)
        return static_cast<int64_t>(bitsPerChannel);
    return std::nullopt;
}

// Judged by identifier alone, so PCM counts at every width, 8-bit and float included.
bool SndfileFormat::isLossless() const {
    return formatID == code("alac") || formatID == code("flac") || formatID == code("lpcm");
}

} // namespace tonaro
