#include "arbolet/detail/tree_drawing.hpp"

#include "arbolet/hierarchy.hpp"

#include "drag_scroll.hpp"
#include "navigation.hpp"
#include "removal.hpp"

#include "toolkit/color.hpp"
#include "toolkit/cursor.hpp"
#include "toolkit/item.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/memory.hpp"

#include <imgui_internal.h>

#include <cmath>

namespace arbolet::detail {
namespace {

// What a tree remembers between frames beside its per-node entries: the node
// that holds a widget in use, and nodes asked to start renaming. Both must
// be drawn in the next frame wherever they are, or ImGui would drop the
// widget and the request would wait until the node scrolls into view.
struct TreeMemory {
    toolkit::HeldRow<NodePath> held;
    std::vector<NodePath> rename_targets;
    // Frames spent scrolling a selected row into view.
    int reveal_tries = 0;
    // Rows drawn lately and their height in all, for guessing the others.
    float drawn_height = 0.0f;
    float drawn_rows = 0.0f;
    // Scroll owed to a drag held near an edge, less than a pixel.
    float scroll_carry = 0.0f;
};

// The average follows the rows drawn lately: older ones weigh less and less.
constexpr float drawn_rows_kept = 256.0f;

// Rows drawn for the first time around a revealed row may turn out taller
// than guessed and push it out of view again; this many tries suffice.
constexpr int max_reveal_tries = 8;

toolkit::Id tree_memory_key(toolkit::Id tree) {
    return toolkit::derive_id(tree, "arbolet::tree-memory");
}

toolkit::Id layout_key(toolkit::Id list_owner) {
    return toolkit::derive_id(list_owner, "arbolet::layout");
}

template <class T>
void store(toolkit::Memory& memory, toolkit::Id key, const T& value) {
    if (T* slot = memory.get<T>(key))
        *slot = value;
    else
        memory.insert(key, value);
}

} // namespace

TreeDrawing::TreeDrawing(const Hierarchy& settings)
    : settings_(settings),
      window_(ImGui::GetCurrentWindow()),
      skipped_(window_->SkipItems),
      pass_(settings.id.value_or(toolkit::current_id()), settings.selection) {
    if (skipped_) return;
    toolkit::Context& context = toolkit::context();
    open_states_ = &open_states(context);

    toolkit::StyleVars& vars = style_vars_.emplace(ImGuiStyleVar_IndentSpacing, settings_.indent);
    if (settings_.row_spacing)
        vars.push(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, *settings_.row_spacing));

    // Row backgrounds go to a layer below everything else the tree draws.
    draw_list_ = window_->DrawList;
    splitter_.Split(draw_list_, 2);
    splitter_.SetCurrentChannel(draw_list_, 1);
    drawing_open_ = true;

    clip_ = window_->ClipRect;
    view_ = toolkit::RowView::current();
    top_ = window_->DC.CursorPos.y;
    {
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        const float gap = settings_.editing == Editing::ReadOnly ? 0.0f : 2.0f + spacing;
        row_estimate_ = gap + ImGui::GetFrameHeight() + spacing;
        list_end_estimate_ = gap + 4.0f;
    }
    pointer_over_region_ = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

    if (settings_.editing != Editing::ReadOnly) pass_.dragged = drag_payload(pass_.tree_id());
    if (pass_.dragged) toolkit::set_cursor(toolkit::Cursor::Grabbing);

    toolkit::Memory& memory = context.memory();
    if (TreeMemory* remembered = memory.get<TreeMemory>(tree_memory_key(pass_.tree_id()))) {
        if (std::optional<NodePath> held = remembered->held.take()) kept_.push_back(std::move(*held));
        // Requests that were honoured (or dropped) need no keeping any more.
        std::erase_if(remembered->rename_targets, [&](const NodePath& path) {
            return !memory.contains<RenameRequest>(rename_request_key(rename_id(pass_.tree_id(), path)));
        });
        kept_.insert(kept_.end(), remembered->rename_targets.begin(), remembered->rename_targets.end());
        reveal_tries_ = remembered->reveal_tries;
        drawn_height_ = remembered->drawn_height;
        drawn_rows_ = remembered->drawn_rows;
    }
}

TreeDrawing::~TreeDrawing() {
    close_drawing();
}

void TreeDrawing::close_drawing() {
    if (drawing_open_) {
        splitter_.Merge(draw_list_);
        drawing_open_ = false;
    }
    style_vars_.reset();
}

bool TreeDrawing::has_toggle(std::size_t child_count) const {
    return settings_.always_collapsible || child_count > 0;
}

