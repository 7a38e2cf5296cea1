/*
 * Converts one channel at a time between bytes, unit values and linear light, with one template
 * per direction shared by the float and double forms.
 */
#include "tintkit/channel.hpp"

#include <algorithm>
#include <cmath>
#include <concepts>

namespace tintkit {
namespace {

template <std::floating_point T>
T linear_from(T encoded) {
    if (encoded <= T(0.04045)) return encoded / T(12.92);
    return std::pow((encoded + T(0.055)) / T(1.055), T(2.4));
}

template <std::floating_point T>
T encoded_from(T linear) {
    // Negative input takes this branch too, so std::pow gets no negative base.
    if (linear <= T(0.0031308)) return linear * T(12.92);
    return T(1.055) * std::pow(linear, T(1) / T(2.4)) - T(0.055);
}

} // namespace

std::uint8_t unit_to_byte(float unit) {
    // NaN would pass the clamp, and casting it to an integer is undefined.
    if (std::isnan(unit)) return 0;
    // In double the product is exact, so the rounding sees the true value.
    return static_cast<std::uint8_t>(std::round(static_cast<double>(std::clamp(unit, 0.0f, 1.0f)) * 255.0));
}

float linear_from_srgb(float encoded) { return linear_from(encoded); }
double linear_from_srgb(double encoded) { return linear_from(encoded); }
float srgb_from_linear(float linear) { return encoded_from(linear); }
double srgb_from_linear(double linear) { return encoded_from(linear); }

} // namespace tintkit
