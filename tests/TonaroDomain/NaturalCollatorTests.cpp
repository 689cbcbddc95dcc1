#include "TonaroDomain/NaturalCollator.h"

#include <gtest/gtest.h>

#include <string>

namespace tonaro {
namespace {

using Strength = NaturalCollator::Strength;

struct CollationCase {
    const char* label;
    const char* locale;
    Strength strength;
    bool numeric;
    // Each text in UTF-8 and in UTF-16.
    const char* a;
    const char* b;
    std::u16string a16;
    std::u16string b16;
    int expectedSign;
};

class NaturalCollatorOrder : public ::testing::TestWithParam<CollationCase> {};

int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST_P(NaturalCollatorOrder, ComparesUTF8AndUTF16Alike) {
    const auto& c = GetParam();
    const auto collator = NaturalCollator::open(c.locale, c.strength, c.numeric);
    ASSERT_TRUE(collator.has_value());
    EXPECT_EQ(sign(collator->compare(std::string_view(c.a), std::string_view(c.b))), c.expectedSign);
    EXPECT_EQ(sign(collator->compare(std::u16string_view(c.a16), std::u16string_view(c.b16))),
              c.expectedSign);
    // The order is antisymmetric.
    EXPECT_EQ(sign(collator->compare(std::string_view(c.b), std::string_view(c.a))), -c.expectedSign);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NaturalCollatorOrder,
    ::testing::Values(
        // Paths: numbers by value, case not counted, accents counted.
        CollationCase{"numbers_by_value", "", Strength::secondary, true, "track2.flac", "Track10.flac",
                      u"track2.flac", u"Track10.flac", -1},
        CollationCase{"case_ignored", "", Strength::secondary, true, "ABBA", "abba", u"ABBA", u"abba", 0},
        CollationCase{"accents_count", "", Strength::secondary, true, "cafe", "caf\u00E9", u"cafe",
                      u"caf\u00E9", -1},
        CollationCase{"leading_zeros_same_value", "", Strength::secondary, true, "disc 01", "disc 1",
                      u"disc 01", u"disc 1", 0},
        // Without the numeric option digits compare one by one.
        CollationCase{"digits_one_by_one", "", Strength::secondary, false, "track2", "track10", u"track2",
                      u"track10", 1},
        // Search strength: neither case nor accents count.
        CollationCase{"primary_ignores_accents", "", Strength::primary, false, "BEYONCE", "beyonc\u00E9",
                      u"BEYONCE", u"beyonc\u00E9", 0},
        // A letter outside the basic plane travels as a surrogate pair in UTF-16 and four bytes in UTF-8.
        CollationCase{"supplementary_letters", "", Strength::secondary, false, "a\U0001D400", "b",
                      u"a\U0001D400", u"b", -1},
        // The locale's own alphabet: Spanish puts ñ after n, the root order beside it.
        CollationCase{"root_n_tilde", "", Strength::primary, false, "\u00F1a", "nb", u"\u00F1a", u"nb", -1},
        CollationCase{"spanish_n_tilde", "es", Strength::primary, false, "\u00F1a", "nb", u"\u00F1a", u"nb",
                      1},
        CollationCase{"unknown_locale_is_root", "xx_YY", Strength::primary, false, "\u00F1a", "nb",
                      u"\u00F1a", u"nb", -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NaturalCollator, MovedCollatorKeepsWorking) {
    auto opened = NaturalCollator::open("", Strength::secondary, true);
    ASSERT_TRUE(opened.has_value());
    NaturalCollator moved = std::move(*opened);
    EXPECT_LT(moved.compare(std::string_view("2"), std::string_view("10")), 0);
    EXPECT_NE(moved.native(), nullptr);
}

} // namespace
} // namespace tonaro
