/*
 * Moves colours between straight and premultiplied alpha and scales the premultiplied form,
 * rounding to bytes at each conversion.
 */
#include "tintkit/premultiplied.hpp"

#include "tintkit/channel.hpp"

#include <algorithm>
#include <cmath>

namespace tintkit {

PremultipliedColor PremultipliedColor::from_unit(float r, float g, float b, float a) {
    const float alpha = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
    return {unit_to_byte(r * alpha), unit_to_byte(g * alpha), unit_to_byte(b * alpha), unit_to_byte(alpha)};
}

PremultipliedColor PremultipliedColor::operator*(float factor) const {
    // unit_to_byte caps what grows past 255 and turns a NaN factor into 0.
    auto scale = [factor](std::uint8_t c) { return unit_to_byte(static_cast<float>(c) * factor / 255.0f); };
    return {scale(r), scale(g), scale(b), scale(a)};
}

PremultipliedColor premultiply(Color color) {
    return PremultipliedColor::from_unit(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

Color unpremultiply(PremultipliedColor color) {
    if (color.a == 0) return {0, 0, 0, 0};
    auto straight = [a = unsigned{color.a}](std::uint8_t c) {
        // Adding half of alpha rounds to nearest: 100 at alpha 128 gives 25564 / 128, so 199. The
        // cap catches channels larger than alpha.
        return static_cast<std::uint8_t>(std::min(255u, (c * 255u + a / 2u) / a));
    };
    return {straight(color.r), straight(color.g), straight(color.b), color.a};
}

} // namespace tintkit
