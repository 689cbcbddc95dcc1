/*
 * Orders and searches text with two ICU collators opened for the same locale, since sorting must
 * tell accents apart and searching must not. If a collator could not be opened, Qt's
 * case-insensitive comparison or containment takes its place. A search composes its pattern once
 * and opens its ICU object at the first non-trivial lookup, then only swaps the text for later
 * ones.
 */
#include "Tonaro/Presentation/TextCollator.h"

#include <unicode/usearch.h>

#include <string>

namespace tonaro {

namespace {

// Composed form, so a decomposed "e" + combining accent (as some file systems store names) matches like "é".
std::u16string composed(const QString& text) {
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    return std::u16string(reinterpret_cast<const char16_t*>(normalized.constData()),
                          static_cast<size_t>(normalized.size()));
}

} // namespace

TextCollator::TextCollator(const QLocale& locale)
    : ordering_(
          NaturalCollator::open(locale.name().toStdString(), NaturalCollator::Strength::secondary, true)),
      matching_(
          NaturalCollator::open(locale.name().toStdString(), NaturalCollator::Strength::primary, false)) {}

TextCollator::~TextCollator() = default;

int TextCollator::compare(const QString& a, const QString& b) const {
    // Without ICU the digits are compared as characters, so "10" sorts before "2".
    if (!ordering_)
        return QString::compare(a, b, Qt::CaseInsensitive);
    return ordering_->compare(
        std::u16string_view(reinterpret_cast<const char16_t*>(a.constData()), a.size()),
        std::u16string_view(reinterpret_cast<const char16_t*>(b.constData()), b.size()));
}

TextCollator::Search TextCollator::search(const QString& pattern) const {
    return Search(matching_ ? matching_->native() : nullptr, pattern);
}

TextCollator::Search::Search(const UCollator* collator, const QString& pattern)
    : pattern_(composed(pattern)), collator_(collator) {}

void TextCollator::Search::SearchCloser::operator()(UStringSearch* search) const {
    usearch_close(search);
}

TextCollator::Search::~Search() = default;
TextCollator::Search::Search(Search&&) noexcept = default;
TextCollator::Search& TextCollator::Search::operator=(Search&&) noexcept = default;

bool TextCollator::Search::foundIn(const QString& text) const {
    if (pattern_.empty())
        return true;
    const std::u16string subject = composed(text);
    if (subject.empty())
        return false;
    // This fallback ignores case but not accents: "beyonce" no longer finds "Beyoncé".
    if (!collator_)
        return QString::fromStdU16String(subject).contains(QString::fromStdU16String(pattern_),
                                                           Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    // The search object keeps a pointer to the text it was given: `subject` outlives every use below.
    if (!search_) {
        // Creates the object inside a const method, so one Search must not be used by several
        // threads at once.
        search_.reset(usearch_openFromCollator(pattern_.data(), static_cast<int32_t>(pattern_.size()),
                                               subject.data(), static_cast<int32_t>(subject.size()),
                                               collator_, nullptr, &status));
        if (U_FAILURE(status)) {
            // Leaves the pointer null, so the next call tries to open the search again.
            search_.reset();
            return false;
        }
    } else {
        // Keeps the compiled pattern and replaces the text, which still pointed into the previous
        // call's subject.
        usearch_setText(search_.get(), subject.data(), static_cast<int32_t>(subject.size()), &status);
        if (U_FAILURE(status))
            return false;
    }
    const int32_t position = usearch_first(search_.get(), &status);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}

} // namespace tonaro
