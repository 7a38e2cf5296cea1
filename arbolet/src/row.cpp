#include "arbolet/detail/row.hpp"

#include "removal.hpp"
#include "rename_field.hpp"

#include "arbolet/hierarchy.hpp"
#include "arbolet/ids.hpp"
#include "arbolet/rename.hpp"

#include "toolkit/color.hpp"
#include "toolkit/context.hpp"
#include "toolkit/cursor.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/item.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <variant>

namespace arbolet::detail {
namespace {

constexpr const char* payload_type = "arbolet::node";

// The payload's layout: the tree id, the path's length, its indices.
struct PayloadHeader {
    std::uint64_t tree;
    std::uint64_t length;
};

bool pointer_in(const ImRect& rect, bool pointer_over_region) {
    const std::optional<ImVec2> pointer = toolkit::input().pointer();
    return pointer_over_region && pointer && rect.Contains(*pointer);
}

PremultipliedColor error_color() {
    return toolkit::premultiplied_from_imgui(toolkit::style().error_text);
}

// Runs `part` in the header row, and keeps the row going after it when it
// drew anything.
template <class Part>
void row_part(Part&& part) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 before = window->DC.CursorPos;
    part();
    if (window->DC.CursorPos.x != before.x || window->DC.CursorPos.y != before.y) ImGui::SameLine();
}

// Starts dragging the row's node when the last item is dragged.
void drag_source(Pass& pass, const HeaderRow& row) {
    const bool dragging_before = pass.dragged.has_value();
    if (!ImGui::BeginDragDropSource()) return;
    set_drag_payload(pass.tree_id(), row.path);
    const std::string_view label = row.name.empty() ? std::string_view("unnamed") : row.name;
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::EndDragDropSource();
    if (!dragging_before) {
        pass.dragged = row.path;
        pass.drag_select(row.path);
    }
    toolkit::set_cursor(toolkit::Cursor::Grabbing);
}

// How far above its strip a gap takes the pointer to insert: half a row.
float insert_reach() {
    return std::max(2.0f, ImGui::GetFrameHeight() * 0.5f);
}

// Whether a gap came right after the row or gap `id` in the last frame.
struct GapBelow {
    bool follows = false;
};

toolkit::Id gap_below_key(toolkit::Id id) {
    return toolkit::derive_id(id, "arbolet::gap below");
}

bool gap_below(toolkit::Id id) {
    const GapBelow* below = toolkit::memory().get<GapBelow>(gap_below_key(id));
    return below && below->follows;
}

// The area behind the row's parts that takes clicks and drags on the rest of
// the row, from `left` (just after the toggle) to the row's right edge. It is
// submitted after the parts, which therefore win the pointer where they are.
// Where an insertion gap follows the row, the area leaves it the lower part.
void row_click_area(const Hierarchy& settings, Pass& pass, const HeaderRow& row, const ImRect& last, float left) {
    const bool read_only = settings.editing == Editing::ReadOnly;
    ImRect area(left, last.Min.y + 2.0f, last.Max.x, last.Max.y - 2.0f);
    if (settings.insert_gaps && gap_below(row.node))
        area.Max.y = std::min(area.Max.y, area.Max.y + ImGui::GetStyle().ItemSpacing.y - insert_reach());
    if (area.GetWidth() <= 0.0f || area.GetHeight() <= 0.0f) return;
    const toolkit::Id id = toolkit::add_item(area, toolkit::derive_id(row.node, "row-drag"));
    if (!id) return;
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(area, id, &hovered, &held);
    if (!read_only) drag_source(pass, row);
    if (pressed) {
        if (const auto modifiers = primary_click()) select_on_click(settings, pass, row.path, *modifiers);
    }
}

// The node's name, cut short with "…" before `max_x`; clicks select, a
// double click (or a click on the only selected node) starts renaming.
void name_ui(const Hierarchy& settings, Pass& pass, const HeaderRow& row, float max_x) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    toolkit::FontScope font(name_font());
    const bool unnamed = row.name.empty();
    const std::string_view text = unnamed ? std::string_view("unnamed") : row.name;
    const ImVec2 full = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    const ImVec2 pos = window->DC.CursorPos;
    const float ellipsis = ImGui::CalcTextSize("\u2026").x;
    const bool cut = pos.x + full.x > max_x;
    const ImVec2 size(cut ? std::max(max_x - pos.x, ellipsis) : full.x, full.y);
    const ImVec2 text_pos(pos.x, pos.y + window->DC.CurrLineTextBaseOffset);
    // The whole height of the row takes the pointer, not just the glyphs.
    const ImRect hit(pos, ImVec2(pos.x + size.x, pos.y + std::max(ImGui::GetFrameHeight(),
                                                                   size.y + window->DC.CurrLineTextBaseOffset)));
    ImGui::ItemSize(size, 0.0f);
    toolkit::mark("hierarchy.name", row.node, hit);
    const toolkit::Id id = toolkit::add_item(hit, toolkit::derive_id(row.node, "name"));
    if (!id) return;
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(hit, id, &hovered, &held);
    const ImU32 color = toolkit::to_imgui(unnamed ? row.color * 0.5f : row.color);
    if (cut) {
        const float end = text_pos.x + size.x;
        {
            const toolkit::StyleColors ink(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(color));
            ImGui::RenderTextEllipsis(window->DrawList, text_pos, ImVec2(end, text_pos.y + size.y), end, end,
                                      text.data(), text.data() + text.size(), &full);
        }
        // The whole name under the pointer, wrapped.
        if (hovered) {
            ImGui::BeginTooltip();
            {
                const toolkit::TextWrapPos wrap(ImGui::GetFontSize() * 35.0f);
                ImGui::TextUnformatted(text.data(), text.data() + text.size());
            }
            ImGui::EndTooltip();
        }
    } else {
        window->DrawList->AddText(text_pos, color, text.data(), text.data() + text.size());
    }
    if (settings.editing != Editing::ReadOnly) drag_source(pass, row);

