#pragma once

#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace tonaro {

// The transient message of one window (an export's outcome, the end of a library run) and its lifetime.
// Every notice posted is a new one, even with the text of the one shown: it gets a new serial, is announced
// again and is shown for its own full lifetime, after which it dismisses itself. Main thread only.
class Notice {
  public:
    using Lifetime = std::chrono::milliseconds;
    static constexpr Lifetime libraryLifetime{4000};
    static constexpr Lifetime spectrogramLifetime{3000};

    // `changed` runs after every change: a post, a dismissal, or the end of a notice's lifetime.
    Notice(Lifetime lifetime, std::function<void()> changed);
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

    // The text shown; absent when no notice is.
    const std::optional<QString>& text() const { return text_; }
    bool isShown() const { return text_.has_value(); }
    // Tells the notices apart: a new one with each post, 0 while none is shown.
    uint64_t serial() const { return text_ ? serial_ : 0; }
    Lifetime lifetime() const { return lifetime_; }

    // Shows `text` as a new notice, replacing any other; announced even when the text is the same.
    void post(QString text);
    // Clears the notice shown, if any.
    void dismiss();
    // Clears the notice only while it is the one with `serial`, so a late request cannot clear a newer one.
    void dismiss(uint64_t serial);

  private:
    Lifetime lifetime_;
    std::function<void()> changed_;
    std::optional<QString> text_;
    uint64_t serial_ = 0;
    QTimer expiry_;
};

} // namespace tonaro
