/*
 * Tests colour palettes built from lists of stops, each a position on a scale from 0 to 1 with an
 * RGBA colour. The first test fixes the shape of those lists, and the later ones lean on it: a
 * lookup interpolates between neighbouring stops and holds the end colours outside the scale, and
 * a table holds evenly spaced samples. The rest covers stepping through the palettes in a ring and
 * the JSON form, which uses the raw value and not the display name.
 */
#include "TonaroDomain/SpectrogramPalette.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tonaro;

namespace {

// Allows a small difference per channel because interpolated values carry rounding error; colours
// that must be a stop's own are compared exactly instead.
void expectColor(const RGBAColor& actual, const RGBAColor& expected, float tolerance = 1e-6f) {
    for (size_t channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], tolerance) << "channel " << channel;
}

} // namespace

TEST(PaletteTests, EveryPaletteHasOrderedStopsFromZeroToOneWithOpaqueColours) {
    // The counts are written out by hand, so adding or removing a stop fails until this table is
    // changed too.
    const std::pair<SpectrogramPalette, size_t> stopCounts[] = {
        {SpectrogramPalette::spectrum, 8}, {SpectrogramPalette::sox, 7},   {SpectrogramPalette::mono, 2},
        {SpectrogramPalette::aurora, 7},   {SpectrogramPalette::magma, 7}, {SpectrogramPalette::glacier, 5}};
    for (auto [palette, count] : stopCounts) {
        SCOPED_TRACE(rawValue(palette));
        auto stops = colorStops(palette);
        // Stops the test on a wrong count, since front() and back() of an empty list are
        // undefined.
        ASSERT_EQ(stops.size(), count);
        EXPECT_EQ(stops.front().position, 0.0f);
        EXPECT_EQ(stops.back().position, 1.0f);
        for (size_t i = 0; i < stops.size(); ++i)
            EXPECT_EQ(stops[i].color[3], 1.0f);
        // Strictly rising positions keep the gap between neighbours above zero, and interpolation
        // divides by that gap.
        for (size_t i = 1; i < stops.size(); ++i)
            EXPECT_LT(stops[i - 1].position, stops[i].position);
    }
}

TEST(PaletteTests, PositionsOutsideTheScaleGiveExactlyTheEndColours) {
    for (auto palette : allSpectrogramPalettes) {
        SCOPED_TRACE(rawValue(palette));
        auto stops = colorStops(palette);
        // The comparison is exact because the end stop's colour must come back untouched. The huge
        // values show that the position is limited and not extrapolated.
        for (float position : {0.0f, -0.5f, -1e30f})
            EXPECT_EQ(color(palette, position), stops.front().color);
        for (float position : {1.0f, 1.5f, 1e30f})
            EXPECT_EQ(color(palette, position), stops.back().color);
    }
}

TEST(PaletteTests, InterpolatesLinearlyBetweenStops) {
    struct Case {
        SpectrogramPalette palette;
        float position;
        RGBAColor expected;
    };
    // The expected colour is a + (b - a) * fraction, taken per channel. For spectrum at 0.06 the
    // fraction is 0.06 / 0.12 = 0.5, so the blue comes out halfway between the two stops.
    const Case cases[] = {
        {SpectrogramPalette::mono, 0.5f, {0.5f, 0.5f, 0.5f, 1.0f}},
        {SpectrogramPalette::mono, 0.25f, {0.25f, 0.25f, 0.25f, 1.0f}},
        // 0.5 is a stop of glacier: the fraction is 1 and the stop's own colour comes out.
        {SpectrogramPalette::glacier, 0.5f, {0.10f, 0.40f, 0.80f, 1.0f}},
        // Halfway between spectrum's first two stops (0: black, 0.12: dark blue).
        {SpectrogramPalette::spectrum, 0.06f, {0.0f, 0.0f, 0.20f, 1.0f}},
        {SpectrogramPalette::sox, 0.95f, {1.0f, 0.94f, 0.55f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.palette) + " at " + std::to_string(c.position));
        expectColor(color(c.palette, c.position), c.expected, 1e-5f);
    }
}

TEST(PaletteTests, LookupTableSamplesEvenlyWithEndsOnTheEndStops) {
    auto stops = colorStops(SpectrogramPalette::magma);
    // Fewer than two entries cannot span both ends, and a spacing of 1 / (count - 1) would divide
    // by zero for 1. Zero and negative counts also give one entry, so the table is never empty.
    for (int64_t count : {-3, 0, 1}) {
        auto table = lookupTable(SpectrogramPalette::magma, count);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0], stops.front().color);
    }
    auto pair = lookupTable(SpectrogramPalette::magma, 2);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0], stops.front().color);
    EXPECT_EQ(pair[1], stops.back().color);

    auto table = lookupTable(SpectrogramPalette::mono, 256);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table.front(), colorStops(SpectrogramPalette::mono).front().color);
    EXPECT_EQ(table.back(), colorStops(SpectrogramPalette::mono).back().color);
    // Entry i stands at i / (count - 1), here 51 / 255 = 0.2, and mono's grey equals its position.
    // Dividing by 256 instead would leave the last entry short of the end stop.
    expectColor(table[51], {0.2f, 0.2f, 0.2f, 1.0f});
}

TEST(PaletteTests, SteppingWrapsAroundInMenuOrder) {
    EXPECT_EQ(next(SpectrogramPalette::glacier), SpectrogramPalette::spectrum);
    EXPECT_EQ(previous(SpectrogramPalette::spectrum), SpectrogramPalette::glacier);
    EXPECT_EQ(next(SpectrogramPalette::spectrum), SpectrogramPalette::sox);
    for (auto start : allSpectrogramPalettes) {
        auto palette = start;
        // Six steps are one full turn of the ring, so this number must change along with the
        // number of palettes.
        for (int i = 0; i < 6; ++i)
            palette = next(palette);
        EXPECT_EQ(palette, start);
        EXPECT_EQ(previous(next(start)), start);
    }
}

TEST(PaletteTests, RawValuesAreLowerCaseAndDifferFromDisplayNames) {
    EXPECT_EQ(rawValue(SpectrogramPalette::sox), "sox");
    EXPECT_EQ(displayName(SpectrogramPalette::sox), "SoX");
    EXPECT_EQ(nlohmann::json::parse(R"("sox")").get<SpectrogramPalette>(), SpectrogramPalette::sox);
    // Sending each palette through JSON and back catches one that has no name of its own in the
    // conversion.
    for (auto palette : allSpectrogramPalettes)
        EXPECT_EQ(nlohmann::json(palette).get<SpectrogramPalette>(), palette);
    // Decoding is case-sensitive and accepts raw values only: a display name, an unknown name and
    // a number all throw the JSON library's exception instead of falling back to some palette.
    EXPECT_THROW(nlohmann::json::parse(R"("SoX")").get<SpectrogramPalette>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(R"("rainbow")").get<SpectrogramPalette>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse("3").get<SpectrogramPalette>(), nlohmann::json::exception);
}
