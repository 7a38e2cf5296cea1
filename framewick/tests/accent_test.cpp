/*
 * Checks the colour rules behind the accents and themes, from single conversions up to a drawn
 * ImGui frame. The first tests pin to_hsva, from_hsva, luminance and contrast to worked numbers.
 * Later ones use those same functions to measure the palette and the dressed styles, so when an
 * early test fails, start there before reading anything into a failure further down. Colours are
 * bytes while ImGui styles hold floats, which is why many comparisons go through from_imgui or
 * allow a small tolerance. The apply test needs a running frame, since it reads the style while
 * the restyle is in force.
 */
#include "framewick/accent.hpp"

#include <tintkit/channel.hpp>
#include <toolkit/color.hpp>
#include <toolkit/harness.hpp>

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tintkit {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in Color's own namespace.
// The channels are cast to int because a byte would be streamed as a character.
void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace tintkit

namespace framewick::accent {
namespace {

using tintkit::Color;
using tintkit::linear_from_srgb;
using toolkit::from_imgui;

// Luminance 0 and 1, the two ends of the scale: no pair of colours has a higher contrast.
constexpr Color black{0, 0, 0, 255};
constexpr Color white{255, 255, 255, 255};

// Hue counts from red at 0 in sixths of a turn, with the middle channel first turned into linear
// light. Saturation uses linear light too, while value is the largest byte over 255.
TEST(FramewickHsva, HueAndSaturationComeFromLinearLightValueStaysGamma) {
    // (255, 128, 0): linear green is 0.216, so the hue is 0.036 of a turn,
    // not the 0.084 a gamma-space conversion gives.
    const Hsva orange = to_hsva({255, 128, 0, 255});
    EXPECT_NEAR(orange.h, 0.216f / 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(orange.s, 1.0f);
    EXPECT_FLOAT_EQ(orange.v, 1.0f);

    // A grey has no hue of its own, so h is left unchecked.
    const Hsva grey = to_hsva({128, 128, 128, 64});
    EXPECT_FLOAT_EQ(grey.s, 0.0f);
    // 128 / 255 is 0.502. Were value converted to linear light as well, it would come out near
    // 0.216.
    EXPECT_NEAR(grey.v, 128 / 255.0f, 1e-5f);
    EXPECT_NEAR(grey.a, 64 / 255.0f, 1e-6f);

    // (200, 100, 100): linear 0.578 and 0.127, so s = 1 - 0.127 / 0.578.
    const Hsva rose = to_hsva({200, 100, 100, 255});
    // That is about 0.78, where the plain bytes would give 1 - 100 / 200 = 0.5.
    EXPECT_NEAR(rose.s, 1.0f - linear_from_srgb(100 / 255.0f) / linear_from_srgb(200 / 255.0f),
                1e-5f);
    EXPECT_NEAR(rose.v, 200 / 255.0f, 1e-5f);

    // Pure primaries lie on exact thirds in linear and gamma light alike, since 0 and 255 map to 0
    // and 1 in both.
    EXPECT_NEAR(to_hsva({0, 255, 0, 255}).h, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(to_hsva({0, 0, 255, 255}).h, 2.0f / 3.0f, 1e-6f);
    // With red largest and blue in the middle the hue falls below 0 and must wrap: -0.216 / 6
    // becomes 0.964.
    EXPECT_NEAR(to_hsva({255, 0, 128, 255}).h, 1.0f - linear_from_srgb(128 / 255.0f) / 6.0f,
                1e-5f);
}

// The steps 15, 17 and 51 all divide 255, so both ends of each channel are among the 18 * 16 * 6 =
// 1728 colours. Equality is exact: the float form must be precise enough for each byte to round
// back to itself.
TEST(FramewickHsva, RoundTripKeepsEveryByte) {
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 51) {
                // The alpha varies with r ^ g and is 0 where r equals g, as in (255, 255, b), so a
                // fully transparent colour must still keep its red, green and blue.
                const Color c{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(r ^ g)};
                ASSERT_EQ(from_hsva(to_hsva(c)), c);
            }
        }
    }
}

// Hue is a circle and keeps just its fraction, so 1.25 and -0.75 both mean 0.25. The other
// components are cut to 0..1.
TEST(FramewickHsva, OutOfRangeComponentsAreClampedAndHueWraps) {
    EXPECT_EQ(from_hsva({1.25f, 1.0f, 1.0f, 1.0f}), from_hsva({0.25f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(from_hsva({-0.75f, 1.0f, 1.0f, 1.0f}), from_hsva({0.25f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(from_hsva({0.3f, 2.0f, 1.5f, 3.0f}), from_hsva({0.3f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(from_hsva({0.3f, -1.0f, -1.0f, -1.0f}), (Color{0, 0, 0, 0}));
    // NaN must count as 0. std::clamp would let it through, as its comparisons are false for NaN,
    // and converting NaN to a byte is undefined.
    EXPECT_EQ(from_hsva({NAN, NAN, NAN, NAN}), (Color{0, 0, 0, 0}));
    EXPECT_EQ(hued(0.0f, 1.0f, 1.0f), (Color{255, 0, 0, 255}));
}

// The ratio is (lighter + 0.05) / (darker + 0.05), so black and white give 1.05 / 0.05 = 21 in
// either order and a colour against itself gives 1. The 3294.6 below is 255 * 12.92, from the
// linear part of the sRGB curve.
TEST(FramewickContrast, FollowsWcag) {
    EXPECT_NEAR(contrast(black, white), 21.0f, 1e-4f);
    EXPECT_NEAR(contrast(white, black), 21.0f, 1e-4f);
    for (Color c : {black, white, Color{18, 18, 18, 255}, Color{119, 60, 200, 10}}) {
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

// The ratio must have no effect in the light theme: even 30, which no two colours can reach, gives
// 0.95 and not the floor of 0.2 that the dark theme falls back to.
TEST(FramewickSaturationFor, LightThemeIsAlwaysFullest) {
    for (float hue : {0.0f, 0.11f, 0.6f, 0.99f}) {
        for (float ratio : {1.0f, 4.5f, 30.0f}) {
            EXPECT_FLOAT_EQ(saturation_for(hue, 0.5f, true, ratio), 0.95f);
        }
    }
}

// The search goes down from 0.95 in steps of 0.025 and no lower than 0.2, since at the same value
// less saturation means more luminance against a dark background. The result has to pass and one
// step more has to fail.
TEST(FramewickSaturationFor, DarkThemeFindsTheFirstStepThatReachesTheRatio) {
    const Color background = tinted(Accent::Neutral, 1.0f, false);
    for (Accent kind : all_accents) {
        // hue(kind) is dereferenced unchecked below, so Neutral has to be left out before that
        // line.
        if (kind == Accent::Neutral) continue;
        const float h = *hue(kind);
        const float s = saturation_for(h, 0.88f, false, 4.5f);
        EXPECT_GE(contrast(hued(h, s, 0.88f), background), 4.5f);
        // At 0.95 there is no higher step to try, so only lower results are checked for being the
        // first to pass.
        if (s < 0.95f) {
            EXPECT_LT(contrast(hued(h, s + 0.025f, 0.88f), background), 4.5f);
        }
    }
    // Deep blue is too dark when saturated: the search must step down.
    const float blue = saturation_for(2.0f / 3.0f, 0.88f, false, 4.5f);
    // Some saturation had to go, but the search must also stop before it hits the floor.
    EXPECT_LT(blue, 0.95f);
    EXPECT_GT(blue, 0.2f);
    // Out of reach: the floor.
    EXPECT_FLOAT_EQ(saturation_for(0.6f, 0.3f, false, 4.5f), 0.2f);
    // 25 is above the 21 of black on white, so no saturation can reach it, even at full value.
    EXPECT_FLOAT_EQ(saturation_for(0.6f, 1.0f, false, 25.0f), 0.2f);
}

// The name serves failure messages only; light is the flag handed to the palette functions.
struct ThemeCase {
    bool light;
    const char* name;
};
constexpr ThemeCase themes[] = {{false, "dark"}, {true, "light"}};

// The background is tinted at the same strength as the accent, so the pair is tested as it changes
// together.
TEST(FramewickPalette, AccentIsReadableOnItsBackgroundAtEveryStrength) {
    for (const ThemeCase& theme : themes) {
        for (Accent kind : all_accents) {
            for (float k : {0.0f, 0.5f, 1.0f}) {
                const Color background = tinted(Accent::Neutral, k, theme.light);
                const Color a = accent(kind, k, theme.light);
                EXPECT_GE(contrast(a, background), 4.5f)
                    << theme.name << " kind " << int(kind) << " strength " << k;
                // Contrast ignores alpha, so a see-through accent would pass the check above and
                // still be hard to read.
                EXPECT_EQ(a.a, 255);
            }
        }
    }
}

// The four functions share one signature, so one table covers them. Comparing each function with
// itself tests the clamping without fixing any colour here: -0.5 must act as 0, 7 as 1 and NaN as
// 0.
TEST(FramewickPalette, StrengthIsClamped) {
    using Op = Color (*)(Accent, float, bool);
    for (Op op : {Op(&accent), Op(&tinted), Op(&filled), Op(&on_filled)}) {
        for (const ThemeCase& theme : themes) {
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

// Neutral has no hue to strengthen, so its accent and fill are one grey each per theme. Only the
// light panel carries a little warmth.
TEST(FramewickPalette, NeutralIsFixedGreysAndTheWarmPanel) {
    EXPECT_EQ(accent(Accent::Neutral, 0.3f, true), (Color{85, 85, 85, 255}));
    EXPECT_EQ(accent(Accent::Neutral, 0.3f, false), (Color{185, 185, 185, 255}));
    for (float k : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(filled(Accent::Neutral, k, true), (Color{115, 115, 115, 255}));
        EXPECT_EQ(filled(Accent::Neutral, k, false), (Color{180, 180, 180, 255}));
        // Exact equality: strength must not move the dark panel by even one byte.
        EXPECT_EQ(tinted(Accent::Neutral, k, false), tinted(Accent::Neutral, 0.0f, false));
    }
    // The panel: ImGui's light window fill (0.94 grey) warmed and 0.02 darker.
    const Hsva panel = to_hsva(tinted(Accent::Neutral, 1.0f, true));
    // 0.94 - 0.02 = 0.92. The tolerance is less than one byte step, which is 1 / 255 = 0.0039.
    EXPECT_NEAR(panel.v, 0.92f, 0.003f);
    EXPECT_NEAR(panel.h, warm_hue, 0.04f); // bytes leave little room for the hue
    EXPECT_NEAR(panel.s, 0.03f, 0.01f);
}

// The expected value is read back from the neutral panel and not written as a number, so the test
// follows the panel if its shade changes. A tint may differ from the panel in hue and saturation,
// not in value.
TEST(FramewickPalette, TintKeepsThePanelValueAndTakesTheKindsHue) {
    for (const ThemeCase& theme : themes) {
        const float base_v = to_hsva(tinted(Accent::Neutral, 1.0f, theme.light)).v;
        const Hsva t = to_hsva(tinted(Accent::Green, 1.0f, theme.light));
        EXPECT_NEAR(t.v, base_v, 0.003f) << theme.name;
        EXPECT_NEAR(t.h, 0.36f, 0.02f) << theme.name;
    }
    // The neutral light panel has about 0.03, so a tinted area stands out by its saturation alone.
    EXPECT_NEAR(to_hsva(tinted(Accent::Green, 1.0f, true)).s, 0.11f, 0.01f);
}

// on_filled must pick the ink that more_contrasting picks for the same fill, or text would be
// drawn in the weaker one. Dark ink is passed first, as the preferred ink.
TEST(FramewickPalette, FillCarriesItsInk) {
    for (const ThemeCase& theme : themes) {
        for (Accent kind : all_accents) {
            for (float k : {0.0f, 0.5f, 1.0f}) {
                const Color fill = filled(kind, k, theme.light);
                const Color ink = on_filled(kind, k, theme.light);
                EXPECT_EQ(ink, more_contrasting(fill, dark_ink, light_ink));
                if (kind != Accent::Neutral) {
                    EXPECT_GE(contrast(fill, ink), 4.5f) << theme.name << " kind " << int(kind);
                    // A coloured fill keeps one ink per theme at each strength tried, so its text
                    // does not flip between dark and light when the strength changes.
                    EXPECT_EQ(ink, theme.light ? light_ink : dark_ink);
                }
            }
        }
    }
    // Neutral fills sit on the other side of the tie.
    EXPECT_EQ(on_filled(Accent::Neutral, 1.0f, true), light_ink);
    // Grey 180 gives dark ink about 9.0 and light ink 2.0. The light theme's grey 115 turns that
    // round, with 3.9 for dark ink and 4.5 for light.
    EXPECT_EQ(on_filled(Accent::Neutral, 1.0f, false), dark_ink);
}

TEST(FramewickPalette, InkTiesGoToThePreferredInk) {
    // No byte colour lies exactly between (18, 18, 18) and (250, 250, 250),
    // so make a tie with two inks of equal luminance.
    const Color opaque{0, 0, 0, 255};
    // Black again but with alpha 0. Luminance ignores alpha, so both inks reach 21 on white, yet
    // they compare unequal and show which one was picked.
    const Color clear{0, 0, 0, 0};
    EXPECT_EQ(more_contrasting(white, opaque, clear), opaque);
    // Swapping the arguments swaps the winner, so the position decides and not the alpha.
    EXPECT_EQ(more_contrasting(white, clear, opaque), clear);
    // Just above the crossover: on grey 120 dark ink gets 4.24 and light ink 4.23.
    EXPECT_EQ(more_contrasting({120, 120, 120, 255}, dark_ink, light_ink), dark_ink);
    // Two bytes darker the order turns, with 4.12 for dark ink and 4.35 for light.
    EXPECT_EQ(more_contrasting({118, 118, 118, 255}, dark_ink, light_ink), light_ink);
}

using toolkit::Theme;

// Compares floats exactly, which suits two results of the same computation. Colours that may have
// been rounded to bytes are compared through from_imgui instead.
bool same_colors(const ImGuiStyle& a, const ImGuiStyle& b) {
    for (int i = 0; i < ImGuiCol_COUNT; ++i) {
        const ImVec4 x = a.Colors[i], y = b.Colors[i];
        if (x.x != y.x || x.y != y.y || x.z != y.z || x.w != y.w) return false;
    }
    return true;
}

// Rounds to bytes first, so a channel can be off by half a step. In dark colours that is enough to
// upset hue and saturation, hence the tolerances and limits in the tests below.
Hsva hsva_of(const ImGuiStyle& style, ImGuiCol slot) { return to_hsva(from_imgui(style.Colors[slot])); }

// The two ends must also differ, or the clamping checks would pass for a function that ignored
// strength altogether.
TEST(FramewickDress, StrengthIsClampedAndSetsTheWarmth) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        EXPECT_TRUE(same_colors(dressed_style(theme, -2.0f).imgui, dressed_style(theme, 0.0f).imgui));
        EXPECT_TRUE(same_colors(dressed_style(theme, 9.0f).imgui, dressed_style(theme, 1.0f).imgui));
        EXPECT_FALSE(same_colors(dressed_style(theme, 0.0f).imgui, dressed_style(theme, 1.0f).imgui));
    }
    // The light theme's surfaces are bright enough to read the tint back.
    for (auto [strength, saturation] : {std::pair{0.0f, 0.03f}, {1.0f, 0.08f}, {0.5f, 0.055f}}) {
        // Saturation runs in a straight line from 0.03 to 0.08, so strength 0.5 gives 0.03 + 0.5 *
        // 0.05 = 0.055.
        const ImGuiStyle style = dressed_style(Theme::Light, strength).imgui;
        for (ImGuiCol slot : {roles.panel_fill[0], roles.window_fill[0], roles.extreme_bg[1]}) {
            const Hsva c = hsva_of(style, slot);
            EXPECT_NEAR(c.s, saturation, 0.01f) << slot << " at " << strength;
            EXPECT_NEAR(c.h, warm_hue, 0.03f) << slot;
        }
    }
}

// Dressing moves the value of a near-grey surface by -0.02 in the light theme and by +0.05 in the
// dark one, counted from the stock style. A light fill at 0.94 becomes 0.92.
TEST(FramewickDress, SurfacesMoveByTheValueStepAndKeepAlpha) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const bool light = theme == Theme::Light;
        const ImGuiStyle& before = stock(light);
        const ImGuiStyle after = dressed_style(theme, 1.0f).imgui;
        for (const Slots* role : {&roles.panel_fill, &roles.window_fill, &roles.faint_bg, &roles.extreme_bg,
                                  &roles.inactive.weak_bg_fill, &roles.hovered.bg_fill, &roles.open.weak_bg_fill}) {
            for (ImGuiCol slot : *role) {
                // A role's list can hold none, which stands for no colour and must be skipped
                // before it is used as an index into Colors.
                if (slot == none) continue;
                // Popups and menus are opaque.
                const float alpha = slot == roles.window_fill[0] ? 1.0f : before.Colors[slot].w;
                EXPECT_NEAR(after.Colors[slot].w, alpha, 0.5f / 255) << slot;
                // A surface with a clear colour of its own, past neutral_saturation, must come
                // through unchanged to the byte, so the value and hue checks do not apply to it.
                if (hsva_of(before, slot).s > neutral_saturation) {
                    EXPECT_EQ(from_imgui(after.Colors[slot]), from_imgui(before.Colors[slot])) << slot;
                    continue;
                }
                // Without the clamp a bright slot could ask for the impossible: 0.97 + 0.05 would
                // be 1.02.
                const float expected = std::clamp(hsva_of(before, slot).v + (light ? -0.02f : 0.05f), 0.0f, 1.0f);
                EXPECT_NEAR(hsva_of(after, slot).v, expected, 0.005f) << slot;
                // Darker bytes lose the hue.
                if (expected > 0.3f) {
                    EXPECT_NEAR(hsva_of(after, slot).h, warm_hue, 0.05f) << slot;
                }
            }
        }
        // Colours that play no role stay ImGui's (dimmed text only as far
        // as it must to be read).
        for (ImGuiCol slot : {ImGuiCol_CheckMark, ImGuiCol_SliderGrab, ImGuiCol_PlotLines}) {
            EXPECT_EQ(from_imgui(after.Colors[slot]), from_imgui(before.Colors[slot])) << slot;
        }
    }
}

// Text on every widget fill stays readable (ImGui's own light blue under
// white text reaches 3), fills drawn over the panel as ImGui blends them.
TEST(FramewickDress, TextStaysReadableOnEveryWidgetFill) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const ImGuiStyle style = dressed_style(theme, 1.0f).imgui;
        const Color text = from_imgui(style.Colors[ImGuiCol_Text]);
        const ImVec4 panel = style.Colors[roles.panel_fill[0]];
        // Goes by role and not by slot name, so a slot added to one of these fills is tested with
        // no change here.
        for (const WidgetRoles* state : widget_states) {
            for (const Slots* fills : {&state->bg_fill, &state->weak_bg_fill}) {
                for (ImGuiCol slot : *fills) {
                    if (slot == none) continue;
                    const ImVec4 c = style.Colors[slot];
                    // With alpha 0.4, a channel is 0.4 of the fill plus 0.6 of the panel.
                    // Measuring the raw fill would judge a colour that is not the one on screen.
                    const ImVec4 over(c.x * c.w + panel.x * (1 - c.w), c.y * c.w + panel.y * (1 - c.w),
                                      c.z * c.w + panel.z * (1 - c.w), 1.0f);
                    EXPECT_GE(contrast(text, from_imgui(over)), 2.5f)
                        << (theme == Theme::Dark ? "dark " : "light ") << slot;
                }
            }
        }
    }
}

// Every text colour of a theme reads at 4.5:1 on every surface it is drawn
// on, in both themes; dimmed text stays dimmer than text.
TEST(FramewickDress, EveryTextReadsOnEverySurface) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const toolkit::Style style = dressed_style(theme, 1.0f);
        const ImVec4* colors = style.imgui.Colors;
        const ImVec4 panel = colors[roles.panel_fill[0]];
        // The name is needed for failure messages because the warning and error colours live
        // outside ImGui's colour table and have no slot name.
        struct Ink {
            const char* name;
            ImVec4 color;
        };
        const Ink inks[] = {{"text", colors[ImGuiCol_Text]},
                            {"dimmed", colors[ImGuiCol_TextDisabled]},
                            {"warning", style.warning_text},
                            {"error", style.error_text}};
        const std::vector<Color> surfaces = text_surfaces(style.imgui);
        // This has to stop the test: with an empty list the loops below would check nothing and
        // pass.
        ASSERT_EQ(surfaces.size(), 4u);
        for (const Ink& ink : inks) {
            for (std::size_t i = 0; i < surfaces.size(); ++i)
                EXPECT_GE(contrast(from_imgui(ink.color), surfaces[i]), text_contrast)
                    << (theme == Theme::Dark ? "dark " : "light ") << ink.name << " on surface " << i;
        }
        // The notices' frame: the warning colour at a tenth over the panel.
        ImVec4 notice = style.warning_text;
        notice.w = 0.1f;
        EXPECT_GE(contrast(from_imgui(style.warning_text), over(notice, panel)), text_contrast);
        // Buttons and menu items in every state, also a notice's buttons on
        // its frame: their text is the theme's text.
        const ImVec4 notice_frame = toolkit::to_vec4(over(notice, panel));
        for (const ImGuiCol fill : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_Header,
                                    ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive}) {
            for (const ImVec4& under : {panel, notice_frame})
                EXPECT_GE(contrast(from_imgui(colors[ImGuiCol_Text]), over(colors[fill], under)), text_contrast)
                    << (theme == Theme::Dark ? "dark " : "light ") << ImGui::GetStyleColorName(fill);
        }
        // Raising dimmed text to the required ratio could carry it all the way to the normal text
        // colour; this keeps the two apart.
        EXPECT_LT(contrast(from_imgui(colors[ImGuiCol_TextDisabled]), from_imgui(panel)),
                  contrast(from_imgui(colors[ImGuiCol_Text]), from_imgui(panel)));
        EXPECT_EQ(colors[roles.window_fill[0]].w, 1.0f) << "popups are opaque";
    }
}

// Text already readable keeps its colour.
TEST(FramewickDress, ReadableTextIsLeftAsItIs) {
    // The lighter surface is the harder one for light text, so the checks below measure against
    // surfaces[1].
    const std::vector<Color> surfaces{{20, 20, 20, 255}, {40, 40, 40, 255}};
    EXPECT_EQ(readable_on({200, 200, 200, 255}, surfaces, false), (Color{200, 200, 200, 255}));
    // Grey 90 reaches only about 2.1 on (40, 40, 40) and has to be lightened, while 200 already
    // has about 8.8.
    const Color dim = readable_on({90, 90, 90, 255}, surfaces, false);
    EXPECT_GE(contrast(dim, surfaces[1]), text_contrast);
    EXPECT_LT(contrast(dim, surfaces[1]), text_contrast + 0.3f) << "moved no further than needed";
}

TEST(FramewickDress, TextBrightensOnlyInTheDarkTheme) {
    const ImGuiStyle light = dressed_style(Theme::Light, 1.0f).imgui;
    EXPECT_EQ(from_imgui(light.Colors[ImGuiCol_Text]), from_imgui(stock(true).Colors[ImGuiCol_Text]));
    // ImGui's dark text is white already and stays white.
    const ImGuiStyle dark = dressed_style(Theme::Dark, 1.0f).imgui;
    EXPECT_EQ(from_imgui(dark.Colors[ImGuiCol_Text]), (Color{255, 255, 255, 255}));
}

// Exact comparison works here because whole and half numbers have no rounding error as floats.
TEST(FramewickDress, ShapesSpacingAndTextSizes) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const toolkit::Style style = dressed_style(theme, 1.0f);
        const ImGuiStyle& s = style.imgui;
        EXPECT_EQ(s.FrameRounding, 6.0f);
        EXPECT_EQ(s.WindowRounding, 7.0f);
        EXPECT_EQ(s.PopupRounding, 6.0f);
        EXPECT_EQ(s.ItemSpacing.x, 8.0f);
        EXPECT_EQ(s.ItemSpacing.y, 4.0f);
        EXPECT_EQ(s.FramePadding.x, 7.0f);
        // A frame around body text is the minimum interactive height.
        EXPECT_EQ(style.text_sizes.body + 2 * s.FramePadding.y, 24.0f);
        EXPECT_EQ(s.WindowPadding.x, 10.0f);
        EXPECT_EQ(s.WindowPadding.y, 10.0f);
        EXPECT_EQ(s.IndentSpacing, 18.0f);
        EXPECT_EQ(style.text_sizes, (toolkit::TextSizes{18.0f, 14.0f, 14.0f, 11.5f, 13.0f}));
        // Untouched defaults.
        const toolkit::Style plain = toolkit::default_style(theme);
        // Compared with the toolkit's default and not with a number, so a new default does not
        // break the test.
        EXPECT_EQ(s.ScrollbarSize, plain.imgui.ScrollbarSize);
        // The error colour keeps its hue, made readable where it must be.
        EXPECT_NEAR(to_hsva(from_imgui(style.error_text)).h, to_hsva(from_imgui(plain.error_text)).h, 0.01f);
    }
}

// One call to dress must prepare both themes: after set_theme the light style is in place with no
// second call. The first check relies on a new context starting in the dark theme.
TEST(FramewickDress, InstallsBothThemesInTheContext) {
    toolkit::Context context;
    dress(context, 1.0f);
    EXPECT_TRUE(same_colors(context.style().imgui, dressed_style(Theme::Dark, 1.0f).imgui));
    context.set_theme(Theme::Light);
    EXPECT_TRUE(same_colors(context.style().imgui, dressed_style(Theme::Light, 1.0f).imgui));
}

// The restyle ends when Applied goes out of scope, so the style is copied inside the inner block
// and again after it. The comparisons wait until the frame is over.
TEST(FramewickApply, RestylesAndPaintsOnlyItsArea) {
    ImVec4 inside_panel, inside_button, inside_hovered, inside_selection, inside_border;
    float inside_border_size = 0;
    ImVec4 after_panel;
    // Starting at -1 keeps a callback that did not run from passing for an empty stack.
    int colors_after = -1, vars_after = -1;
    toolkit::Harness h([&] {
        {
            // Needs a name: a temporary would be destroyed at the semicolon and end the restyle
            // before the first read.
            const Applied teal = apply(Accent::Teal, 1.0f, false);
            inside_panel = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
            inside_button = ImGui::GetStyleColorVec4(ImGuiCol_Button);
            inside_hovered = ImGui::GetStyleColorVec4(ImGuiCol_HeaderHovered);
            inside_selection = ImGui::GetStyleColorVec4(ImGuiCol_TextSelectedBg);
            inside_border = ImGui::GetStyleColorVec4(ImGuiCol_Border);
            inside_border_size = ImGui::GetStyle().FrameBorderSize;
        }
        after_panel = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
        colors_after = ImGui::GetCurrentContext()->ColorStack.Size;
        vars_after = ImGui::GetCurrentContext()->StyleVarStack.Size;
    });
    h.frame();
    const Color t = tinted(Accent::Teal, 1.0f, false);
    const Color f = filled(Accent::Teal, 1.0f, false);
    EXPECT_EQ(from_imgui(inside_panel), t);
    // Widgets mix a share of the fill into the tint, 0.14 for a resting button and 0.26 for a
    // hovered header, while the text selection takes the whole fill.
    EXPECT_EQ(from_imgui(inside_button), blend(t, f, 0.14f));
    EXPECT_EQ(from_imgui(inside_hovered), blend(t, f, 0.26f));
    EXPECT_EQ(from_imgui(inside_selection), f);
    EXPECT_EQ(from_imgui(inside_border), accent(Accent::Teal, 1.0f, false));
    EXPECT_EQ(inside_border_size, 1.0f);
    EXPECT_EQ(from_imgui(after_panel), from_imgui(stock(false).Colors[ImGuiCol_WindowBg]));
    // Both stacks must be empty again, or the restyle would leak into whatever is drawn next.
    EXPECT_EQ(colors_after, 0);
    EXPECT_EQ(vars_after, 0);

    // The area was painted in the tint.
    const ImDrawList* paint = ImGui::FindWindowByName("##toolkit-root")->DrawList;
    // A painted background is no item that could be queried, so the test looks for the tint among
    // the vertex colours of the root window. One match is enough; the painted position is not
    // checked.
    bool painted = false;
    for (const ImDrawVert& v : paint->VtxBuffer) painted = painted || v.col == toolkit::to_imgui(t);
    EXPECT_TRUE(painted);
}

// At 0.25 red goes from 0 to 25, green from 100 down to 75 and alpha from 255 down to 205, while
// equal blues stay put. Alpha is mixed like the other channels.
TEST(FramewickBlend, MovesEachByteLinearly) {
    EXPECT_EQ(blend({0, 100, 200, 255}, {100, 0, 200, 55}, 0.25f), (Color{25, 75, 200, 205}));
    EXPECT_EQ(blend(black, white, 0.0f), black);
    EXPECT_EQ(blend(black, white, 1.0f), white);
}

} // namespace
} // namespace framewick::accent
