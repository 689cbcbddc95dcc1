/*
 * Encodes short generated WAV files with external command-line encoders and checks what
 * MetadataReader::read reports about the results. Each test gets a fresh fixture, so SetUp writes
 * its source files into a new temporary directory before the test body encodes from them. The
 * checks cover format names, bit depth, length and bitrate, and the cases where reading must
 * throw.
 */
#include "UlvicAudio/MetadataReader.h"
#include "UlvicAudio/UlvicError.h"

#include "support/AudioFixtures.h"
#include "support/EncodedFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace ulvic;
using tonaro::testing::TemporaryDirectory;

namespace {

class MetadataReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tonaro::testing::writeWav16(directory / "44.wav", tonaro::testing::twoToneSignal(44100, 1.0));
        tonaro::testing::writeWav16(directory / "48.wav", tonaro::testing::twoToneSignal(48000, 1.0));
    }
    std::string wav44() const { return (directory / "44.wav").string(); }
    TemporaryDirectory directory;
};

TEST_F(MetadataReaderTest, ReadsWavPackBitDepthLengthAndRate) {
    // The expected numbers follow from the source: one second at 44100 Hz gives 44100 frames, and
    // 16-bit samples stay 16-bit because this WavPack encoding is lossless.
    const auto path = directory / "2ch-44100Hz-16bit.wv";
    tonaro::testing::runEncoder({"wavpack", "-q", "-y", wav44(), "-o", path.string()});
    const auto properties = MetadataReader::read(path);
    EXPECT_EQ(properties.formatName, "WavPack");
    EXPECT_EQ(properties.bitDepth, 16);
    EXPECT_EQ(properties.frameLength, 44100);
    // Stops the test here when the optional is empty, since the next two lines dereference it.
    ASSERT_TRUE(properties.bitrateKilobitsPerSecond);
    EXPECT_GT(*properties.bitrateKilobitsPerSecond, 100.0);
    // The rate of the uncompressed stereo source is 44100 × 16 × 2 / 1000 = 1411.2 kbit/s, so a
    // compressed file has to stay below it.
    EXPECT_LT(*properties.bitrateKilobitsPerSecond, 1411.2);
}

TEST_F(MetadataReaderTest, NamesTheOggCodecOfAnOggFile) {
    const auto vorbis = directory / "2ch-44100Hz.ogg";
    tonaro::testing::runEncoder({"oggenc", "-Q", "-o", vorbis.string(), wav44()});
    EXPECT_EQ(MetadataReader::read(vorbis).formatName, "Ogg Vorbis");
    // Vorbis is lossy and stores no sample width, whereas the FLAC stream below keeps the 16 bits
    // of its source.
    EXPECT_FALSE(MetadataReader::read(vorbis).bitDepth);

    const auto flac = directory / "2ch-44100Hz-flac.oga";
    tonaro::testing::generateWithFFmpeg({"-i", wav44(), "-c:a", "flac", "-f", "ogg"}, flac);
    const auto properties = MetadataReader::read(flac);
    EXPECT_EQ(properties.formatName, "Ogg FLAC");
    EXPECT_EQ(properties.bitDepth, 16);

    const auto opus = directory / "2ch-48000Hz.opus";
    tonaro::testing::runEncoder({"opusenc", "--quiet", (directory / "48.wav").string(), opus.string()});
    EXPECT_EQ(MetadataReader::read(opus).formatName, "Ogg Opus");
}

TEST_F(MetadataReaderTest, GivesMusepackNoBitDepth) {
    const auto path = directory / "2ch-44100Hz.mpc";
    tonaro::testing::runEncoder({"mpcenc", "--silent", "--overwrite", wav44(), path.string()});
    const auto properties = MetadataReader::read(path);
    EXPECT_EQ(properties.formatName, "Musepack");
    EXPECT_FALSE(properties.bitDepth);
    EXPECT_TRUE(properties.bitrateKilobitsPerSecond);
}

TEST_F(MetadataReaderTest, ChoosesTheReaderByExtensionNotByContent) {
    // A WavPack file named .ogg is not read as WavPack.
    const auto path = directory / "misnamed.ogg";
    tonaro::testing::runEncoder({"wavpack", "-q", "-y", wav44(), "-o", path.string()});
    EXPECT_THROW(MetadataReader::read(path), Error);
    EXPECT_THROW(MetadataReader::read(directory / "44.wav"), Error); // no reader for .wav here
}

TEST_F(MetadataReaderTest, FailsOnMissingEmptyAndDSDFiles) {
    EXPECT_THROW(MetadataReader::read(directory / "missing.wv"), Error);
    tonaro::testing::writeBytes(directory / "empty.wv", "");
    EXPECT_THROW(MetadataReader::read(directory / "empty.wv"), Error);
    // Unlike the empty file this one has four bytes of content, and reading it must throw all the
    // same.
    tonaro::testing::writeBytes(directory / "track.dsf", "DSD ");
    EXPECT_THROW(MetadataReader::read(directory / "track.dsf"), Error);
}

} // namespace
