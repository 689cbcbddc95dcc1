/*
 * Checks that AudioConverter turns int16, int32 and float32 input into planar float32, and that it
 * and AudioBuffer refuse arguments they cannot serve. A conversion test copies interleaved samples
 * into plane 0, sets the frame length, converts, then reads each channel from its own output
 * plane. The length is set by hand because writing through a plane pointer does not tell the
 * buffer how many frames are valid. Refusals arrive as a thrown Error, except that an oversized
 * frame length is clamped and a plane of the wrong type is null.
 */
#include "UlvicAudio/AudioConverter.h"
#include "UlvicAudio/UlvicError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace ulvic;

namespace {

const ProcessingFormat planarStereo{SampleFormat::float32, false, 44100.0, 2};

TEST(AudioConverter, ScalesInterleavedIntegersToFullScaleFloatsPerChannel) {
    {
        const ProcessingFormat format{SampleFormat::int16, true, 44100.0, 2};
        AudioBuffer input(format, 3);
        // Left and right alternate, so the frames are (-32768, 16384), (0, -16384) and (32767, 1).
        // Dividing by 32768 makes -32768 exactly -1.0 and leaves 32767 just short of 1.0.
        const int16_t samples[] = {-32768, 16384, 0, -16384, 32767, 1};
        std::memcpy(input.int16Plane(0), samples, sizeof samples);
        input.setFrameLength(3);
        // Room for 8 frames while 3 arrive: the length checked below has to come from the input,
        // not from the capacity.
        AudioBuffer output(planarStereo, 8);
        AudioConverter(format, planarStereo).convert(input, output);
        ASSERT_EQ(output.frameLength(), 3);
        EXPECT_EQ(output.floatPlane(0)[0], -1.0f);
        EXPECT_EQ(output.floatPlane(0)[1], 0.0f);
        EXPECT_FLOAT_EQ(output.floatPlane(0)[2], 32767.0f / 32768.0f);
        EXPECT_EQ(output.floatPlane(1)[0], 0.5f);
        EXPECT_EQ(output.floatPlane(1)[1], -0.5f);
        EXPECT_EQ(output.floatPlane(1)[2], 1.0f / 32768.0f);
    }
    {
        const ProcessingFormat format{SampleFormat::int32, true, 44100.0, 2};
        AudioBuffer input(format, 2);
        // The divisor is 2^31 here, so 1 << 30 becomes 0.5 and -(1 << 29) becomes -0.25, both
        // exact in a float.
        const int32_t samples[] = {std::numeric_limits<int32_t>::min(), 1 << 30, 0, -(1 << 29)};
        std::memcpy(input.int32Plane(0), samples, sizeof samples);
        input.setFrameLength(2);
        AudioBuffer output(planarStereo, 2);
        AudioConverter(format, planarStereo).convert(input, output);
        EXPECT_EQ(output.floatPlane(0)[0], -1.0f);
        EXPECT_EQ(output.floatPlane(0)[1], 0.0f);
        EXPECT_EQ(output.floatPlane(1)[0], 0.5f);
        EXPECT_EQ(output.floatPlane(1)[1], -0.25f);
    }
}

TEST(AudioConverter, DeinterleavesFloatsUnchanged) {
    const ProcessingFormat format{SampleFormat::float32, true, 44100.0, 2};
    AudioBuffer input(format, 2);
    const float samples[] = {0.1f, -0.2f, 1.5f, -1.5f};
    std::memcpy(input.floatPlane(0), samples, sizeof samples);
    input.setFrameLength(2);
    AudioBuffer output(planarStereo, 2);
    AudioConverter(format, planarStereo).convert(input, output);
    EXPECT_EQ(output.floatPlane(0)[0], 0.1f);
    EXPECT_EQ(output.floatPlane(0)[1], 1.5f); // values beyond full scale pass unclipped
    EXPECT_EQ(output.floatPlane(1)[0], -0.2f);
    EXPECT_EQ(output.floatPlane(1)[1], -1.5f);
}

// The first four destinations each differ from an acceptable one in a single property: sample
// type, interleaving, rate, channel count. The last pair has a source rate of zero. The
// constructor itself has to throw, before any convert call.
TEST(AudioConverter, RefusesDestinationsItCannotProduce) {
    const ProcessingFormat int16{SampleFormat::int16, true, 44100.0, 2};
    EXPECT_THROW(AudioConverter(int16, {SampleFormat::int16, false, 44100.0, 2}), Error);
    EXPECT_THROW(AudioConverter(int16, {SampleFormat::float32, true, 44100.0, 2}), Error);
    EXPECT_THROW(AudioConverter(int16, {SampleFormat::float32, false, 48000.0, 2}), Error);
    EXPECT_THROW(AudioConverter(int16, {SampleFormat::float32, false, 44100.0, 1}), Error);
    EXPECT_THROW(AudioConverter({SampleFormat::int16, true, 0.0, 2}, planarStereo), Error);
}

TEST(AudioConverter, RefusesAnOutputTooSmallOrOfTheWrongFormat) {
    const ProcessingFormat int16{SampleFormat::int16, true, 44100.0, 2};
    const AudioConverter converter(int16, planarStereo);
    AudioBuffer input(int16, 10);
    input.setFrameLength(10);
    AudioBuffer small(planarStereo, 9);
    EXPECT_THROW(converter.convert(input, small), Error);
    // Has room for all 10 frames, so the channel count is the only thing wrong with it.
    AudioBuffer mono({SampleFormat::float32, false, 44100.0, 1}, 10);
    EXPECT_THROW(converter.convert(input, mono), Error);
}

TEST(AudioBuffer, RefusesInvalidFormatsAndImpossibleSizes) {
    EXPECT_THROW(AudioBuffer({SampleFormat::float32, false, 44100.0, 0}, 10), Error);
    EXPECT_THROW(AudioBuffer({SampleFormat::float32, false, -1.0, 2}, 10), Error);
    EXPECT_THROW(AudioBuffer(planarStereo, -1), Error);
    // At four bytes per float, this many frames need more bytes than 64 bits can count.
    EXPECT_THROW(AudioBuffer(planarStereo, std::numeric_limits<int64_t>::max()), Error);
    AudioBuffer buffer(planarStereo, 4);
    // Asking for more frames than the capacity is clamped, 10 to 4, and does not throw.
    buffer.setFrameLength(10);
    EXPECT_EQ(buffer.frameLength(), 4);
    EXPECT_EQ(buffer.int16Plane(0), nullptr);
}

TEST(ProcessingFormat, DescribesItselfForErrorMessages) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ProcessingFormat{SampleFormat::int32, true, 44100.0, 2}.description()),
              "2 ch, 44100 Hz, Int32, interleaved");
    EXPECT_EQ(planarStereo.description(), "2 ch, 44100 Hz, Float32, deinterleaved");
}

} // namespace
