/*
 * Converts tintkit colours to HSVA and back, using tintkit's transfer curves. Hue and saturation
 * describe linear light but the value is gamma-encoded, so both directions have to switch curves
 * at the same points for a colour to survive the round trip, up to rounding.
 */
#include "framewick/hsva.hpp"

#include "tintkit/channel.hpp"

#include <algorithm>
#include <cmath>

namespace framewick {
namespace {

using tintkit::linear_from_srgb;
using tintkit::srgb_from_linear;
using tintkit::unit_to_byte;

float clamp01(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

} // namespace

Hsva to_hsva(tintkit::Color color) {
    const float r = linear_from_srgb(color.r / 255.0f);
    const float g = linear_from_srgb(color.g / 255.0f);
    const float b = linear_from_srgb(color.b / 255.0f);
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float range = max - min;

    float h = 0.0f;
    if (range > 0.0f) {
        // The largest channel picks the third of the circle and the other two the offset within
        // it: pure green gives 0 + 1/3, and yellow, a tie taken by the red branch, gives 1/6.
        if (max == r) {
            h = (g - b) / (6.0f * range);
        } else if (max == g) {
            h = (b - r) / (6.0f * range) + 1.0f / 3.0f;
        } else {
            h = (r - g) / (6.0f * range) + 2.0f / 3.0f;
        }
        if (h < 0.0f) h += 1.0f;
    }
    // Black has no largest channel to divide by, so its saturation is set to 0.
    const float s = max > 0.0f ? range / max : 0.0f;
    return {h, s, srgb_from_linear(max), color.a / 255.0f};
}

tintkit::Color from_hsva(const Hsva& color) {
    float h = std::isnan(color.h) ? 0.0f : color.h - std::floor(color.h);
    const float s = clamp01(color.s);
    // The value is decoded first because p, q and t below are mixed in linear light; the channels
    // are encoded again at the end.
    const float v = linear_from_srgb(clamp01(color.v));

    // Standard sextant construction on the linear value.
    h *= 6.0f;
    // The remainder matters when rounding makes the wrapped hue exactly 1: h is then 6, which
    // belongs to sextant 0.
    const int sextant = static_cast<int>(h) % 6;
    const float f = h - std::floor(h);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    float r = 0, g = 0, b = 0;
    switch (sextant) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return {unit_to_byte(srgb_from_linear(r)), unit_to_byte(srgb_from_linear(g)),
            unit_to_byte(srgb_from_linear(b)), unit_to_byte(color.a)};
}

} // namespace framewick
