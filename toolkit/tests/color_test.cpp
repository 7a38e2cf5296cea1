/*
 * Checks the conversions between ImGui's colour forms and tintkit's straight and premultiplied
 * ones, including rounding, clamping and NaN.
 */
#include "toolkit/color.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace toolkit {
namespace {

TEST(ToolkitColor, ImGuiFormsOfStraightColours) {
    EXPECT_EQ(from_imgui(ImVec4(1.0f, 0.5f, -0.2f, NAN)), (tintkit::Color{255, 128, 0, 0}));
    EXPECT_EQ(to_imgui(tintkit::Color{1, 2, 3, 4}), IM_COL32(1, 2, 3, 4));
    for (int v = 0; v < 256; ++v) {
        const auto byte = static_cast<std::uint8_t>(v);
        const tintkit::Color color{byte, 0, 255, byte};
        ASSERT_EQ(from_imgui(to_vec4(color)), color);
    }
}

TEST(ToolkitColor, PremultipliedToImGuisStraightAlphaAndBack) {
    // Going straight divides by alpha: 100 * 255 / 128 = 199.2 gives 199, and 50 gives 99.6, so
    // 100.
    EXPECT_EQ(to_imgui(tintkit::PremultipliedColor{100, 50, 0, 128}), IM_COL32(199, 100, 0, 128));
    EXPECT_EQ(to_imgui(tintkit::PremultipliedColor{0, 0, 0, 0}), 0u);
    EXPECT_EQ(premultiplied_from_imgui(ImVec4(1.0f, 0.5f, 0.0f, 0.5f)), (tintkit::PremultipliedColor{128, 64, 0, 128}));
}

} // namespace
} // namespace toolkit
