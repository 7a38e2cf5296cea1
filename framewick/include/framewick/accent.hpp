#pragma once
// The accent theme: the program's dark and light styles, and a small palette
// of accent hues for panels that want an accent surface.
//
//     framewick::accent::dress(toolkit::context(), 1.0f);   // once, at start-up
//
//     // inside a panel:
//     auto scope = framewick::accent::apply(Accent::Teal, 1.0f, light);
//     tintkit::Color ink = framewick::accent::accent(Accent::Teal, 1.0f, light);
//
// Every operation clamps its strength to [0, 1]. The palette functions are
// pure: they depend only on their arguments and on ImGui's stock dark and
// light colours. Colours are computed in the HSVA model of hsva.hpp.

#include "framewick/hsva.hpp"

#include "tintkit/color.hpp"

#include <vector>

#include <toolkit/context.hpp>
#include <toolkit/scopes.hpp>
#include <toolkit/style.hpp>

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>

namespace framewick::accent {

enum class Accent : std::uint8_t { Blue, Violet, Green, Amber, Teal, Neutral };

inline constexpr std::array<Accent, 6> all_accents{Accent::Blue,  Accent::Violet, Accent::Green,
                                                   Accent::Amber, Accent::Teal,   Accent::Neutral};

// The kind's hue as a fraction of a turn; none for Neutral.
std::optional<float> hue(Accent kind);

// The hue that warms the neutral surfaces.
inline constexpr float warm_hue = 0.08f;

// ---------------------------------------------------------------------------
// Theme roles. The theme speaks of surfaces and widget states; ImGui has
// colour slots. This table is the one place that says which slot plays which
// role; `dress` and `apply` go through it. A role may own several slots (ImGui
// splits one widget state into frames, buttons and headers); `none` marks a
// role ImGui has no slot for.

inline constexpr ImGuiCol none = -1;
using Slots = std::array<ImGuiCol, 2>;

struct WidgetRoles {
    Slots bg_fill;      // frames: sliders, check boxes, scroll bar grabs
    Slots weak_bg_fill; // buttons, selectables, headers
    ImGuiCol fg_stroke; // the text colour of the state
};

struct Roles {
    Slots panel_fill;  // docked areas and the root area
    Slots window_fill; // floating windows, popups, menus, tooltips
    Slots faint_bg;    // striped rows
    Slots extreme_bg;  // text fields, scroll bar tracks
    // ImGui has one text colour for all states: it belongs to the
    // non-interactive state, the others have none.
    WidgetRoles noninteractive;
    WidgetRoles inactive;
    WidgetRoles hovered;
    WidgetRoles active;
    WidgetRoles open;
    Slots selection_bg;
    ImGuiCol selection_stroke; // the keyboard focus ring
    ImGuiCol hyperlink;        // ImGui draws no links
    ImGuiCol outline;          // widget outlines; ImGui has one width for all states
};

inline constexpr Roles roles{
    .panel_fill = {ImGuiCol_WindowBg, none},
    .window_fill = {ImGuiCol_PopupBg, none},
    .faint_bg = {ImGuiCol_TableRowBgAlt, none},
    .extreme_bg = {ImGuiCol_FrameBg, ImGuiCol_ScrollbarBg},
    .noninteractive = {{ImGuiCol_TitleBg, none}, {ImGuiCol_MenuBarBg, ImGuiCol_TableHeaderBg},
                       ImGuiCol_Text},
    .inactive = {{ImGuiCol_ScrollbarGrab, none}, {ImGuiCol_Button, none}, none},
    .hovered = {{ImGuiCol_FrameBgHovered, ImGuiCol_ScrollbarGrabHovered},
                {ImGuiCol_ButtonHovered, ImGuiCol_HeaderHovered},
                none},
    .active = {{ImGuiCol_FrameBgActive, ImGuiCol_ScrollbarGrabActive},
               {ImGuiCol_ButtonActive, ImGuiCol_HeaderActive},
               none},
    .open = {{ImGuiCol_TitleBgActive, none}, {ImGuiCol_Header, none}, none},
    .selection_bg = {ImGuiCol_TextSelectedBg, none},
    .selection_stroke = ImGuiCol_NavHighlight,
    .hyperlink = none,
    .outline = ImGuiCol_Border,
};

// The five widget states in order: non-interactive, inactive, hovered,
// active, open.
inline constexpr std::array<const WidgetRoles*, 5> widget_states{
    &roles.noninteractive, &roles.inactive, &roles.hovered, &roles.active, &roles.open};

// ImGui's stock colours of a theme (StyleColorsDark / StyleColorsLight).
const ImGuiStyle& stock(bool light);
// A role's colour in `style`: that of its first slot.
tintkit::Color role_color(const ImGuiStyle& style, const Slots& slots);

// ---------------------------------------------------------------------------
// Palette

using tintkit::contrast;
using tintkit::luminance;
// The opaque colour (h, s, v).
tintkit::Color hued(float h, float s, float v);
// `color` rebuilt with the warm hue, saturation `s` and its value moved by
// `value_step` (clamped); alpha kept.
tintkit::Color warm_tint(tintkit::Color color, float s, float value_step);

// The least contrast of text with what it is drawn on (WCAG 2, level AA).
inline constexpr float text_contrast = 4.5f;
// `top`, with its alpha, drawn over the opaque `bottom`.
tintkit::Color over(const ImVec4& top, const ImVec4& bottom);
// What a theme draws text on: the panel, popups and menus, the menu bar,
// fields; each as seen over the panel.
std::vector<tintkit::Color> text_surfaces(const ImGuiStyle& style);
// `text` moved (darker in the light theme; lighter, then paler, in the dark
// one) until it reads at text_contrast on every surface; its hue kept.
tintkit::Color readable_on(tintkit::Color text, const std::vector<tintkit::Color>& surfaces, bool light);
// A fill under `text` made darker (lighter in the light theme) until the
// text reads at text_contrast on it over each of `unders`; its hue, its
// saturation and its alpha kept.
ImVec4 fill_under(tintkit::Color text, ImVec4 fill, const std::vector<tintkit::Color>& unders, bool light);

// The highest saturation (0.95 down in steps of 0.025) at which `hue` and
// `value` reach `min_ratio` against the dark panel background; 0.95 in the
// light theme, 0.2 when no step reaches it.
float saturation_for(float hue, float value, bool light, float min_ratio);

// Accent colour readable (contrast 4.5) on the panel background.
tintkit::Color accent(Accent kind, float strength, bool light);
// A faint tint of the panel background.
tintkit::Color tinted(Accent kind, float strength, bool light);
// A solid fill that light or dark ink can be written on.
tintkit::Color filled(Accent kind, float strength, bool light);
// The ink for text on `filled`: (18, 18, 18) or (250, 250, 250), whichever
// contrasts more; ties go to the dark ink.
tintkit::Color on_filled(Accent kind, float strength, bool light);
// Of two inks, the one that contrasts more with `fill`; `preferred` on a tie.
tintkit::Color more_contrasting(tintkit::Color fill, tintkit::Color preferred, tintkit::Color other);

inline constexpr tintkit::Color dark_ink{18, 18, 18, 255};
inline constexpr tintkit::Color light_ink{250, 250, 250, 255};

// `from` moved `amount` of the way towards `to`, component by component on
// the gamma-encoded bytes.
tintkit::Color blend(tintkit::Color from, tintkit::Color to, float amount);

// ---------------------------------------------------------------------------
// Styles

// Stock colours up to this saturation count as neutral and are warmed by
// `dress`; more saturated ones are ImGui's accent and stay.
inline constexpr float neutral_saturation = 0.25f;

// The style of one theme: the toolkit's default style with its neutral
// surfaces and widget fills warmed (more with more strength), brighter text
// in the dark theme, rounded corners, and the program's text sizes and
// spacing.
toolkit::Style dressed_style(toolkit::Theme theme, float strength);

// Installs the dark and the light dressed style in `context`.
void dress(toolkit::Context& context, float strength);

// The accent look of one area, for as long as it lives: `apply` paints the
// current area in `tinted` and points its surfaces, widget fills and outlines
// at the accent; the destructor restores the style.
class [[nodiscard]] Applied {
public:
    Applied(const Applied&) = delete;
    Applied& operator=(const Applied&) = delete;

private:
    friend Applied apply(Accent kind, float strength, bool light);
    Applied(Accent kind, float strength, bool light);
    void push(const Slots& slots, tintkit::Color color);

    toolkit::StyleColors colors_;
    toolkit::StyleVars vars_;
};

// Call at the start of the area's content: the paint covers the area.
Applied apply(Accent kind, float strength, bool light);

} // namespace framewick::accent
