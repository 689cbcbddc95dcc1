#pragma once

#include <QSettings>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace tonaro {

// A window's size (its size when neither maximised, full screen nor minimised) and whether it was maximised.
struct WindowFrame {
    QSize size;
    bool maximized = false;

    bool operator==(const WindowFrame&) const = default;
};

// Keeps each window's last frame in the user's settings, one group per window identifier under
// "windowFrames", so that a window opens again as it was left. A missing record, or one whose size is not a
// pair of whole numbers from 1 to 32767, is no frame.
class WindowFrameStore {
  public:
    // Without settings (null) nothing is kept and there is never a frame.
    explicit WindowFrameStore(std::shared_ptr<QSettings> settings);

    std::optional<WindowFrame> frame(const QString& identifier) const;
    // A frame without a usable size is not stored.
    void save(const QString& identifier, const WindowFrame& frame);

  private:
    std::shared_ptr<QSettings> settings_;
};

} // namespace tonaro
