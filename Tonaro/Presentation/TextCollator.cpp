#include "Tonaro/TextCollator.h"

#include <unicode/ucol.h>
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

UCollator* openCollator(const QLocale& locale, UCollationStrength strength, bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.name().toUtf8().constData(), &status);
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (!collator)
        return nullptr;
    ucol_setStrength(collator, strength);
    if (numeric)
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    return collator;
}

} // namespace

void TextCollator::CollatorCloser::operator()(UCollator* collator) const {
    ucol_close(collator);
}

TextCollator::TextCollator(const QLocale& locale)
    : ordering_(openCollator(locale, UCOL_SECONDARY, true)),
      matching_(openCollator(locale, UCOL_PRIMARY, false)) {}

TextCollator::~TextCollator() = default;

int TextCollator::compare(const QString& a, const QString& b) const {
    if (!ordering_)
        return QString::compare(a, b, Qt::CaseInsensitive);
    const auto left = reinterpret_cast<const UChar*>(a.constData());
    const auto right = reinterpret_cast<const UChar*>(b.constData());
    switch (ucol_strcoll(ordering_.get(), left, static_cast<int32_t>(a.size()), right,
                         static_cast<int32_t>(b.size()))) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

TextCollator::Search TextCollator::search(const QString& pattern) const {
    return Search(matching_.get(), pattern);
}

TextCollator::Search::Search(UCollator* collator, const QString& pattern)
    : pattern_(composed(pattern)), collator_(collator) {}

TextCollator::Search::~Search() {
    if (search_)
        usearch_close(search_);
}

TextCollator::Search::Search(Search&& other) noexcept
    : pattern_(std::move(other.pattern_)), collator_(other.collator_), search_(other.search_) {
    other.search_ = nullptr;
}

TextCollator::Search& TextCollator::Search::operator=(Search&& other) noexcept {
    if (this != &other) {
        if (search_)
            usearch_close(search_);
        pattern_ = std::move(other.pattern_);
        collator_ = other.collator_;
        search_ = other.search_;
        other.search_ = nullptr;
    }
    return *this;
}

bool TextCollator::Search::foundIn(const QString& text) const {
    if (pattern_.empty())
        return true;
    const std::u16string subject = composed(text);
    if (subject.empty())
        return false;
    if (!collator_)
        return QString::fromStdU16String(subject).contains(QString::fromStdU16String(pattern_),
                                                           Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    // The search object keeps a pointer to the text it was given: `subject` outlives every use below.
    if (!search_) {
        search_ =
            usearch_openFromCollator(pattern_.data(), static_cast<int32_t>(pattern_.size()), subject.data(),
                                     static_cast<int32_t>(subject.size()), collator_, nullptr, &status);
        if (U_FAILURE(status)) {
            search_ = nullptr;
            return false;
        }
    } else {
        usearch_setText(search_, subject.data(), static_cast<int32_t>(subject.size()), &status);
        if (U_FAILURE(status))
            return false;
    }
    const int32_t position = usearch_first(search_, &status);
    return U_SUCCESS(status) && position != USEARCH_DONE;
}

} // namespace tonaro
