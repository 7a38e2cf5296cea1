/*
 * Draws the remove button of a row and runs its arm-then-confirm steps. A click stores an Armed
 * record with the button's id, the time and the pass number in the toolkit's memory; a click on
 * the same button before the timeout drops the record and returns what to remove, leaving the
 * removal to the caller. disarm_on_unrelated_click has to come after the buttons of a pass, or it
 * would drop the record before the confirming click is seen.
 */
#include "removal.hpp"

#include "arbolet/hierarchy.hpp"
#include "arbolet/ids.hpp"

#include "toolkit/context.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"

#include "tintkit/color.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <variant>

namespace arbolet::detail {
namespace {

constexpr const char* label = "\xC3\x97"; // ×

tintkit::Color opaque(const ImVec4& color) {
    // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    const auto byte = [](float c) { return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {byte(color.x), byte(color.y), byte(color.z), 255};
}

// An armed button is filled with the error colour, whatever the pointer
// does, and its × written in the dark or light ink that reads best on it.
ImVec4 ink_on(const ImVec4& fill) {
    constexpr tintkit::Color dark{18, 18, 18, 255};
    constexpr tintkit::Color light{250, 250, 250, 255};
    const tintkit::Color back = opaque(fill);
    const tintkit::Color ink = tintkit::contrast(back, dark) >= tintkit::contrast(back, light) ? dark : light;
    return ImVec4(ink.r / 255.0f, ink.g / 255.0f, ink.b / 255.0f, 1.0f);
}

} // namespace

// Has to use the same font and padding as removal_button, or the room kept for the button would
// not fit it.
float removal_button_width() {
    toolkit::FontScope font(toolkit::TextStyle::Button);
    return ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

Removal removal_button(const Hierarchy& settings, toolkit::Id node, bool row_hovered) {
    const toolkit::Id id = remove_button_id(node);
    toolkit::Memory& memory = toolkit::memory();
    const toolkit::FrameInput& input = toolkit::input();
    const double now = input.time();
    const Armed* record = memory.get<Armed>(armed_key());
    // One record is shared by all buttons, so the id decides whether it is this one's.
    const bool armed = record && record->id == id && now - record->time < settings.confirm_timeout;

    // At the right end of the row, in the small button form; the name
    // before it is cut short to leave it room.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiStyle& style = ImGui::GetStyle();
    toolkit::FontScope font(toolkit::TextStyle::Button);
    const ImVec2 text = ImGui::CalcTextSize(label);
    const ImVec2 size(text.x + style.FramePadding.x * 2.0f, text.y);
    const float right = ImGui::GetContentRegionMaxAbs().x;
    ImVec2 pos = window->DC.CursorPos;
    pos.x = right - size.x;
    // ItemSize measures from the cursor, so it is moved to the button's left edge first.
    window->DC.CursorPos.x = pos.x;
    pos.y += window->DC.CurrLineTextBaseOffset;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // The space is taken before add_item can turn the button down, so the row's layout is the same
    // either way.
    ImGui::ItemSize(size, 0.0f);
    toolkit::mark("hierarchy.remove", node, bb);
    if (!toolkit::add_item(bb, id)) return Removal::Nothing;

    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    const ImVec4 error = toolkit::style().error_text;
    if (armed) {
        ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(error), true, style.FrameRounding);
    } else if (hovered || held) {
        const ImGuiCol frame = held && hovered ? ImGuiCol_ButtonActive : ImGuiCol_ButtonHovered;
        ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(frame), true, style.FrameRounding);
    }
    ImVec4 color = armed ? ink_on(error) : ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
    if (!armed && !row_hovered) color.w = 0.0f;
    {
        const toolkit::StyleColors text_color(ImGuiCol_Text, color);
        ImGui::RenderText(ImVec2(bb.Min.x + style.FramePadding.x, bb.Min.y), label);
    }
    if (hovered) {
        ImGui::SetTooltip("%s", armed ? "Click again to delete this and everything in it, or hold Ctrl to keep the contents"
                                      : "Remove \xE2\x80\x94 click once more to confirm");
    }

    std::optional<toolkit::Modifiers> click;
    // Modifiers are read from the release event, so Ctrl counts as it was at the click, not at the
    // end of the frame. A press without such an event neither arms nor removes.
    if (pressed) {
        for (const toolkit::Event& event : input.events()) {
            const auto* button = std::get_if<toolkit::PointerButtonEvent>(&event);
            if (button && !button->pressed && button->click && button->button == toolkit::PointerButton::Primary)
                click = button->modifiers;
        }
    }
    if (!armed) {
        // The pass number lets disarm_on_unrelated_click spare the record that this very click
        // made.
        if (click) memory.insert(armed_key(), Armed{id, now, input.pass_nr()});
        return Removal::Nothing;
    }
    if (click) {
        // Dropped before returning, so a further click starts again by arming.
        memory.remove<Armed>(armed_key());
        return click->command ? Removal::KeepContents : Removal::Remove;
    }
    // Shown unarmed again once the time is up, input or not.
    toolkit::request_repaint_after(settings.confirm_timeout - (now - record->time));
    return Removal::Nothing;
}

void disarm_on_unrelated_click() {
    // Without a click the record stays, even past its timeout; the time test in removal_button
    // makes it void.
    if (!toolkit::input().any_click()) return;
    toolkit::Memory& memory = toolkit::memory();
    const Armed* record = memory.get<Armed>(armed_key());
    if (record && record->pass_nr != toolkit::input().pass_nr()) memory.remove<Armed>(armed_key());
}

} // namespace arbolet::detail
