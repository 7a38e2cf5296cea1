#include "framewick/accent.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace framewick {
void PrintTo(const Rgba& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace framewick

namespace framewick::accent {
namespace {

constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba white{255, 255, 255, 255};

TEST(Hsva, HueAndSaturationComeFromLinearLightValueStaysGamma) {
    // (255, 128, 0): linear green is 0.216, so the hue is 0.036 of a turn,
    // not the 0.084 a gamma-space conversion gives.
    const Hsva orange = to_hsva({255, 128, 0, 255});
    EXPECT_NEAR(orange.h, 0.216f / 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(orange.s, 1.0f);
    EXPECT_FLOAT_EQ(orange.v, 1.0f);

    const Hsva grey = to_hsva({128, 128, 128, 64});
    EXPECT_FLOAT_EQ(grey.s, 0.0f);
    EXPECT_NEAR(grey.v, 128 / 255.0f, 1e-5f);
    EXPECT_NEAR(grey.a, 64 / 255.0f, 1e-6f);

    // (200, 100, 100): linear 0.578 and 0.127, so s = 1 - 0.127 / 0.578.
    const Hsva rose = to_hsva({200, 100, 100, 255});
    EXPECT_NEAR(rose.s, 1.0f - linear_from_gamma(100 / 255.0f) / linear_from_gamma(200 / 255.0f),
                1e-5f);
    EXPECT_NEAR(rose.v, 200 / 255.0f, 1e-5f);

    EXPECT_NEAR(to_hsva({0, 255, 0, 255}).h, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(to_hsva({0, 0, 255, 255}).h, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(to_hsva({255, 0, 128, 255}).h, 1.0f - linear_from_gamma(128 / 255.0f) / 6.0f,
                1e-5f);
}

TEST(Hsva, RoundTripKeepsEveryByte) {
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 51) {
                const Rgba c{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(r ^ g)};
                ASSERT_EQ(from_hsva(to_hsva(c)), c);
            }
        }
    }
}

TEST(Hsva, OutOfRangeComponentsAreClampedAndHueWraps) {
    EXPECT_EQ(from_hsva({1.25f, 1.0f, 1.0f, 1.0f}), from_hsva({0.25f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(from_hsva({-0.75f, 1.0f, 1.0f, 1.0f}), from_hsva({0.25f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(from_hsva({0.3f, 2.0f, 1.5f, 3.0f}), from_hsva({0.3f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(from_hsva({0.3f, -1.0f, -1.0f, -1.0f}), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(from_hsva({NAN, NAN, NAN, NAN}), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(hued(0.0f, 1.0f, 1.0f), (Rgba{255, 0, 0, 255}));
}

TEST(Contrast, FollowsWcag) {
    EXPECT_NEAR(contrast(black, white), 21.0f, 1e-4f);
    EXPECT_NEAR(contrast(white, black), 21.0f, 1e-4f);
    for (Rgba c : {black, white, Rgba{18, 18, 18, 255}, Rgba{119, 60, 200, 10}}) {
        EXPECT_FLOAT_EQ(contrast(c, c), 1.0f);
    }
    EXPECT_NEAR(luminance(dark_ink), 0.0060488326f, 1e-8f);
    EXPECT_NEAR(luminance(light_ink), 0.9559734f, 1e-6f);
    // Alpha plays no part; the low end of the curve is linear.
    EXPECT_FLOAT_EQ(luminance({10, 10, 10, 0}), 10 / 3294.6f);
    // Green weighs most, blue least.
    EXPECT_GT(luminance({0, 255, 0, 255}), luminance({255, 0, 0, 255}));
    EXPECT_GT(luminance({255, 0, 0, 255}), luminance({0, 0, 255, 255}));
}

TEST(SaturationFor, LightThemeIsAlwaysFullest) {
    for (float hue : {0.0f, 0.11f, 0.6f, 0.99f}) {
        for (float ratio : {1.0f, 4.5f, 30.0f}) {
            EXPECT_FLOAT_EQ(saturation_for(hue, 0.5f, true, ratio), 0.95f);
        }
    }
}

TEST(SaturationFor, DarkThemeFindsTheFirstStepThatReachesTheRatio) {
    const Rgba background = tinted(Accent::Neutral, 1.0f, false);
    for (Accent kind : all_accents) {
        if (kind == Accent::Neutral) continue;
        const float h = *hue(kind);
        const float s = saturation_for(h, 0.88f, false, 4.5f);
        EXPECT_GE(contrast(hued(h, s, 0.88f), background), 4.5f);
        if (s < 0.95f) {
            EXPECT_LT(contrast(hued(h, s + 0.025f, 0.88f), background), 4.5f);
        }
    }
    // Deep blue is too dark when saturated: the search must step down.
    const float blue = saturation_for(2.0f / 3.0f, 0.88f, false, 4.5f);
    EXPECT_LT(blue, 0.95f);
    EXPECT_GT(blue, 0.2f);
    // Out of reach: the floor.
    EXPECT_FLOAT_EQ(saturation_for(0.6f, 0.3f, false, 4.5f), 0.2f);
    EXPECT_FLOAT_EQ(saturation_for(0.6f, 1.0f, false, 25.0f), 0.2f);
}

struct Theme {
    bool light;
    const char* name;
};
constexpr Theme themes[] = {{false, "dark"}, {true, "light"}};

TEST(Palette, AccentIsReadableOnItsBackgroundAtEveryStrength) {
    for (const Theme& theme : themes) {
        for (Accent kind : all_accents) {
            for (float k : {0.0f, 0.5f, 1.0f}) {
                const Rgba background = tinted(Accent::Neutral, k, theme.light);
                const Rgba a = accent(kind, k, theme.light);
                EXPECT_GE(contrast(a, background), 4.5f)
                    << theme.name << " kind " << int(kind) << " strength " << k;
                EXPECT_EQ(a.a, 255);
            }
        }
    }
}

TEST(Palette, StrengthIsClamped) {
    using Op = Rgba (*)(Accent, float, bool);
    for (Op op : {Op(&accent), Op(&tinted), Op(&filled), Op(&on_filled)}) {
        for (const Theme& theme : themes) {
            for (Accent kind : all_accents) {
                EXPECT_EQ(op(kind, -0.5f, theme.light), op(kind, 0.0f, theme.light));
                EXPECT_EQ(op(kind, 7.0f, theme.light), op(kind, 1.0f, theme.light));
                EXPECT_EQ(op(kind, NAN, theme.light), op(kind, 0.0f, theme.light));
            }
        }
    }
    // ...and it does matter inside the range.
    EXPECT_NE(tinted(Accent::Teal, 0.0f, false), tinted(Accent::Teal, 1.0f, false));
    EXPECT_NE(accent(Accent::Violet, 0.0f, false), accent(Accent::Violet, 1.0f, false));
}

TEST(Palette, NeutralIsFixedGreysAndTheWarmPanel) {
    EXPECT_EQ(accent(Accent::Neutral, 0.3f, true), (Rgba{85, 85, 85, 255}));
    EXPECT_EQ(accent(Accent::Neutral, 0.3f, false), (Rgba{185, 185, 185, 255}));
    for (float k : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(filled(Accent::Neutral, k, true), (Rgba{115, 115, 115, 255}));
        EXPECT_EQ(filled(Accent::Neutral, k, false), (Rgba{180, 180, 180, 255}));
        EXPECT_EQ(tinted(Accent::Neutral, k, false), tinted(Accent::Neutral, 0.0f, false));
    }
    // The panel: ImGui's light window fill (0.94 grey) warmed and 0.02 darker.
    const Hsva panel = to_hsva(tinted(Accent::Neutral, 1.0f, true));
    EXPECT_NEAR(panel.v, 0.92f, 0.003f);
    EXPECT_NEAR(panel.h, warm_hue, 0.04f); // bytes leave little room for the hue
    EXPECT_NEAR(panel.s, 0.03f, 0.01f);
}

TEST(Palette, TintKeepsThePanelValueAndTakesTheKindsHue) {
    for (const Theme& theme : themes) {
        const float base_v = to_hsva(tinted(Accent::Neutral, 1.0f, theme.light)).v;
        const Hsva t = to_hsva(tinted(Accent::Green, 1.0f, theme.light));
        EXPECT_NEAR(t.v, base_v, 0.003f) << theme.name;
        EXPECT_NEAR(t.h, 0.36f, 0.02f) << theme.name;
    }
    EXPECT_NEAR(to_hsva(tinted(Accent::Green, 1.0f, true)).s, 0.11f, 0.01f);
}

TEST(Palette, FillCarriesItsInk) {
    for (const Theme& theme : themes) {
        for (Accent kind : all_accents) {
            for (float k : {0.0f, 0.5f, 1.0f}) {
                const Rgba fill = filled(kind, k, theme.light);
                const Rgba ink = on_filled(kind, k, theme.light);
                EXPECT_EQ(ink, more_contrasting(fill, dark_ink, light_ink));
                if (kind != Accent::Neutral) {
                    EXPECT_GE(contrast(fill, ink), 4.5f) << theme.name << " kind " << int(kind);
                    EXPECT_EQ(ink, theme.light ? light_ink : dark_ink);
                }
            }
        }
    }
    // Neutral fills sit on the other side of the tie.
    EXPECT_EQ(on_filled(Accent::Neutral, 1.0f, true), light_ink);
    EXPECT_EQ(on_filled(Accent::Neutral, 1.0f, false), dark_ink);
}

TEST(Palette, InkTiesGoToThePreferredInk) {
    // No byte colour lies exactly between (18, 18, 18) and (250, 250, 250),
    // so make a tie with two inks of equal luminance.
    const Rgba opaque{0, 0, 0, 255};
    const Rgba clear{0, 0, 0, 0};
    EXPECT_EQ(more_contrasting(white, opaque, clear), opaque);
    EXPECT_EQ(more_contrasting(white, clear, opaque), clear);
    EXPECT_EQ(more_contrasting({120, 120, 120, 255}, dark_ink, light_ink), dark_ink);
    EXPECT_EQ(more_contrasting({118, 118, 118, 255}, dark_ink, light_ink), light_ink);
}

} // namespace
} // namespace framewick::accent
