#include "quillary/find_bar.hpp"

#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

namespace quillary {

std::string find_count_text(const FindState& state) {
    const std::size_t count = state.finder.count();
    const std::string more = state.finder.done() ? "" : "+";
    if (count == 0) return state.finder.done() ? "no matches" : "searching\u2026";
    if (!state.current) return std::to_string(count) + more;
    return std::to_string(*state.current + 1) + " of " + std::to_string(count) + more;
}

FindRequest find_bar_ui(FindState& state) {
    FindRequest request;
    toolkit::IdScope scope("find bar");
    const toolkit::FrameInput& input = toolkit::input();

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Find");
    ImGui::SameLine();
    if (state.focus) {
        ImGui::SetKeyboardFocusHere();
        state.focus = false;
    }
    ImGui::SetNextItemWidth(260.0f);
    const bool entered =
        ImGui::InputTextWithHint("##find", "name, key or value", &state.query, ImGuiInputTextFlags_EnterReturnsTrue);
    toolkit::mark("find.field");
    if (ImGui::IsItemEdited()) request.query_changed = true;
    // Escape lets go of the field in the very frame it is pressed.
    const bool field_active = ImGui::IsItemActive() || ImGui::IsItemDeactivated() || entered;
    if (entered) {
        request.step = input.modifiers().shift ? -1 : +1;
        // Enter ends a field's edit; the bar keeps the keyboard for the next.
        state.focus = true;
    }
    if (field_active && input.key_pressed(toolkit::Key::Escape)) request.close = true;

    ImGui::SameLine();
    ImGui::TextDisabled("%s", find_count_text(state).c_str());
    ImGui::SameLine();
    if (ImGui::ArrowButton("##previous", ImGuiDir_Up)) request.step = -1;
    toolkit::mark("find.previous");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Previous match (Shift+Enter, Shift+F3)");
    ImGui::SameLine();
    if (ImGui::ArrowButton("##next", ImGuiDir_Down)) request.step = +1;
    toolkit::mark("find.next");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Next match (Enter, F3)");
    ImGui::SameLine();
    if (ImGui::Checkbox("Match case", &state.match_case)) request.query_changed = true;
    toolkit::mark("find.case");
    ImGui::SameLine();
    ImGui::Checkbox("Only matching sections", &state.narrow);
    toolkit::mark("find.narrow");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Show only the sections that hold a match, and the sections around them");
    ImGui::SameLine();
    if (ImGui::SmallButton("\u00d7")) request.close = true;
    toolkit::mark("find.close");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Close (Escape)");

    for (const toolkit::Event& event : input.events()) {
        const auto* press = std::get_if<toolkit::KeyPress>(&event);
        if (press && press->key == toolkit::Key::F3) request.step = press->modifiers.shift ? -1 : +1;
    }
    ImGui::Separator();
    return request;
}

} // namespace quillary