bool TreeDrawing::is_open(toolkit::Id node, bool has_toggle) const {
    if (!has_toggle) return true;
    return open_states_->GetInt(node, settings_.default_open ? 1 : 0) != 0;
}

void TreeDrawing::note_drawn_row(float height) {
    if (drawn_rows_ >= drawn_rows_kept) {
        drawn_height_ *= 0.5f;
        drawn_rows_ *= 0.5f;
    }
    drawn_height_ += height;
    drawn_rows_ += 1.0f;
}

void TreeDrawing::keep(NodePath path) {
    kept_.push_back(std::move(path));
}

ListLayout& TreeDrawing::list_layout(toolkit::Id owner, std::size_t count) {
    ListLayout& layout = toolkit::memory().get_or_insert<ListLayout>(layout_key(owner));
    layout.heights.resize(count);
    layout.heads.resize(count, 0.0f);
    return layout;
}

float TreeDrawing::cursor_y() const {
    return window_->DC.CursorPos.y;
}

void TreeDrawing::gap(const NodePath& parent, toolkit::Id owner, std::size_t index) {
    gap_ui(settings_, pass_, parent, owner, index, pointer_over_region_);
}

bool TreeDrawing::toggle_ui(toolkit::Id id, bool open) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 pos = window_->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + settings_.indent, pos.y + ImGui::GetFrameHeight()));
    ImGui::ItemSize(bb.GetSize(), style.FramePadding.y);
    toolkit::mark("hierarchy.toggle", id, bb);
    id = toolkit::add_item(bb, id);
    if (!id) return false;
    bool hovered = false;
    bool held = false;
    const bool pressed =
        ImGui::ButtonBehavior(bb, id, &hovered, &held,
                             ImGuiButtonFlags_PressedOnClickRelease | ImGuiButtonFlags_PressedOnDragDropHold);
    if (hovered || held) {
        window_->DrawList->AddRectFilled(bb.Min, bb.Max,
                                         ImGui::GetColorU32(held ? ImGuiCol_ButtonActive : ImGuiCol_ButtonHovered),
                                         style.FrameRounding);
    }
    const float size = ImGui::GetFontSize();
    ImGui::RenderArrow(window_->DrawList,
                       ImVec2(bb.Min.x + std::max(0.0f, (bb.GetWidth() - size) * 0.5f),
                              bb.Min.y + style.FramePadding.y),
                       ImGui::GetColorU32(ImGuiCol_Text), open ? ImGuiDir_Down : ImGuiDir_Right, 1.0f);
    // Holding a dragged node over a closed node's toggle opens it, never
    // closes an open one.
    if (pressed && GImGui->DragDropHoldJustPressedId == id) return !open;
    return pressed;
}

void TreeDrawing::draw_background(const toolkit::Rect& rect, bool selected, bool hovered, PremultipliedColor color) {
    // Rows laid out beyond the clip rectangle (deep indentation) paint nothing.
    if (rect.min.x >= rect.max.x || !rect.overlaps(clip_)) return;
    splitter_.SetCurrentChannel(draw_list_, 0);
    if (selected) {
        const PremultipliedColor selection = toolkit::premultiplied_from_imgui(ImGui::GetStyleColorVec4(ImGuiCol_TextSelectedBg));
        draw_list_->AddRectFilled(rect.min, rect.max, toolkit::to_imgui(selection * 0.55f), 3.0f);
    } else if (hovered) {
        draw_list_->AddRectFilled(rect.min, rect.max, toolkit::to_imgui(color * 0.12f), 3.0f);
    }
    draw_list_->AddRectFilled(rect.min, ImVec2(rect.min.x + 3.0f, rect.max.y), toolkit::to_imgui(color * 0.8f), 0.0f);
    splitter_.SetCurrentChannel(draw_list_, 1);
}

