#pragma once
// Finding what the library drew, for the harness to point at. Call inside a
// harness frame, after the widget.

#include <toolkit/harness.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <string>

namespace framewick::testing {

// Marks the buttons of the last row of the window titled `title`, which are
// plain buttons labelled `labels` in order, under their labels.
inline void mark_button_row(const char* title, std::initializer_list<const char*> labels) {
    const ImGuiWindow* window = ImGui::FindWindowByName(title);
    if (!window) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float height = ImGui::GetFrameHeight();
    float x = window->DC.CursorStartPos.x;
    const float y = window->DC.CursorMaxPos.y - height;
    for (const char* label : labels) {
        const float width = ImGui::CalcTextSize(label).x + 2.0f * style.FramePadding.x;
        toolkit::mark(label, ImRect(x, y, x + width, y + height));
        x += width + style.ItemSpacing.x;
    }
}

// Whether a window titled `title` was drawn in the last frame.
inline bool window_shown(const char* title) {
    const ImGuiWindow* window = ImGui::FindWindowByName(title);
    return window && window->Active;
}

// Whether any tooltip was shown in the last frame.
inline bool tooltip_shown() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* window : g.Windows) {
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active) return true;
    }
    return false;
}

} // namespace framewick::testing
