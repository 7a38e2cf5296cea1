#pragma once
// Colours of the tree: 8-bit sRGBA with premultiplied alpha, so that scaling
// all four channels fades a colour towards transparent rather than black.

#include <imgui.h>

#include <algorithm>
#include <cstdint>

namespace arbolet {

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {r, g, b, 255};
    }

    // Each channel c becomes c·f + 0.5, clamped to 0..255 and truncated.
    constexpr Color32 operator*(float f) const {
        auto scale = [f](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::clamp(static_cast<float>(c) * f + 0.5f, 0.0f, 255.0f));
        };
        return {scale(r), scale(g), scale(b), scale(a)};
    }

    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

// ImGui colours have straight alpha.
Color32 from_imgui(const ImVec4& straight);
ImU32 to_imgui(Color32 color);

} // namespace arbolet
