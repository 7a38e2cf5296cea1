/*
 * Picks a font size for each text style and builds the dark or light default style, starting from
 * ImGui's own palette and adding warning and error colours for each theme.
 */
#include "toolkit/style.hpp"

namespace toolkit {

float TextSizes::of(TextStyle style) const {
    switch (style) {
    case TextStyle::Heading: return heading;
    case TextStyle::Body: return body;
    case TextStyle::Button: return button;
    case TextStyle::Small: return small;
    case TextStyle::Monospace: return monospace;
    }
    // Reached only by a value outside the cases above; such a style gets the body size.
    return body;
}

Style default_style(Theme theme) {
    Style style;
    if (theme == Theme::Dark) {
        ImGui::StyleColorsDark(&style.imgui);
        style.warning_text = ImVec4(255 / 255.f, 143 / 255.f, 0.f, 1.f);
        style.error_text = ImVec4(255 / 255.f, 92 / 255.f, 92 / 255.f, 1.f);
    } else {
        ImGui::StyleColorsLight(&style.imgui);
        style.warning_text = ImVec4(255 / 255.f, 100 / 255.f, 0.f, 1.f);
        style.error_text = ImVec4(200 / 255.f, 24 / 255.f, 24 / 255.f, 1.f);
    }
    return style;
}

} // namespace toolkit
