#include "framewick/accent.hpp"

#include "tintkit/channel.hpp"
#include "toolkit/color.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace framewick::accent {

using tintkit::Color;

namespace {

float clamp_strength(float strength) {
    return std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// The theme's panel fill as the palette sees it: the stock fill, warmed.
Color panel_base(bool light) {
    const Color stock_fill = role_color(stock(light), roles.panel_fill);
    return warm_tint(stock_fill, 0.03f, light ? -0.02f : 0.05f);
}

} // namespace

std::optional<float> hue(Accent kind) {
    switch (kind) {
    case Accent::Blue: return 0.6f;
    case Accent::Violet: return 0.79f;
    case Accent::Green: return 0.36f;
    case Accent::Amber: return 0.11f;
    case Accent::Teal: return 0.47f;
    case Accent::Neutral: return std::nullopt;
    }
    return std::nullopt; // a byte from outside that names no kind
}

const ImGuiStyle& stock(bool light) {
    // ImGuiStyle's constructor and StyleColors* with an explicit target need
    // no ImGui context.
    static const ImGuiStyle dark = [] {
        ImGuiStyle style;
        ImGui::StyleColorsDark(&style);
        return style;
    }();
    static const ImGuiStyle bright = [] {
        ImGuiStyle style;
        ImGui::StyleColorsLight(&style);
        return style;
    }();
    return light ? bright : dark;
}

Color role_color(const ImGuiStyle& style, const Slots& slots) {
    return slots[0] == none ? Color{} : toolkit::from_imgui(style.Colors[slots[0]]);
}

Color hued(float h, float s, float v) { return from_hsva({h, s, v, 1.0f}); }

Color warm_tint(Color color, float s, float value_step) {
    Hsva hsva = to_hsva(color);
    hsva.h = warm_hue;
    hsva.s = s;
    hsva.v = clamp01(hsva.v + value_step);
    return from_hsva(hsva);
}

float saturation_for(float hue, float value, bool light, float min_ratio) {
    if (light) return 0.95f;
    const Color reference = panel_base(false);
    for (int i = 0; i < 30; ++i) {
        const float s = 0.95f - 0.025f * i;
        if (contrast(hued(hue, s, value), reference) >= min_ratio) return s;
    }
    return 0.2f;
}

Color accent(Accent kind, float strength, bool light) {
    const std::optional<float> h = hue(kind);
    if (!h) return light ? Color{85, 85, 85, 255} : Color{185, 185, 185, 255};
    const float k = clamp_strength(strength);
    const float s = (0.55f + 0.45f * k) * saturation_for(*h, 0.88f, light, 4.5f);
    if (!light) return hued(*h, s, 0.88f);

    const Color reference = panel_base(true);
    for (int i = 0; i <= 20; ++i) {
        const Color candidate = hued(*h, s, 0.62f - 0.02f * i);
        if (contrast(candidate, reference) >= 4.5f) return candidate;
    }
    return hued(*h, s, 0.2f);
}

Color tinted(Accent kind, float strength, bool light) {
    const Color base = panel_base(light);
    const std::optional<float> h = hue(kind);
    if (!h) return base;
    const float k = clamp_strength(strength);
    Hsva hsva = to_hsva(base);
    hsva.h = *h;
    hsva.s = light ? 0.06f + 0.05f * k : 0.22f + 0.18f * k;
    return from_hsva(hsva);
}

Color filled(Accent kind, float strength, bool light) {
    const std::optional<float> h = hue(kind);
    if (!h) return light ? Color{115, 115, 115, 255} : Color{180, 180, 180, 255};
    const float k = clamp_strength(strength);
    const float start = light ? 0.44f : 0.84f;
    const float step = light ? -0.02f : 0.02f;
    const Color ink = light ? light_ink : dark_ink;
    const float ceiling = light ? 0.95f : saturation_for(*h, 0.84f, false, 3.0f);
    const float s = (0.6f + 0.4f * k) * ceiling;
    for (int i = 0; i <= 8; ++i) {
        const float v = std::clamp(start + i * step, 0.05f, 0.98f);
        const Color candidate = hued(*h, s, v);
        if (contrast(candidate, ink) >= 4.5f) return candidate;
    }
    return hued(*h, s, start);
}

Color on_filled(Accent kind, float strength, bool light) {
    return more_contrasting(filled(kind, strength, light), dark_ink, light_ink);
}

Color more_contrasting(Color fill, Color preferred, Color other) {
    return contrast(fill, preferred) >= contrast(fill, other) ? preferred : other;
}

Color blend(Color from, Color to, float amount) {
    auto mix = [amount](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * clamp01(amount)));
    };
    return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

