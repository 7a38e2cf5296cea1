/*
 * Runs the edit of a node's name from request to reported change. focus_rename leaves a request in
 * memory; rename_field_ui honours it once the field is in view, then keeps the typed text in a
 * buffer from frame to frame. When the field loses the keyboard, the text is pushed as a Rename
 * unless Escape was pressed, and commit_rename ends the edit early when the selection goes to
 * another row. The name itself is not written here.
 */
#include "arbolet/rename.hpp"

#include "rename_field.hpp"

#include "arbolet/detail/row.hpp"
#include "arbolet/hierarchy.hpp"
#include "arbolet/ids.hpp"

#include "toolkit/color.hpp"
#include "toolkit/context.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/row_skipping.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <string>

namespace arbolet {

bool renaming(toolkit::Id tree, const NodePath& path) {
    return renaming(node_id(tree, path));
}

bool renaming(toolkit::Id node) {
    toolkit::Memory& memory = toolkit::memory();
    const toolkit::Id rename = rename_id(node);
    // The three tests cover different moments: at first there may be only the request, and the
    // buffer outlasts the focus until the field has handled its loss.
    return memory.contains<std::string>(rename_buffer_key(node)) ||
           memory.contains<RenameRequest>(rename_request_key(rename)) || toolkit::has_keyboard_focus(rename);
}

void focus_rename(toolkit::Id rename) {
    toolkit::memory().insert(rename_request_key(rename), RenameRequest{});
}

} // namespace arbolet

namespace arbolet::detail {

void request_rename(Pass& pass, const NodePath& path) {
    focus_rename(rename_id(pass.tree_id(), path));
    pass.rename_targets.push_back(path);
}

void commit_rename(Pass& pass, toolkit::Id focused, const NodePath& path, const NodePath& target) {
    toolkit::Memory& memory = toolkit::memory();
    // Taking the buffer out and ending the edit are both needed: either one left would keep
    // renaming() true.
    if (auto buffer = memory.remove<std::string>(rename_buffer_key(node_id(pass.tree_id(), path))))
        pass.changes.push_back(change::Rename{path, std::move(*buffer)});
    toolkit::end_text_edit(focused);
    if (Selection* selection = pass.selection()) selection->select(target);
}

void rename_field_ui(const Hierarchy& settings, Pass& pass, const NodePath& path, std::string_view name,
                     toolkit::Id node, PremultipliedColor color) {
    toolkit::Memory& memory = toolkit::memory();
    toolkit::FrameInput& input = toolkit::input();
    ImGuiContext& g = *GImGui;
    const toolkit::Id field = rename_id(node);
    const toolkit::Id buffer_key = rename_buffer_key(node);

    const std::string* buffer = memory.get<std::string>(buffer_key);
    // Text typed so far wins over the name, which is still the old one.
    std::string text = buffer ? *buffer : std::string(name);
    ImFont* font = name_font();
    if (font == nullptr) font = ImGui::GetFont();
    const float text_width = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.c_str()).x;
    // A text 100 wide gives 124; one 20 wide gives 44, raised to 60.
    const float width = std::clamp(text_width + 24.0f, 60.0f, 200.0f);

    // A field out of view cannot take the keyboard: bring it into view first
    // and honour the request when it is there.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetFrameHeight();
    const bool pending = memory.contains<RenameRequest>(rename_request_key(field));
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    if (pending && (pos.y + height <= clip.Min.y || pos.y >= clip.Max.y)) {
        toolkit::scroll_into_view(pos.y, pos.y + height);
        // Takes up the field's space without drawing it; the request stays in memory for a later
        // frame.
        ImGui::ItemSize(ImVec2(width, height), ImGui::GetStyle().FramePadding.y);
        return;
    }

    const bool requested = memory.remove<RenameRequest>(rename_request_key(field)).has_value();
    // Needed to tell cancel from commit below, where both show as lost focus.
    const bool escape = input.key_pressed(toolkit::Key::Escape);

    {
        const toolkit::FontScope font_scope(font);
        const toolkit::StyleColors text_color(ImGuiCol_Text, toolkit::to_imgui(color));
        // An empty label gives the field exactly the id on top of the stack.
        const toolkit::OverrideIdScope field_scope(field);
        // Put back afterwards so that no later item sees the activation.
        const ImGuiID activate_before = g.NavActivateInputId;
        if (requested) {
            // A fresh field state, activated in this very frame with its
            // text selected, as keyboard navigation would.
            if (g.InputTextState.ID == field) g.InputTextState.ID = 0;
            g.NavActivateInputId = field;
        }
        ImGui::SetNextItemWidth(width);
        ImGui::InputTextWithHint("", "unnamed", &text);
        if (requested) g.NavActivateInputId = activate_before;
    }
    const ImRect field_rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());

    if (settings.multi_select && ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        // Only clicks with a modifier are passed on to the selection; a plain one just works in
        // the field.
        const toolkit::Modifiers modifiers = input.modifiers();
        if (modifiers.command)
            pass.toggle_select(path);
        else if (modifiers.shift)
            pass.request_range_select(path);
    }

    // The frame that honours a request is let through, even if the field does not have the focus
    // yet.
    if (!requested && !toolkit::has_keyboard_focus(field)) {
        // rename_cancelled keeps clear_on_escape from using the same Escape on the selection.
        // Without Escape the text is reported even if it is unchanged.
        if (!escape)
            pass.changes.push_back(change::Rename{path, text});
        else
            pass.rename_cancelled = true;
        memory.remove<std::string>(buffer_key);
        return;
    }
    if (std::string* stored = memory.get<std::string>(buffer_key))
        *stored = std::move(text);
    else
        memory.insert(buffer_key, std::move(text));
    if (requested) toolkit::scroll_into_view(field_rect.Min.y, field_rect.Max.y);
}

} // namespace arbolet::detail
