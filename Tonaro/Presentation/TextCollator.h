#pragma once

#include <QLocale>
#include <QString>

#include <memory>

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
        Search(UCollator* collator, const QString& pattern);
        std::u16string pattern_;
        UCollator* collator_ = nullptr;
        mutable UStringSearch* search_ = nullptr;
    };

    Search search(const QString& pattern) const;
    bool contains(const QString& text, const QString& pattern) const { return search(pattern).foundIn(text); }

  private:
    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, CollatorCloser> ordering_;
    std::unique_ptr<UCollator, CollatorCloser> matching_;
};

} // namespace tonaro
