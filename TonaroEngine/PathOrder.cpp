#include "TonaroEngine/PathOrder.h"

#include "TonaroDomain/TonaroError.h"

#include <algorithm>
#include <unicode/ucol.h>

namespace tonaro {

void PathOrder::Closer::operator()(UCollator* collator) const {
    ucol_close(collator);
}

PathOrder::PathOrder() {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open("", &status));
    if (U_FAILURE(status) || !collator_)
        throw TonaroError::analysisFailed("No se pudo preparar el orden de las rutas");
    ucol_setAttribute(collator_.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setStrength(collator_.get(), UCOL_SECONDARY);
    if (U_FAILURE(status))
        throw TonaroError::analysisFailed("No se pudo preparar el orden de las rutas");
}

PathOrder::~PathOrder() = default;
PathOrder::PathOrder(PathOrder&&) noexcept = default;
PathOrder& PathOrder::operator=(PathOrder&&) noexcept = default;

int PathOrder::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = ucol_strcollUTF8(collator_.get(), a.data(), static_cast<int32_t>(a.size()),
                                               b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status))
        return a.compare(b); // not valid UTF-8: byte order is all that is left
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

bool PathOrder::operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    const std::string& left = a.native();
    const std::string& right = b.native();
    int order = compare(left, right);
    if (order != 0)
        return order < 0;
    return left < right;
}

void PathOrder::sort(std::vector<std::filesystem::path>& paths) const {
    std::sort(paths.begin(), paths.end(), [this](const auto& a, const auto& b) { return (*this)(a, b); });
}

} // namespace tonaro
