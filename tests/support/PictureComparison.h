#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace tonaro::testing {

// How far (0–255 per channel) a GPU picture may stray from its CPU reference, and where each allowance comes
// from. Every tolerance stays well below the colour step of a shifted column or a flipped axis.
namespace pictureTolerance {
// The renderer drawing into its own framebuffer: one or two palette entries, where the GPU's interpolation
// between bin centres rounds differently from the double-precision reference.
constexpr int renderer = 6;
// The same picture through the Qt Quick item, whose scene graph blends the framebuffer once more.
constexpr int view = 10;
// The view against the PNG poster's bitmap, which looks up the nearest bin instead of interpolating, or against
// the reference after a real analysis, whose levels change faster from bin to bin than the test gradients.
constexpr int viewAgainstBitmap = 12;
// Share of compared pixels allowed beyond the tolerance: edges of the view where a pixel centre falls on a
// column boundary.
constexpr int differingPercent = 1;
} // namespace pictureTolerance

struct PictureDifference {
    int compared = 0;
    int differing = 0; // pixels with a channel more than the tolerance away
    int largest = 0;   // largest channel difference seen

    bool withinAllowance() const { return differing * 100 <= compared * pictureTolerance::differingPercent; }
};

// Compares the opaque pixels of `expected` with `actual`, channel by channel.
inline PictureDifference comparePictures(const QImage& expected, const QImage& actual, int tolerance) {
    PictureDifference difference;
    for (int y = 0; y < expected.height() && y < actual.height(); ++y) {
        for (int x = 0; x < expected.width() && x < actual.width(); ++x) {
            const QColor e = expected.pixelColor(x, y);
            if (e.alpha() == 0)
                continue;
            const QColor a = actual.pixelColor(x, y);
            const int worst = std::max({std::abs(e.red() - a.red()), std::abs(e.green() - a.green()),
                                        std::abs(e.blue() - a.blue())});
            ++difference.compared;
            difference.largest = std::max(difference.largest, worst);
            if (worst > tolerance)
                ++difference.differing;
        }
    }
    return difference;
}

} // namespace tonaro::testing
