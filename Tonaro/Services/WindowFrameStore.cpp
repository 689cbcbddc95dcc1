/*
 * Maps a window frame to three settings values per window identifier. Reading and writing share
 * one range check for the sides.
 */
#include "Tonaro/Services/WindowFrameStore.h"

namespace tonaro {

namespace {

constexpr int largestSide = 32767;

QString keyOf(const QString& identifier, const char* field) {
    return QStringLiteral("windowFrames/%1/%2").arg(identifier, QLatin1String(field));
}

// Converting through toInt also accepts a number kept as text: "800" gives 800, while "abc", 0 and
// 32768 give nothing.
std::optional<int> side(const QVariant& value) {
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    if (!isNumber || number < 1 || number > largestSide)
        return std::nullopt;
    return number;
}

} // namespace

WindowFrameStore::WindowFrameStore(std::shared_ptr<QSettings> settings) : settings_(std::move(settings)) {}

std::optional<WindowFrame> WindowFrameStore::frame(const QString& identifier) const {
    if (!settings_)
        return std::nullopt;
    const std::optional<int> width = side(settings_->value(keyOf(identifier, "width")));
    const std::optional<int> height = side(settings_->value(keyOf(identifier, "height")));
    if (!width || !height)
        return std::nullopt;
    // A missing "maximized" value reads as false, so two valid sides are enough for a frame.
    return WindowFrame{QSize(*width, *height), settings_->value(keyOf(identifier, "maximized")).toBool()};
}

void WindowFrameStore::save(const QString& identifier, const WindowFrame& frame) {
    // Both sides are checked before the first write, so a rejected frame leaves the earlier record
    // whole.
    if (!settings_ || !side(frame.size.width()) || !side(frame.size.height()))
        return;
    settings_->setValue(keyOf(identifier, "width"), frame.size.width());
    settings_->setValue(keyOf(identifier, "height"), frame.size.height());
    settings_->setValue(keyOf(identifier, "maximized"), frame.maximized);
}

} // namespace tonaro
