/*
 * Checks how column and bin indices map to seconds and hertz, and how a matrix of that shape takes
 * in chunks. A layout is written as column count, bin count, sample rate and duration; chunks may
 * arrive in any order, and reads or chunks outside the matrix must do no harm.
 */
#include "TonaroDomain/Spectrogram.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tonaro;

namespace {
SpectrogramChunk chunk(int64_t start, int64_t columns, int64_t bins, float value) {
    return {start, columns, std::vector<float>(static_cast<size_t>(columns * bins), value)};
}
} // namespace

TEST(SpectrogramLayoutTests, BinsAndFrequencies) {
    // Bins lie 22050 / 1024 ≈ 21.53 Hz apart, so 500 Hz falls at 23.2 and gives bin 23.
    // Frequencies beyond either end stick to the first or last bin.
    SpectrogramLayout layout{10, 1025, 44100, 10};
    EXPECT_DOUBLE_EQ(layout.frequency(1024), 22050.0);
    EXPECT_EQ(layout.bin(500), 23);
    EXPECT_EQ(layout.bin(30000), 1024);
    EXPECT_EQ(layout.bin(-100), 0);
    // 1024 × 10.77 / 22050 = 0.5002 rounds up; exactly half a bin rounds away from zero.
    EXPECT_EQ(layout.bin(22050.0 / 1024 * 0.5), 1);
    EXPECT_DOUBLE_EQ(layout.time(0), 0.5);
    EXPECT_DOUBLE_EQ(layout.time(9), 9.5);

    // One bin, no columns or a zero rate would each put a zero in a divisor; the answer has to be
    // 0 instead.
    SpectrogramLayout single{1, 1, 44100, 1};
    EXPECT_EQ(single.frequency(0), 0.0);
    EXPECT_EQ(single.frequency(5), 0.0);
    EXPECT_EQ((SpectrogramLayout{0, 5, 44100, 1}).time(3), 0.0);
    EXPECT_EQ((SpectrogramLayout{4, 5, 0, 1}).bin(1000), 0);
}

TEST(SpectrogramTests, ChunksFillColumnsAndOutOfRangeChunksAreIgnored) {
    SpectrogramLayout layout{72, 4, 8000, 1};
    Spectrogram spectrogram(layout, Spectrogram::emptyValue);
    EXPECT_EQ(spectrogram.values.size(), 288u);
    EXPECT_EQ(spectrogram.filledColumnCount, 0);
    EXPECT_FALSE(spectrogram.isComplete());

    // The count is the end of the furthest chunk, not a tally: columns 24–47 alone already give
    // 48, and filling 0–23 afterwards leaves it there.
    spectrogram.apply(chunk(24, 24, 4, -10));
    EXPECT_EQ(spectrogram.filledColumnCount, 48);
    spectrogram.apply(chunk(0, 24, 4, -20));
    EXPECT_EQ(spectrogram.filledColumnCount, 48);
    EXPECT_EQ(spectrogram.value(0, 0), -20);
    EXPECT_EQ(spectrogram.value(30, 3), -10);
    EXPECT_DOUBLE_EQ(spectrogram.fillFraction(), 48.0 / 72.0);

    auto before = spectrogram;
    spectrogram.apply(chunk(60, 24, 4, 5));  // runs past the end
    spectrogram.apply(chunk(-1, 1, 4, 5));   // starts before the beginning
    // This start times 4 bins overflows int64_t, so bounds have to be checked before an index is
    // computed.
    spectrogram.apply(chunk(INT64_MAX / 2, 1, 4, 5));
    EXPECT_EQ(spectrogram, before);

    spectrogram.apply(chunk(48, 24, 4, -30));
    EXPECT_TRUE(spectrogram.isComplete());
}

TEST(SpectrogramTests, ReadsOutsideTheMatrixGiveTheFloor) {
    Spectrogram spectrogram(SpectrogramLayout{3, 4, 8000, 1}, std::vector<float>(12, 1.0f));
    EXPECT_EQ(spectrogram.filledColumnCount, 3);
    EXPECT_EQ(spectrogram.value(-1, 0), -200);
    EXPECT_EQ(spectrogram.value(0, 4), -200);
    EXPECT_EQ(spectrogram.value(3, 0), -200);
    EXPECT_EQ(spectrogram.value(2, 3), 1.0f);
    EXPECT_EQ((Spectrogram(SpectrogramLayout{0, 4, 8000, 0}, -200.0f)).fillFraction(), 0.0);
}

TEST(SpectrogramTests, NaNMakesSpectrogramsUnequal) {
    // Equality compares the floats themselves, and NaN equals nothing, so even a plain copy
    // differs.
    Spectrogram a(SpectrogramLayout{1, 2, 8000, 1}, std::vector<float>{0.0f, std::nanf("")});
    Spectrogram b = a;
    EXPECT_NE(a, b);
}
