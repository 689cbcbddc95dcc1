/*
 * Decides whether a row belongs to the chosen filter, and turns that filter into a text key and
 * back.
 */
#include "Tonaro/Library/LibraryFilter.h"

namespace tonaro {

bool LibraryFilter::passes(const LibraryRow& row) const {
    switch (kind) {
    case Kind::all:
        return true;
    case Kind::suspicious:
        return row.isSuspicious;
    case Kind::category:
        return row.category == category;
    }
    // Reached only if `kind` holds a value outside the enum; the row is then shown.
    return true;
}

QString LibraryFilter::key() const {
    switch (kind) {
    case Kind::all:
        return QStringLiteral("all");
    case Kind::suspicious:
        return QStringLiteral("suspicious");
    case Kind::category:
        return QualityVerdictPresenter::rawValue(category);
    }
    return {};
}

std::optional<LibraryFilter> LibraryFilter::fromKey(QStringView key) {
    if (key == u"all")
        return all();
    if (key == u"suspicious")
        return suspicious();
    // The two fixed words are tried first, so a category's raw value must differ from both to
    // survive the round trip.
    if (auto category = QualityVerdictPresenter::categoryFromRawValue(key))
        return ofCategory(*category);
    return std::nullopt;
}

} // namespace tonaro
