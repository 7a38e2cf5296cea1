#include "find_bar.hpp"
#include "reveal.hpp"

#include "arbolet/ids.hpp"
#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <chrono>
#include <span>

namespace quillary {

namespace {

// "3 of 17", "17" while no match is current, "3 of 17+" while counting,
// "no matches".
std::string find_count_text(const FindSession& session) {
    const std::size_t count = session.count();
    const std::string more = session.searching() ? "+" : "";
    if (count == 0) return session.searching() ? "searching\u2026" : "no matches";
    if (!session.current()) return std::to_string(count) + more;
    return std::to_string(*session.current() + 1) + " of " + std::to_string(count) + more;
}

// What the user asked of the bar, and whether its field has the keyboard.
struct BarAnswer {
    FindRequest request;
    bool typing = false;
};

BarAnswer find_bar_ui(const FindSession& session) {
    FindRequest request;
    toolkit::IdScope scope("find bar");
    toolkit::FrameInput& input = toolkit::input();
    // Taken before the field is drawn: which field held the keyboard when
    // this frame's keys came in.
    const std::optional<toolkit::Id> focus = toolkit::keyboard_focus();

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Find");
    ImGui::SameLine();
    if (session.wants_keyboard()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(260.0f);
    // The field edits a copy; while it has the keyboard it keeps its own text.
    std::string query = session.query();
    const bool entered =
        ImGui::InputTextWithHint("##find", "name, key or value", &query, ImGuiInputTextFlags_EnterReturnsTrue);
    toolkit::mark("find.field");
    if (ImGui::IsItemEdited()) request.query = std::move(query);
    // Escape lets go of the field in the very frame it is pressed.
    const bool field_active = ImGui::IsItemActive() || ImGui::IsItemDeactivated() || entered;
    if (entered) {
        request.step = input.modifiers().shift ? -1 : +1;
        // Enter ends a field's edit; the bar keeps the keyboard for the next.
        request.keep_keyboard = true;
    }
    // Escape closes the bar from its field, and from anywhere else but
    // another field, which takes it for itself first; nothing beneath the
    // bar sees that Escape.
    if ((field_active || !focus) && input.consume_keys([](const toolkit::KeyPress& press) {
            return press.key == toolkit::Key::Escape;
        }) > 0)
        request.close = true;
    const bool typing = ImGui::IsItemActive();

    ImGui::SameLine();
    // The count takes the same room whatever it says, so the controls after
    // it stay where the pointer found them.
    const float count_x = ImGui::GetCursorPosX();
    const float count_width =
        std::max(ImGui::CalcTextSize("9999 of 9999+").x, ImGui::CalcTextSize("searching\u2026").x);
    ImGui::TextDisabled("%s", find_count_text(session).c_str());
    toolkit::mark("find.count");
    ImGui::SameLine(count_x + count_width + ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::ArrowButton("##previous", ImGuiDir_Up)) request.step = -1;
    toolkit::mark("find.previous");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Previous match (Shift+Enter, Shift+F3)");
    ImGui::SameLine();
    if (ImGui::ArrowButton("##next", ImGuiDir_Down)) request.step = +1;
    toolkit::mark("find.next");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Next match (Enter, F3)");
    ImGui::SameLine();
    bool match_case = session.match_case();
    if (ImGui::Checkbox("Match case", &match_case)) request.match_case = match_case;
    toolkit::mark("find.case");
    ImGui::SameLine();
    bool narrow = session.narrows();
    if (ImGui::Checkbox("Only matching sections", &narrow)) request.narrow = narrow;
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
    return {std::move(request), typing};
}

} // namespace

std::optional<FindView> find_ui(FindSession& session, const Document& document, toolkit::Id tree,
                                arbolet::Selection& selection) {
    if (!session.is_open()) return std::nullopt;
    const BarAnswer bar = find_bar_ui(session);
    // A slice per frame keeps the frame short; the rest follows in the next.
    const FindStep step = session.step(bar.request, document, Finder::Clock::now() + std::chrono::milliseconds(4));
    // The keyboard goes back to the document, or leaves a field whose section
    // moved away under it.
    if (bar.request.close || (step.narrowed_moved && !bar.typing)) toolkit::end_text_edit();
    if (bar.request.close) return std::nullopt;
    if (session.searching()) toolkit::request_repaint();

    FindView view;
    view.hits = &session.hits();
    view.current = session.current_hit();
    if (step.reveal && view.current) {
        const FindHit& hit = *view.current;
        reveal(tree, hit.section, hit.part != FindHit::Part::Name, selection);
        view.scroll_to_current = true;
    }
    return view;
}

} // namespace quillary
