/*
 * Converts colours between ImGui's float vectors, 8-bit gamma-encoded channels and HSVA. Hue and
 * saturation are worked out on linear light, while the value is stored gamma-encoded, so to_hsva
 * and from_hsva must apply the two curve functions in opposite directions to undo each other.
 * Floats become bytes through to_byte, which absorbs NaN and values out of range.
 */
#include "framewick/color.hpp"

#include <algorithm>
#include <cmath>

namespace framewick {
namespace {

std::uint8_t to_byte(float unit) {
    if (!(unit > 0.0f)) return 0; // also NaN
    if (unit >= 1.0f) return 255;
    // Rounds to nearest: 0.5 gives 127.5 and so 128. The two tests above keep the cast within 0 to
    // 255.
    return static_cast<std::uint8_t>(std::lround(unit * 255.0f));
}

float clamp01(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

} // namespace

Rgba Rgba::from_vec4(const ImVec4& color) {
    return {to_byte(color.x), to_byte(color.y), to_byte(color.z), to_byte(color.w)};
}

ImVec4 Rgba::vec4() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

float linear_from_gamma(float gamma) {
    if (gamma <= 0.04045f) return gamma / 12.92f;
    return std::pow((gamma + 0.055f) / 1.055f, 2.4f);
}

float gamma_from_linear(float linear) {
    if (linear <= 0.0031308f) return linear * 12.92f;
    return 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

Hsva to_hsva(Rgba color) {
    const float r = linear_from_gamma(color.r / 255.0f);
    const float g = linear_from_gamma(color.g / 255.0f);
    const float b = linear_from_gamma(color.b / 255.0f);
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float range = max - min;

    float h = 0.0f;
    // Greys have no range and keep hue 0, which also avoids a division by zero.
    if (range > 0.0f) {
        if (max == r) {
            h = (g - b) / (6.0f * range);
        } else if (max == g) {
            h = (b - r) / (6.0f * range) + 1.0f / 3.0f;
        } else {
            h = (r - g) / (6.0f * range) + 2.0f / 3.0f;
        }
        // Reds leaning to blue come out negative: magenta (255, 0, 255) gives -1/6, which wraps to
        // 5/6.
        if (h < 0.0f) h += 1.0f;
    }
    const float s = max > 0.0f ? range / max : 0.0f;
    return {h, s, gamma_from_linear(max), color.a / 255.0f};
}

Rgba from_hsva(const Hsva& color) {
    // Hue is cyclic, so only its fraction counts: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    float h = std::isnan(color.h) ? 0.0f : color.h - std::floor(color.h);
    const float s = clamp01(color.s);
    const float v = linear_from_gamma(clamp01(color.v));

    // Standard sextant construction on the linear value.
    h *= 6.0f;
    // A tiny negative hue can round up to exactly 1, so h reaches 6; the remainder brings it back
    // to sextant 0.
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
    return {to_byte(gamma_from_linear(r)), to_byte(gamma_from_linear(g)),
            to_byte(gamma_from_linear(b)), to_byte(clamp01(color.a))};
}

} // namespace framewick
