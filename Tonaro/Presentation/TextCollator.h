#pragma once

#include "TonaroDomain/NaturalCollator.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

struct UCollator;
struct UStringSearch;

namespace tonaro {

// Locale-aware text comparison over ICU: the natural, case-insensitive order of file names ("2" before "10",
// "b" beside "B") and case- and diacritic-insensitive containment ("beyonce" finds "Beyoncé"; punctuation
// still counts, so "acdc" does not find "AC/DC").
class TextCollator {
  public:
    explicit TextCollator(const QLocale& locale = QLocale());
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // Negative, zero or positive as `a` sorts before, with or after `b`.
    int compare(const QString& a, const QString& b) const;

    // A compiled search for one pattern; belongs to the collator that made it and must not outlive it.
    class Search {
      public:
        ~Search();
        Search(Search&&) noexcept;
        Search& operator=(Search&&) noexcept;
        // True when `text` contains the pattern; an empty pattern is found everywhere.
        bool foundIn(const QString& text) const;

      private:
        friend class TextCollator;
        Search(const UCollator* collator, const QString& pattern);
        std::u16string pattern_;
        const UCollator* collator_ = nullptr;
        struct SearchCloser {
            void operator()(UStringSearch* search) const;
        };
        mutable std::unique_ptr<UStringSearch, SearchCloser> search_; // made at the first use
    };

    Search search(const QString& pattern) const;
    bool contains(const QString& text, const QString& pattern) const { return search(pattern).foundIn(text); }

  private:
    std::optional<NaturalCollator> ordering_; // numeric, secondary strength
    std::optional<NaturalCollator> matching_; // primary strength, for the search
};

} // namespace tonaro
