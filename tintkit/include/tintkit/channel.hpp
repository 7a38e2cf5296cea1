#pragma once
// One colour channel: a unit value as a byte, and the sRGB transfer curve.
// Every colour conversion of the program goes through these, so that all of
// them round, clamp and treat NaN alike.

#include <cstdint>

namespace tintkit {

// NaN is 0; anything else is clamped to [0, 1], scaled to 255 and rounded,
// halves away from zero.
std::uint8_t unit_to_byte(float unit);

// The sRGB transfer curve, on [0, 1]: gamma-encoded to linear light and back.
// The double forms serve computations that keep double precision throughout.
float linear_from_srgb(float encoded);
double linear_from_srgb(double encoded);
float srgb_from_linear(float linear);
double srgb_from_linear(double linear);

} // namespace tintkit
