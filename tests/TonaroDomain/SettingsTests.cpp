/*
 * Tests the spectrogram settings, the types of their transform size and channel choice, and the
 * decibel range. Constructors and stepping keep values within limits, while the unclamped
 * factories and the decoding of a transform size let any number through, so derived figures are
 * checked for such numbers too. Several JSON forms are compared as exact text, so a change of
 * layout fails here.
 */
#include "TonaroDomain/DecibelRange.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tonaro;

TEST(FFTSizeTests, ConstructionClampsAndSteppingStopsAtTheEnds) {
    // The exponent is held between 8 and 14, which means 256 to 16384 samples, and a step past
    // either end returns the same size.
    EXPECT_EQ(FFTSize(3).log2, 8);
    EXPECT_EQ(FFTSize(20).log2, 14);
    EXPECT_EQ(FFTSize(14).larger().log2, 14);
    EXPECT_EQ(FFTSize(8).smaller().log2, 8);
    EXPECT_EQ(FFTSize(11).size(), 2048);
    // A real transform of n samples has n / 2 + 1 distinct bins: 2048 / 2 + 1 = 1025.
    EXPECT_EQ(FFTSize(11).binCount(), 1025);
    // Shifting a 64-bit integer by 64 or by a negative amount is undefined in C++, so size() has
    // to answer 0 for these exponents. The bin count is then 0 / 2 + 1 = 1.
    EXPECT_EQ(FFTSize::unclamped(64).size(), 0);
    EXPECT_EQ(FFTSize::unclamped(64).binCount(), 1);
    EXPECT_EQ(FFTSize::unclamped(-1).size(), 0);
}

TEST(FFTSizeTests, JsonDecodingKeepsTheStoredNumber) {
    EXPECT_EQ(nlohmann::json(FFTSize(11)).dump(), R"({"log2":11})");
    // Decoding does not clamp: 30 stays 30, where the constructor would give 14. Code that
    // receives decoded settings cannot rely on the range from 8 to 14.
    EXPECT_EQ(nlohmann::json::parse(R"({"log2": 30})").get<FFTSize>().log2, 30);
}

TEST(ChannelSelectionTests, SteppingAndResolving) {
    struct Case {
        ChannelSelection from;
        int64_t count;
        ChannelSelection next, previous, resolved;
    };
    auto mix = ChannelSelection::mix();
    auto mid = ChannelSelection::mid();
    auto side = ChannelSelection::side();
    auto ch = [](int64_t i) { return ChannelSelection::channel(i); };
    // Stepping forms a ring of the mix and then the channels: with two channels it goes mix, 0, 1,
    // mix. With one channel it stays on the mix. Stepping back from index 5 of 2 gives 4, which
    // does not exist either, so a selection must pass through resolved(), which falls back to the
    // mix.
    const Case cases[] = {
        {mix, 1, mix, mix, mix},
        {mix, 2, ch(0), ch(1), mix},
        {ch(0), 2, ch(1), mix, ch(0)},
        {ch(1), 2, mix, ch(0), ch(1)},
        {ch(5), 2, mix, ch(4), mix},
        // Mid and side step as the mix does and need exactly two channels.
        {mid, 2, ch(0), ch(1), mid},
        {side, 2, ch(0), ch(1), side},
        {side, 1, mix, mix, mix},
        {mid, 6, ch(0), ch(5), mix},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.from.next(c.count), c.next);
        EXPECT_EQ(c.from.previous(c.count), c.previous);
        EXPECT_EQ(c.from.resolved(c.count), c.resolved);
    }
}

TEST(ChannelSelectionTests, JsonFormHasExactlyOneKey) {
    EXPECT_EQ(nlohmann::json(ChannelSelection::channel(1)).dump(), R"({"channel":{"_0":1}})");
    EXPECT_EQ(nlohmann::json(ChannelSelection::mix()).dump(), R"({"mix":{}})");
    EXPECT_EQ(nlohmann::json::parse(R"({"channel":{"_0":3}})").get<ChannelSelection>(), ChannelSelection::channel(3));
    try {
        (void)nlohmann::json::parse(R"({"mix":{},"channel":{"_0":1}})").get<ChannelSelection>();
        FAIL() << "two keys must not decode";
    } catch (const nlohmann::json::exception& error) {
        // Checking the text as well keeps a decoding failure with some other cause from passing as
        // this one.
        EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos);
    }
    // An empty object and an unknown key are refused too, rather than read as the mix.
    EXPECT_THROW((void)nlohmann::json::parse(R"({})").get<ChannelSelection>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json::parse(R"({"left":{}})").get<ChannelSelection>(), nlohmann::json::exception);
}