    // The rename field would stop at a NUL and write the name back cut off.
    const bool renamable = settings.renamable && row.name.find('\0') == std::string_view::npos;
    if (hovered && settings.renamable && !renamable)
        ImGui::SetTooltip("This name holds NUL characters, which a field cannot edit; it is kept as it is.");
    Selection* selection = pass.selection();
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        if (renamable)
            request_rename(pass, row.path);
        else if (selection)
            selection->activated = true;
    }
    if (!pressed) return;
    const auto modifiers = primary_click();
    if (!modifiers) return;
    const bool only_selected =
        selection && selection->primary() == row.path && selection->others().empty();
    select_on_click(settings, pass, row.path, *modifiers);
    if (renamable && only_selected && !modifiers->any())
        request_rename(pass, row.path);
}

} // namespace

ImFont* name_font() {
    return toolkit::font(toolkit::TextStyle::Body);
}

PremultipliedColor depth_color(const Hierarchy& settings, std::size_t depth) {
    if (settings.depth_colors.empty()) return toolkit::premultiplied_from_imgui(ImGui::GetStyleColorVec4(ImGuiCol_Text));
    return tintkit::premultiply(settings.depth_colors[depth % settings.depth_colors.size()]);
}

std::optional<toolkit::Modifiers> primary_click() {
    for (const toolkit::Event& event : toolkit::input().events()) {
        const auto* button = std::get_if<toolkit::PointerButtonEvent>(&event);
        if (button && !button->pressed && button->click && button->button == toolkit::PointerButton::Primary)
            return button->modifiers;
    }
    return std::nullopt;
}

void select_on_click(const Hierarchy& settings, Pass& pass, const NodePath& path,
                     toolkit::Modifiers modifiers) {
    if (settings.multi_select && modifiers.command)
        pass.toggle_select(path);
    else if (settings.multi_select && modifiers.shift)
        pass.request_range_select(path);
    else
        pass.select(path);
}

