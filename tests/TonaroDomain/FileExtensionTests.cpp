#include "TonaroDomain/FileExtension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tonaro;

namespace {

struct ExtensionCase {
    std::string path;
    std::string lower;
    std::string upper;
};

const std::vector<ExtensionCase> extensionCases{
    {"song.flac", "flac", "FLAC"},
    {"Song.FLAC", "flac", "FLAC"},
    {"/música/Disco 1/pista.WaV", "wav", "WAV"},
    {"notes", "", ""},
    {"", "", ""},
    {"name.", "", ""},
    {".hidden", "", ""},        // a dot file has no extension
    {".hidden.Wv", "wv", "WV"}, // but may have one after its name
    {"archive.tar.GZ", "gz", "GZ"},
    {"a.b.c.Mp3", "mp3", "MP3"},
    {"/carpeta.d/archivo", "", ""}, // a dot in a folder name is not the file's
    {"..", "", ""},
    {"mp+.MP+", "mp+", "MP+"},
    // Bytes that are not ASCII letters stay as they are, whether or not they are valid UTF-8.
    {"bad\xff.Fl\xe1"
     "c",
     "fl\xe1"
     "c",
     "FL\xe1"
     "C"},
    {"x.\xc3\x84Mp", "\xc3\x84mp", "\xc3\x84MP"},
};

} // namespace

TEST(FileExtensionTests, LowerAndUpperCasedExtensionsOfPaths) {
    for (const ExtensionCase& c : extensionCases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        EXPECT_EQ(lowerCasedExtension(c.path), c.lower);
        EXPECT_EQ(upperCasedExtension(c.path), c.upper);
    }
}

TEST(FileExtensionTests, AsciiLowerCasedKeepsEveryOtherByte) {
    EXPECT_EQ(asciiLowerCased("WV"), "wv");
    EXPECT_EQ(asciiLowerCased("Mp+"), "mp+");
    EXPECT_EQ(asciiLowerCased("\xc3\x84\xff"
                              "A"),
              "\xc3\x84\xff"
              "a");
    EXPECT_EQ(asciiLowerCased(""), "");
}
