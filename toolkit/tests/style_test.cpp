#include "toolkit/fonts.hpp"
#include "toolkit/harness.hpp"

#include <imgui_internal.h>

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitStyles, StartsDarkAndSwitchesToTheInstalledStyles) {
    ImVec4 window_bg;
    float rounding = -1;
    Harness h([&] {
        window_bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        rounding = ImGui::GetStyle().FrameRounding;
    });
    h.frame();
    EXPECT_EQ(h.context().theme(), Theme::Dark);
    EXPECT_LT(window_bg.x, 0.5f);

    Style dark = default_style(Theme::Dark), light = default_style(Theme::Light);
    light.imgui.FrameRounding = 6.0f;
    h.context().set_styles(dark, light);
    h.context().set_theme(Theme::Light);
    h.frame();
    EXPECT_GT(window_bg.x, 0.5f);
    EXPECT_EQ(rounding, 6.0f);
}

TEST(ToolkitFonts, TextStylesHaveTheirSizesAndChangingThemRebuilds) {
    float heading = 0, body = 0, small = 0, mono = 0;
    Harness h([&] {
        {
            FontScope f(TextStyle::Heading);
            heading = ImGui::GetFontSize();
        }
        body = ImGui::GetFontSize();
        small = font(TextStyle::Small)->FontSize;
        mono = font(TextStyle::Monospace)->FontSize;
    });
    h.frame();
    EXPECT_FLOAT_EQ(heading, 18.0f);
    EXPECT_FLOAT_EQ(body, 14.0f) << "body is the default font";
    EXPECT_FLOAT_EQ(small, 11.5f);
    EXPECT_FLOAT_EQ(mono, 13.0f);

    Style dark = default_style(Theme::Dark);
    dark.text_sizes.heading = 22.0f;
    h.context().set_styles(dark, default_style(Theme::Light));
    h.frame();
    EXPECT_FLOAT_EQ(heading, 22.0f);
}

TEST(ToolkitFonts, SystemSansFontHasTheProgramsSymbols) {
    const auto files = find_system_fonts();
    ASSERT_TRUE(files.has_value()) << "fontconfig found no sans font";
    EXPECT_NE(files->sans.find("DejaVuSans"), std::string::npos) << files->sans;
    EXPECT_NE(files->sans_oblique, files->sans) << "an oblique face of the same family";
    EXPECT_NE(files->monospace.find("Mono"), std::string::npos) << files->monospace;

    Harness h({}, HarnessOptions{.system_fonts = true});
    h.frame();
    for (TextStyle style : {TextStyle::Body, TextStyle::Heading, TextStyle::Small}) {
        ImFont* f = h.context().fonts().get(style);
        const char* s = required_symbols();
        while (*s) {
            unsigned int c = 0;
            s += ImTextCharFromUtf8(&c, s, nullptr);
            EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << "U+" << std::hex << c;
        }
    }
    EXPECT_NE(h.context().fonts().oblique()->FindGlyphNoFallback(0x2022), nullptr);
}

TEST(ToolkitFonts, ContentScaleSharpensGlyphsButKeepsLogicalSizes) {
    Context context;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    context.fonts().build(atlas, find_system_fonts(), {}, 2.0f);
    ImFont* body = context.fonts().get(TextStyle::Body);
    EXPECT_FLOAT_EQ(body->FontSize, 28.0f) << "rasterised at twice the size";
    EXPECT_FLOAT_EQ(body->FontSize * body->Scale, 14.0f) << "laid out at the logical size";
    EXPECT_FALSE(context.fonts_outdated(2.0f));
    EXPECT_TRUE(context.fonts_outdated(1.0f));
}

} // namespace
} // namespace toolkit