Color over(const ImVec4& top, const ImVec4& bottom) {
    const ImVec4 c(top.x * top.w + bottom.x * (1 - top.w), top.y * top.w + bottom.y * (1 - top.w),
                   top.z * top.w + bottom.z * (1 - top.w), 1.0f);
    return toolkit::from_imgui(c);
}

std::vector<Color> text_surfaces(const ImGuiStyle& style) {
    const ImVec4* colors = style.Colors;
    const ImVec4 panel = colors[roles.panel_fill[0]];
    return {over(panel, panel), over(colors[ImGuiCol_PopupBg], panel), over(colors[ImGuiCol_MenuBarBg], panel),
            over(colors[ImGuiCol_FrameBg], panel)};
}

Color readable_on(Color text, const std::vector<Color>& surfaces, bool light) {
    const auto reads = [&](Color c) {
        for (const Color surface : surfaces)
            if (contrast(c, surface) < text_contrast) return false;
        return true;
    };
    // Darker in the light theme; lighter in the dark one, and once at full
    // value, paler.
    Hsva hsva = to_hsva(text);
    for (int step = 0; step < 200 && !reads(from_hsva(hsva)); ++step) {
        if (light)
            hsva.v = clamp01(hsva.v - 0.01f);
        else if (hsva.v < 1.0f)
            hsva.v = clamp01(hsva.v + 0.01f);
        else
            hsva.s = clamp01(hsva.s - 0.01f);
    }
    Color readable = from_hsva(hsva);
    readable.a = text.a;
    return readable;
}

ImVec4 fill_under(Color text, ImVec4 fill, const std::vector<Color>& unders, bool light) {
    const auto reads = [&](const ImVec4& candidate) {
        for (const Color under : unders)
            if (contrast(text, over(candidate, toolkit::to_vec4(under))) < text_contrast) return false;
        return true;
    };
    Hsva hsva = to_hsva(toolkit::from_imgui(fill));
    for (int step = 0; step < 100 && !reads(fill); ++step) {
        hsva.v = clamp01(hsva.v + (light ? 0.01f : -0.01f));
        fill = toolkit::to_vec4(from_hsva(hsva));
    }
    return fill;
}

