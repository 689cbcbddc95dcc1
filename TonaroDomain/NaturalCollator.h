#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UCollator;

namespace tonaro {

// One ICU collator, opened once with a strength and the numeric option: the natural order of names ("track2"
// before "Track10" with `numeric`) and case- or accent-blind equality. Comparing is thread-safe; the collator
// is released with the object.
class NaturalCollator {
  public:
    // secondary: case does not count, accents do; primary: neither counts.
    enum class Strength { primary, secondary };

    // The collator of an ICU locale ("" or an unknown name: the root order), or nothing when ICU cannot open
    // one.
    static std::optional<NaturalCollator> open(const std::string& locale, Strength strength, bool numeric);

    // Negative, zero or positive as a collates before, equal to or after b. UTF-8 that is not well formed is
    // compared byte by byte, since that is the only order left for it.
    int compare(std::string_view a, std::string_view b) const;
    int compare(std::u16string_view a, std::u16string_view b) const;

    // For ICU services that work over a collator (string search); owned by this object.
    const UCollator* native() const { return collator_.get(); }

  private:
    struct Closer {
        void operator()(UCollator* collator) const;
    };
    explicit NaturalCollator(std::unique_ptr<UCollator, Closer> collator);
    std::unique_ptr<UCollator, Closer> collator_;
};

} // namespace tonaro