TEST(ChannelSelectionTests, MidAndSideRoundTripThroughTheirJsonForms) {
    const std::pair<ChannelSelection, const char*> cases[] = {
        {ChannelSelection::mid(), R"({"mid":{}})"},
        {ChannelSelection::side(), R"({"side":{}})"},
    };
    for (const auto& [selection, text] : cases) {
        EXPECT_EQ(nlohmann::json(selection).dump(), text);
        EXPECT_EQ(nlohmann::json::parse(text).get<ChannelSelection>(), selection) << text;
        // Mid and side are neither the mix nor a numbered channel, so code that handles only those
        // two kinds would miss them.
        EXPECT_FALSE(selection.isMix());
        EXPECT_FALSE(selection.channelIndex());
    }
    EXPECT_NE(ChannelSelection::mid(), ChannelSelection::side());
    EXPECT_NE(ChannelSelection::mid(), ChannelSelection::mix());
    SpectrogramSettings settings;
    settings.channel = ChannelSelection::side();
    EXPECT_EQ(nlohmann::json(settings).get<SpectrogramSettings>(), settings);
}

TEST(DecibelRangeTests, ConstructorKeepsTheInvariant) {
    struct Case {
        float upper, lower, expectedUpper, expectedLower;
    };
    // The ends are held between -200 and 0 and at least 10 apart, with the upper end settled
    // first. In the second row -195 rises to -190 to leave room above -200, and the lower end
    // follows to -200. In the third -20 stays, and -15 drops to -30.
    const Case cases[] = {
        {5, -300, 0, -200},
        {-195, -150, -190, -200},
        {-20, -15, -20, -30},
        {0, -120, 0, -120},
    };
    for (const auto& c : cases) {
        DecibelRange range(c.upper, c.lower);
        EXPECT_EQ(range.upper, c.expectedUpper);
        EXPECT_EQ(range.lower, c.expectedLower);
    }
    // The argument is an offset, not a new level: 0 - 185 = -185, which pushes the lower end from
    // -120 to -195. In the next line -120 - 100 = -220 is held at -200. The unclamped factory
    // states the expected ends without the adjustment under test.
    EXPECT_EQ(DecibelRange().shiftingUpper(-185), DecibelRange::unclamped(-185, -195));
    EXPECT_EQ(DecibelRange().shiftingLower(-100), DecibelRange::unclamped(0, -200));
    // The default range runs from 0 down to -120, so -60 gives (-60 + 120) / 120 = 0.5; levels
    // outside it are held at 1 and 0.
    EXPECT_FLOAT_EQ(DecibelRange().normalized(-60), 0.5f);
    EXPECT_EQ(DecibelRange().normalized(10), 1.0f);
    EXPECT_EQ(DecibelRange().normalized(-150), 0.0f);
}

TEST(SpectrogramSettingsTests, EffectiveColumnCountRespectsTheValueBudget) {
    SpectrogramSettings settings;
    settings.maximumColumnCount = 100000;
    // The cap shrinks as the bins per column grow. Both results match 8388608 values divided by
    // the bins and rounded down: 8388608 / 1025 gives 8184, and 8388608 / 8193 gives 1023 for the
    // largest transform.
    EXPECT_EQ(settings.effectiveMaximumColumnCount(), 8184);
    settings.fftSize = FFTSize(14);
    EXPECT_EQ(settings.effectiveMaximumColumnCount(), 1023);
    settings.maximumColumnCount = 0;
    // A limit of 0 is raised to one column.
    EXPECT_EQ(settings.effectiveMaximumColumnCount(), 1);
}

TEST(SpectrogramSettingsTests, JsonRoundTripWithAndWithoutTimeRange) {
    SpectrogramSettings settings;
    auto json = nlohmann::json(settings);
    // An unset time range is left out rather than written as null, and decoding must accept its
    // absence.
    EXPECT_FALSE(json.contains("timeRange"));
    EXPECT_EQ(json.get<SpectrogramSettings>(), settings);

    settings.timeRange = TimeRange{10, 20};
    settings.channel = ChannelSelection::channel(1);
    settings.window = WindowFunction::blackmanHarris;
    json = nlohmann::json(settings);
    EXPECT_EQ(json["timeRange"], nlohmann::json::array({10.0, 20.0}));
    EXPECT_EQ(json["window"], "blackmanHarris");
    EXPECT_EQ(json.get<SpectrogramSettings>(), settings);

    // Unlike timeRange, this key is required: settings without it are refused instead of being
    // filled in with a default.
    json.erase("streamIndex");
    EXPECT_THROW((void)json.get<SpectrogramSettings>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json("triangle").get<WindowFunction>(), nlohmann::json::exception);
}
