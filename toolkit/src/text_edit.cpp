#include "toolkit/text_edit.hpp"

#include <imgui_internal.h>

namespace toolkit {

std::optional<Id> keyboard_focus() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g || g->ActiveId == 0 || g->ActiveId != g->InputTextState.ID) return std::nullopt;
    return g->ActiveId;
}

bool has_keyboard_focus(Id id) {
    auto focus = keyboard_focus();
    return focus && *focus == id;
}

bool wants_keyboard_input() {
    return keyboard_focus().has_value();
}

bool widget_in_use() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    return g && (g->ActiveId != 0 || g->OpenPopupStack.Size > 0);
}

void end_text_edit() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return;
    if (auto focus = keyboard_focus()) {
        ImGui::ClearActiveID();
        // Forget the field's own state so it cannot bring back its old text
        // or undo steps when it is activated again.
        g->InputTextState.ID = 0;
    }
}

void end_text_edit(Id id) {
    if (has_keyboard_focus(id)) end_text_edit();
}

} // namespace toolkit
