#pragma once

#include <array>

namespace tonaro {

// Red, green, blue, alpha; linear channel values 0…1, used as sRGB components.
using RGBAColor = std::array<float, 4>;

// One stop of a palette: a colour at a place on the 0…1 scale.
struct ColorStop {
    float position = 0.0f;
    RGBAColor color{0.0f, 0.0f, 0.0f, 1.0f};

    friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

} // namespace tonaro