NodeToken TreeDrawing::node_ui(const NodePath& path, toolkit::Id id, const NodeView& node, Callback prefix,
                                  Callback extra, Callback body) {
    const PremultipliedColor color = depth_color(settings_, path.size() - 1);
    Selection* selection = pass_.selection();
    const bool selected = selection && selection->is_selected(path);
    const bool toggle = has_toggle(node.child_count);
    bool open = is_open(id, toggle);
    const std::size_t row =
        pass_.add_row(Row{path.size() - 1, path.back(), node.child_count, open, node.accepts_children});
    const toolkit::RowWatch watch;

    // The header row: toggle (or as much space), then the row's parts.
    const float list_left = window_->DC.CursorPos.x;
    lay_out_next(pass_, window_->DC.CursorPos.y, false);
    ImGui::BeginGroup();
    if (toggle) {
        if (toggle_ui(id, open)) {
            open = !open;
            open_states_->SetInt(id, open ? 1 : 0);
            pass_.set_row_open(row, open);
        }
    } else {
        const float width = std::round(settings_.indent * 32.0f) / 32.0f;
        ImGui::ItemSize(ImVec2(width, ImGui::GetFrameHeight()), ImGui::GetStyle().FramePadding.y);
    }
    ImGui::SameLine(0.0f, 0.0f);
    header_row_ui(settings_, pass_,
                  HeaderRow{path, id, node.name, node.child_count, color, pointer_over_region_, prefix, extra});
    ImGui::EndGroup();
    const ImRect header(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    pass_.laid_out = Pass::LaidOut{id, window_->DC.CursorPos.y, false, 0.0f};

    // The row rectangle: the header row across the width of the list's region.
    const ImRect rect(std::max(list_left, clip_.min.x), header.Min.y - 2.0f,
                      std::min(ImGui::GetContentRegionMaxAbs().x, clip_.max.x), header.Max.y + 2.0f);
    toolkit::Memory& memory = toolkit::memory();
    store(memory, row_key(id), toolkit::Rect(rect));
    const std::optional<ImVec2> pointer = toolkit::input().pointer();
    const bool hovered = pointer_over_region_ && pointer && rect.Contains(*pointer);
    draw_background(rect, selected, hovered, color);
    if (selected && selection->reveal) {
        const bool in_view = (rect.Min.y >= clip_.min.y && rect.Max.y <= clip_.max.y) ||
                             rect.GetHeight() >= clip_.height();
        if (in_view || reveal_tries_ >= max_reveal_tries) {
            selection->reveal = false;
        } else {
            ++reveal_tries_;
            toolkit::scroll_into_view(rect.Min.y, rect.Max.y);
            toolkit::request_repaint();
        }
    }

    NodeToken token{id, toggle, open, node.child_count, false};
    if (toggle) {
        if (open) {
            ImGui::Indent(settings_.indent);
            // Open until end_node: the children, drawn after this returns,
            // are inside the body's id scope too.
            ImGui::PushOverrideID(toolkit::derive_id(id, "body"));
            body();
            token.children_follow = true;
        }
    } else {
        const toolkit::OverrideIdScope scope(toolkit::derive_id(id, "body"));
        body();
    }
    if (!widget_holder_ && watch.took_widget()) widget_holder_ = path;
    return token;
}

NodeToken TreeDrawing::pass_over_node(const NodePath& path, toolkit::Id id, const NodeView& node, float head) {
    pass_.add_row(Row{path.size() - 1, path.back(), node.child_count, true, node.accepts_children});
    toolkit::step_over(head);
    ImGui::Indent(settings_.indent);
    ImGui::PushOverrideID(toolkit::derive_id(id, "body"));
    return NodeToken{id, true, true, node.child_count, true};
}

void TreeDrawing::end_node(const NodeToken& token) {
    if (!token.has_toggle || !token.open) return;
    ImGui::PopID();
    ImGui::Unindent(settings_.indent);
    if (token.child_count > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
}

std::vector<Change> TreeDrawing::finish() {
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float bottom = std::max(top_, window_->DC.CursorPos.y - spacing);
    close_drawing();

    // The tree's area runs from its top down to the bottom of what is visible.
    const ImRect work = window_->WorkRect;
    ImRect region(work.Min.x, top_, work.Max.x, std::max(top_, clip_.max.y));
    region.ClipWithFull(ImRect(clip_.min, clip_.max));
    const ImRect used(work.Min.x, top_, work.Max.x, bottom);
    pass_.finish_selection(region, used, pointer_over_region_);
    navigate(settings_, pass_);
    disarm_on_unrelated_click();

    toolkit::Memory& memory = toolkit::memory();
    TreeMemory& remembered = memory.get_or_insert<TreeMemory>(tree_memory_key(pass_.tree_id()));
    if (widget_holder_) remembered.held.hold(std::move(*widget_holder_));
    const Selection* selection = pass_.selection();
    remembered.reveal_tries = selection && selection->reveal ? reveal_tries_ : 0;
    remembered.drawn_height = drawn_height_;
    remembered.drawn_rows = drawn_rows_;
    if (pass_.dragged && ImGui::IsMouseDown(ImGuiMouseButton_Left))
        scroll_near_edges(window_, remembered.scroll_carry);
    else
        remembered.scroll_carry = 0.0f;
    for (NodePath& path : pass_.rename_targets) remembered.rename_targets.push_back(std::move(path));
    pass_.rename_targets.clear();
    return std::move(pass_.changes);
}

} // namespace arbolet::detail