void set_drag_payload(toolkit::Id tree, const NodePath& path) {
    std::vector<std::uint64_t> data(2 + path.size());
    data[0] = tree;
    data[1] = path.size();
    for (std::size_t i = 0; i < path.size(); ++i) data[2 + i] = path[i];
    ImGui::SetDragDropPayload(payload_type, data.data(), data.size() * sizeof(std::uint64_t));
}

std::optional<NodePath> drag_payload(toolkit::Id tree) {
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(payload_type) || payload->Data == nullptr) return std::nullopt;
    const auto size = static_cast<std::size_t>(payload->DataSize);
    if (size < sizeof(PayloadHeader) || size % sizeof(std::uint64_t) != 0) return std::nullopt;
    PayloadHeader header;
    std::memcpy(&header, payload->Data, sizeof header);
    if (header.tree != tree || header.length != size / sizeof(std::uint64_t) - 2) return std::nullopt;
    NodePath path(header.length);
    for (std::size_t i = 0; i < path.size(); ++i) {
        std::uint64_t index;
        std::memcpy(&index, static_cast<const char*>(payload->Data) + sizeof header + i * sizeof index,
                    sizeof index);
        path[i] = static_cast<std::size_t>(index);
    }
    return path;
}

void marker_line(ImDrawList* draw_list, const toolkit::Rect& gap, PremultipliedColor color, float offset) {
    const float centre = gap.center().y;
    draw_list->AddLine(ImVec2(gap.min.x + offset, centre), ImVec2(gap.max.x - 2.0f, centre), toolkit::to_imgui(color),
                       2.0f);
}

void header_row_ui(const Hierarchy& settings, Pass& pass, const HeaderRow& row) {
    // Last frame's row, where it begins in this frame: a view scrolling under
    // a drag, or a row above grown or shrunk, moves it.
    const toolkit::Rect* stored = toolkit::memory().get<toolkit::Rect>(row_key(row.node));
    std::optional<ImRect> last;
    if (stored) {
        const float shift = ImGui::GetCurrentWindow()->DC.CursorPos.y - 2.0f - stored->min.y;
        last = ImRect(stored->min.x, stored->min.y + shift, stored->max.x, stored->max.y + shift);
    }
    const bool row_hovered = last && pointer_in(*last, row.pointer_over_region);
    const bool read_only = settings.editing == Editing::ReadOnly;

    const float left = ImGui::GetCurrentWindow()->DC.CursorPos.x;
    // A name too long for the row leaves room for the row's ×.
    const float name_end = ImGui::GetContentRegionMaxAbs().x -
                           (read_only ? 0.0f : removal_button_width() + ImGui::GetStyle().ItemSpacing.x);

    row_part([&] {
        const toolkit::OverrideIdScope scope(toolkit::derive_id(row.node, "prefix"));
        row.prefix();
    });
    row_part([&] {
        // A rename field would stop at a NUL and write the name back cut off;
        // F2 and hosts can ask for any node, so the guard is here.
        const bool editable = row.name.find('\0') == std::string_view::npos;
        if (renaming(row.node) && editable) {
            rename_field_ui(settings, pass, row.path, row.name, row.node, row.color);
        } else {
            if (!editable) toolkit::memory().remove<RenameRequest>(rename_request_key(rename_id(row.node)));
            name_ui(settings, pass, row, name_end);
        }
    });
    if (last && !read_only) swap_target_ui(settings, pass, row, *last);
    row_part([&] {
        const toolkit::OverrideIdScope scope(toolkit::derive_id(row.node, "extra"));
        row.extra();
    });
    if (!read_only) {
        switch (removal_button(settings, row.node, row_hovered)) {
        case Removal::Remove: pass.changes.push_back(change::Remove{row.path}); break;
        case Removal::KeepContents: pass.changes.push_back(change::Dissolve{row.path}); break;
        case Removal::Nothing: break;
        }
    }
    const bool dragging_other = pass.dragged && *pass.dragged != row.path;
    if ((!read_only || pass.selection()) && !dragging_other && last) row_click_area(settings, pass, row, *last, left);
}

