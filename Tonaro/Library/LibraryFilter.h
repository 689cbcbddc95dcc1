#pragma once

#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/QualityVerdictPresenter.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tonaro {

// Which rows the library table shows: all, the suspicious ones, or one category (rows without category never
// pass that one).
struct LibraryFilter {
    using Category = QualityVerdictPresenter::Category;
    enum class Kind { all, suspicious, category };
    Kind kind = Kind::all;
    Category category = Category::lossless; // meaningful for Kind::category only

    static LibraryFilter all() { return {}; }
    static LibraryFilter suspicious() { return {Kind::suspicious, Category::lossless}; }
    static LibraryFilter ofCategory(Category category) { return {Kind::category, category}; }
    bool passes(const LibraryRow& row) const;
    // "all", "suspicious" or the category's raw value; back again, nothing for an unknown key.
    QString key() const;
    static std::optional<LibraryFilter> fromKey(QStringView key);
    friend bool operator==(const LibraryFilter& a, const LibraryFilter& b) {
        return a.kind == b.kind && (a.kind != Kind::category || a.category == b.category);
    }
};

} // namespace tonaro
