#pragma once
// 8-bit RGBA colours and the HSVA model the accent theme computes in.
//
// `Rgba` holds gamma-encoded sRGB bytes with straight (unmultiplied) alpha,
// the form ImGui blends with, so a colour goes into a style slot unchanged.
//
// `Hsva` takes hue and saturation from the linear-light components and keeps
// the value on the gamma scale, so equal value steps look like equal steps in
// brightness while hue and saturation stay physically meaningful.

#include <imgui.h>

#include <cstdint>

namespace framewick {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    // Components in [0, 1] (clamped), rounded to bytes.
    static Rgba from_vec4(const ImVec4& color);
    ImVec4 vec4() const;
    ImU32 packed() const { return IM_COL32(r, g, b, a); }

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// All components in [0, 1]; hue is a fraction of a full turn.
struct Hsva {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    float a = 1.0f;
};

// sRGB transfer function and its inverse, on [0, 1].
float linear_from_gamma(float gamma);
float gamma_from_linear(float linear);

Hsva to_hsva(Rgba color);
// Out-of-range components are clamped (hue wraps).
Rgba from_hsva(const Hsva& color);

} // namespace framewick