toolkit::Style dressed_style(toolkit::Theme theme, float strength) {
    const bool light = theme == toolkit::Theme::Light;
    const float s = 0.03f + 0.05f * clamp_strength(strength);
    const float step = light ? -0.02f : 0.05f;

    toolkit::Style style = toolkit::default_style(theme);
    ImGuiStyle& imgui = style.imgui;
    ImVec4* colors = imgui.Colors;
    // Only neutral colours are warmed. ImGui fills its buttons, headers and
    // active frames with a saturated light blue; rebuilt as a warm grey at
    // the same (high) value they turn white under white text in the dark
    // theme. Those keep their blue, which serves as the theme's accent.
    auto tint = [&](const Slots& slots) {
        for (ImGuiCol slot : slots) {
            if (slot == none) continue;
            const Color stock_color = toolkit::from_imgui(colors[slot]);
            if (to_hsva(stock_color).s > neutral_saturation) continue;
            colors[slot] = toolkit::to_vec4(warm_tint(stock_color, s, step));
        }
    };

    tint(roles.panel_fill);
    tint(roles.window_fill);
    tint(roles.faint_bg);
    tint(roles.extreme_bg);
    for (const WidgetRoles* state : widget_states) {
        tint(state->bg_fill);
        tint(state->weak_bg_fill);
        if (!light && state->fg_stroke != none) {
            Hsva text = to_hsva(toolkit::from_imgui(colors[state->fg_stroke]));
            text.v = clamp01(text.v + 0.2f);
            colors[state->fg_stroke] = toolkit::to_vec4(from_hsva(text));
        }
    }

    // Menus, popups and dialogs are opaque: nothing under them shows through.
    colors[roles.window_fill[0]].w = 1.0f;
    // Dimmed text (hints, "+ entry", counts) and the notices' and errors'
    // colours read on every surface they are drawn on.
    const std::vector<Color> surfaces = text_surfaces(imgui);
    colors[ImGuiCol_TextDisabled] =
        toolkit::to_vec4(readable_on(toolkit::from_imgui(colors[ImGuiCol_TextDisabled]), surfaces, light));
    style.warning_text = toolkit::to_vec4(readable_on(toolkit::from_imgui(style.warning_text), surfaces, light));
    style.error_text = toolkit::to_vec4(readable_on(toolkit::from_imgui(style.error_text), surfaces, light));
    // Under the pointer and pressed, ImGui fills buttons and menu items with
    // a light blue that white text does not read on: the fills go darker
    // (lighter in the light theme) until the text reads on them wherever
    // they are drawn, a notice's frame (the warning colour at a tenth) too.
    std::vector<Color> unders = surfaces;
    ImVec4 notice = style.warning_text;
    notice.w = 0.1f;
    unders.push_back(over(notice, colors[roles.panel_fill[0]]));
    const Color text = toolkit::from_imgui(colors[ImGuiCol_Text]);
    for (const ImGuiCol fill : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_Header,
                                ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive})
        colors[fill] = fill_under(text, colors[fill], unders, light);

    // ImGui rounds all widget frames alike.
    imgui.FrameRounding = 6.0f;
    imgui.GrabRounding = 6.0f;
    imgui.WindowRounding = 7.0f;
    imgui.PopupRounding = 6.0f;
    // Window and popup shadows (offset 0, 2, blur 8, black at alpha 48) have
    // no counterpart: ImGui 1.86 draws no shadows, so there is nothing to set.

    style.text_sizes = {.heading = 18.0f, .body = 14.0f, .button = 14.0f, .small = 11.5f,
                        .monospace = 13.0f};
    imgui.ItemSpacing = ImVec2(8.0f, 4.0f);
    // Buttons are padded 7 by 3, and no interactive widget is lower than 24.
    // ImGui has one frame padding for both, so the vertical padding is what
    // makes a body-text frame 24 high.
    constexpr float min_interactive_height = 24.0f;
    imgui.FramePadding = ImVec2(
        7.0f, std::max(3.0f, (min_interactive_height - style.text_sizes.body) / 2.0f));
    imgui.WindowPadding = ImVec2(10.0f, 10.0f);
    imgui.IndentSpacing = 18.0f;
    // Icon widths (18, inner 10.8) and the animation time (0.12 s) have no
    // counterpart either: ImGui sizes check boxes and arrows from the frame
    // height and does not animate.
    return style;
}

void dress(toolkit::Context& context, float strength) {
    toolkit::Style dark = dressed_style(toolkit::Theme::Dark, strength);
    toolkit::Style light = dressed_style(toolkit::Theme::Light, strength);
    context.set_styles(std::move(dark), std::move(light));
}

Applied apply(Accent kind, float strength, bool light) { return Applied(kind, strength, light); }

Applied::Applied(Accent kind, float strength, bool light) {
    const Color a = accent(kind, strength, light);
    const Color t = tinted(kind, strength, light);
    const Color f = filled(kind, strength, light);
    const Color o = on_filled(kind, strength, light);

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DrawList->AddRectFilled(window->Rect().Min, window->Rect().Max, toolkit::to_imgui(t));

    push(roles.panel_fill, t);
    push(roles.window_fill, t);
    push(roles.noninteractive.bg_fill, t);
    push(roles.noninteractive.weak_bg_fill, t);
    for (const WidgetRoles* state : {&roles.inactive, &roles.hovered, &roles.open, &roles.active}) {
        const float towards_fill = state == &roles.inactive ? 0.14f
                                   : state == &roles.active ? 0.36f
                                                            : 0.26f;
        push(state->bg_fill, blend(t, f, towards_fill));
        push(state->weak_bg_fill, blend(t, f, towards_fill));
    }
    // Outlines in the accent. ImGui has one outline width for every state;
    // the resting one (1.0) is used, not the 1.5 of hovered and active widgets.
    push({roles.outline, none}, a);
    vars_.push(ImGuiStyleVar_FrameBorderSize, 1.0f);
    push(roles.selection_bg, f);
    push({roles.selection_stroke, none}, o);
    push({roles.hyperlink, none}, a);
}

void Applied::push(const Slots& slots, Color color) {
    for (ImGuiCol slot : slots) {
        if (slot == none) continue;
        colors_.push(slot, toolkit::to_vec4(color));
    }
}

} // namespace framewick::accent
