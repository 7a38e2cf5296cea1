#pragma once
// Dark and light styles.
//
// A `Style` is ImGui's style plus the few colours ImGui has no slot for and
// the text sizes. The context holds one style per theme and draws with the
// one of its current theme; the program starts dark.
//
//     toolkit::context().set_styles(my_dark, my_light);  // e.g. an accent theme
//     toolkit::context().set_theme(Theme::Light);
//     ImGui::PushStyleColor(ImGuiCol_Text, toolkit::style().error_text);
//
// Weak (dimmed) text is ImGui's ImGuiCol_TextDisabled, the selection
// background ImGuiCol_TextSelectedBg.

#include <imgui.h>

namespace toolkit {

enum class Theme { Dark, Light };

// The five text styles of the program.
enum class TextStyle { Heading, Body, Button, Small, Monospace };
inline constexpr int text_style_count = 5;

// Font sizes in points (logical pixels before HiDPI scaling).
struct TextSizes {
    float heading = 18.0f;
    float body = 14.0f;
    float button = 14.0f;
    float small = 11.5f;
    float monospace = 13.0f;

    float of(TextStyle style) const;
    bool operator==(const TextSizes&) const = default;
};

struct Style {
    ImGuiStyle imgui;
    ImVec4 warning_text; // notices about outside changes
    ImVec4 error_text;   // not-allowed markers, armed remove buttons
    TextSizes text_sizes;
};

// ImGui's stock dark or light colours with our extra colours.
Style default_style(Theme theme);

} // namespace toolkit
