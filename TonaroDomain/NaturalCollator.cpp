/*
 * Compares strings by language rules through an ICU collator. open() configures the collator once
 * and hands it to the object, which owns it and closes it through Closer; both compare overloads
 * then reduce the outcome to an ordering around zero.
 */
#include "TonaroDomain/NaturalCollator.h"

#include <unicode/ucol.h>

namespace tonaro {

namespace {

int sign(UCollationResult result) {
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

} // namespace

void NaturalCollator::Closer::operator()(UCollator* collator) const {
    ucol_close(collator);
}

NaturalCollator::NaturalCollator(std::unique_ptr<UCollator, Closer> collator)
    : collator_(std::move(collator)) {}

std::optional<NaturalCollator> NaturalCollator::open(const std::string& locale, Strength strength,
                                                     bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, Closer> collator(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status) || !collator) {
        // ICU calls do nothing when handed a status that already holds a failure, so it is cleared
        // before the second attempt.
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
    }
    if (U_FAILURE(status) || !collator)
        return std::nullopt;
    // Primary strength ignores accents and case; secondary tells accents apart but still ignores
    // case.
    ucol_setStrength(collator.get(), strength == Strength::primary ? UCOL_PRIMARY : UCOL_SECONDARY);
    // Digit runs then compare by value, so "Track 2" sorts before "Track 10".
    if (numeric)
        ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return NaturalCollator(std::move(collator));
}

int NaturalCollator::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(collator_.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                         static_cast<int32_t>(b.size()), &status);
    // Falls back to byte order, so a caller still gets an ordering; here only the sign of the
    // result has meaning, not its size.
    if (U_FAILURE(status))
        return a.compare(b);
    return sign(result);
}

int NaturalCollator::compare(std::u16string_view a, std::u16string_view b) const {
    // This ICU function reports no status, so there is no fallback as in the UTF-8 overload.
    return sign(ucol_strcoll(collator_.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size())));
}

} // namespace tonaro