void swap_target_ui(const Hierarchy& settings, Pass& pass, const HeaderRow& row, const toolkit::Rect& row_rect) {
    if (!pass.dragged || *pass.dragged == row.path) return;
    const NodePath& dragged = *pass.dragged;
    const ImRect header(row_rect.min.x, row_rect.min.y + 2.0f, row_rect.max.x, row_rect.max.y - 2.0f);
    // The lower 6 points mean "into"; the gap above may reach into the top.
    const float into_top = header.Max.y - 6.0f;
    const ImRect into_zone(header.Min.x, into_top, header.Max.x, header.Max.y);
    const ImRect swap_zone(header.Min.x, std::min(std::max(header.Min.y, pass.gap_bottom), into_top), header.Max.x,
                           into_top);
    pass.into_bottom = header.Max.y;
    const bool into = pointer_in(into_zone, row.pointer_over_region);
    bool allowed = false;
    float top = header.Min.y;
    if (into) {
        allowed = can_move_into(dragged, row.path);
        top = into_top;
    } else if (settings.editing == Editing::NoSwap) {
        return;
    } else {
        allowed = can_swap(dragged, row.path);
    }
    const ImRect target = into ? into_zone : swap_zone;
    const ImRect marker(header.Min.x - 3.0f, top - 3.0f, header.Max.x + 3.0f, header.Max.y + 3.0f);
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    if (!pointer_in(target, row.pointer_over_region)) {
        if (allowed && ImGui::IsRectVisible(marker.Min, marker.Max)) draw_list->AddRect(marker.Min, marker.Max, toolkit::to_imgui(row.color * 0.5f), 3.0f, 0, 1.0f);
        return;
    }
    const PremultipliedColor color = allowed ? row.color : error_color();
    draw_list->AddRectFilled(marker.Min, marker.Max, toolkit::to_imgui(color * 0.2f), 3.0f);
    draw_list->AddRect(marker.Min, marker.Max, toolkit::to_imgui(color), 3.0f, 0, 1.5f);
    if (!allowed) {
        toolkit::set_cursor(toolkit::Cursor::NotAllowed);
        return;
    }
    if (ImGui::BeginDragDropTargetCustom(target, toolkit::item_id(toolkit::derive_id(row.node, "drop")))) {
        const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(
            payload_type, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
        if (payload && payload->Delivery) {
            if (into) {
                pass.select_landing(moved_path(dragged, row.path, row.child_count));
                pass.changes.push_back(change::Move{dragged, row.path, row.child_count});
            } else {
                pass.select_landing(row.path);
                pass.changes.push_back(change::Swap{dragged, row.path});
            }
        }
        ImGui::EndDragDropTarget();
    }
}

float lay_out_next(Pass& pass, float top, bool gap) {
    float run_top = top;
    if (pass.laid_out) {
        const bool follows = gap && pass.laid_out->end == top;
        toolkit::memory().get_or_insert<GapBelow>(gap_below_key(pass.laid_out->id)).follows = follows;
        if (follows && pass.laid_out->gap) run_top = pass.laid_out->run_top;
        pass.laid_out.reset();
    }
    return run_top;
}

void gap_ui(const Hierarchy& settings, Pass& pass, const NodePath& parent, toolkit::Id owner,
            std::size_t index, bool pointer_over_region) {
    if (settings.editing == Editing::ReadOnly) return;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    const float run_top = lay_out_next(pass, pos.y, true);
    const ImRect gap(pos, ImVec2(pos.x + std::max(ImGui::GetContentRegionAvail().x, 1.0f), pos.y + 2.0f));
    ImGui::ItemSize(gap.GetSize());
    const toolkit::Id gap_item = gap_id(owner, index);
    pass.laid_out = Pass::LaidOut{gap_item, window->DC.CursorPos.y, true, run_top};
    toolkit::mark("hierarchy.gap", gap_item, gap);

    const bool dragging = pass.dragged.has_value();
    if (!dragging && !settings.insert_gaps) return;
    // To insert, the gap reaches up half a row, over whatever above it takes
    // no pointer: everything drawn before the gap wins where it is, and the
    // blank area of a row right above gives way (row_click_area). Below, the
    // row that follows keeps all of its height. Gaps right after one another
    // (an open node's empty child list, then its parent's next gap) keep the
    // upper ones thin, and the last reaches up over them as well: the space
    // between two rows inserts beside them, not into the upper one.
    const float reach = dragging ? 5.0f : 2.0f;
    const bool reaches_up = !dragging && !gap_below(gap_item);
    const float reach_up = reaches_up ? std::max(reach, insert_reach() + pos.y - run_top) : reach;
    ImRect area(gap.Min.x, gap.Min.y - reach_up, gap.Max.x, gap.Max.y + reach);
    if (dragging) {
        area.Min.y = std::min(std::max(area.Min.y, pass.into_bottom), gap.Min.y);
        pass.gap_bottom = area.Max.y;
    }
    const PremultipliedColor gap_color = depth_color(settings, parent.size());
    ImDrawList* draw_list = window->DrawList;
    const float centre = gap.GetCenter().y;

    if (!dragging) {
        const toolkit::Id id = toolkit::add_item(area, gap_item);
        if (!id) return;
        bool hovered = false;
        bool held = false;
        const bool pressed = ImGui::ButtonBehavior(area, id, &hovered, &held);
        if (hovered) {
            ImFont* font = name_font();
            if (font == nullptr) font = ImGui::GetFont();
            const float size = font->FontSize;
            draw_list->AddText(font, size, ImVec2(gap.Min.x + 4.0f, centre - size * 0.5f), toolkit::to_imgui(gap_color), "+");
            marker_line(draw_list, gap, gap_color * 0.5f, 14.0f);
            toolkit::set_cursor(toolkit::Cursor::Hand);
            ImGui::SetTooltip("Insert here");
        }
        if (pressed && primary_click()) {
            NodePath inserted = parent;
            inserted.push_back(index);
            pass.select_landing(inserted);
            pass.changes.push_back(change::Insert{parent, index});
        }
        return;
    }

    const NodePath& dragged = *pass.dragged;
    const bool allowed = can_move_into(dragged, parent);
    const bool over = pointer_in(area, pointer_over_region);
    if (!over) {
        if (allowed && ImGui::IsRectVisible(area.Min, area.Max)) {
            marker_line(draw_list, gap, gap_color * 0.25f, 6.0f);
            draw_list->AddCircleFilled(ImVec2(gap.Min.x + 6.0f, centre), 3.0f, toolkit::to_imgui(gap_color * 0.25f));
        }
        return;
    }
    const PremultipliedColor color = allowed ? gap_color : error_color();
    marker_line(draw_list, gap, color, 6.0f);
    draw_list->AddCircleFilled(ImVec2(gap.Min.x + 6.0f, centre), 3.0f, toolkit::to_imgui(color));
    if (!allowed) {
        toolkit::set_cursor(toolkit::Cursor::NotAllowed);
        return;
    }
    if (ImGui::BeginDragDropTargetCustom(area, toolkit::item_id(gap_item))) {
        const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(
            payload_type, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
        if (payload && payload->Delivery) {
            pass.select_landing(moved_path(dragged, parent, index));
            pass.changes.push_back(change::Move{dragged, parent, index});
        }
        ImGui::EndDragDropTarget();
    }
}

} // namespace arbolet::detail
