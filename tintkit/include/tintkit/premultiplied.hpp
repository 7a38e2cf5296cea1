#pragma once
// The premultiplied form of a colour: red, green and blue already multiplied
// by alpha, so that scaling all four channels fades a colour towards
// transparent rather than towards black.

#include "tintkit/color.hpp"

#include <cstdint>

namespace tintkit {

struct PremultipliedColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    // From straight unit components; each is multiplied by alpha (clamped to
    // [0, 1]) before it is rounded to a byte.
    static PremultipliedColor from_unit(float r, float g, float b, float a);

    // Every channel scaled by `factor`.
    PremultipliedColor operator*(float factor) const;

    friend bool operator==(const PremultipliedColor&, const PremultipliedColor&) = default;
};

PremultipliedColor premultiply(Color color);
// The straight colour, rounded; fully transparent is {0, 0, 0, 0}.
Color unpremultiply(PremultipliedColor color);

} // namespace tintkit
