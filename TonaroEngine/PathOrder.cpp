/*
 * Orders paths through one collator that is opened at construction and used by each comparison and
 * sort; if it cannot be opened, the constructor throws.
 */
#include "TonaroEngine/PathOrder.h"

#include "TonaroDomain/TonaroError.h"

#include <algorithm>

namespace tonaro {

namespace {

NaturalCollator rootCollator() {
    auto collator = NaturalCollator::open("", NaturalCollator::Strength::secondary, true);
    if (!collator)
        throw TonaroError::analysisFailed("No se pudo preparar el orden de las rutas");
    return std::move(*collator);
}

} // namespace

PathOrder::PathOrder() : collator_(rootCollator()) {}

int PathOrder::compare(std::string_view a, std::string_view b) const {
    return collator_.compare(a, b);
}

bool PathOrder::operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    const std::string& left = a.native();
    const std::string& right = b.native();
    int order = compare(left, right);
    if (order != 0)
        return order < 0;
    // "A.wav" and "a.wav" collate equal, so bytes decide and 'A' (0x41) goes first; only identical
    // strings are equivalent here, as std::sort's strict weak ordering needs.
    return left < right;
}

void PathOrder::sort(std::vector<std::filesystem::path>& paths) const {
    std::sort(paths.begin(), paths.end(), [this](const auto& a, const auto& b) { return (*this)(a, b); });
}

} // namespace tonaro
