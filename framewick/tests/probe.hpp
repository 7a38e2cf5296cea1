#pragma once
// What the library showed in the last frame the harness ran.

#include <toolkit/harness.hpp>

#include <imgui.h>
#include <imgui_internal.h>

namespace framewick::testing {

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
