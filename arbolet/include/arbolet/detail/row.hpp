#pragma once
// The parts of one tree row and the gaps between rows: the header row with
// its click area, name and drop target, the insertion gaps, and the drag and
// drop payload that carries a node's path.
//
// All of them use the row rectangle of the previous frame (row_key) for hit
// tests that happen before the row is laid out.

#include "arbolet/detail/pass.hpp"
#include "arbolet/path.hpp"

#include "tintkit/premultiplied.hpp"
#include "toolkit/id.hpp"
#include "toolkit/keys.hpp"
#include "toolkit/rect.hpp"

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace arbolet {
struct Hierarchy;
} // namespace arbolet

namespace arbolet::detail {

// Colours fade by scaling, towards transparent.
using tintkit::PremultipliedColor;

// A non-owning reference to something callable as `void()`.
class Callback {
public:
    Callback() = default;
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Callback>)
    Callback(F& f) // NOLINT: implicit on purpose, like a function reference
        : object_(&f), call_([](void* object) { (*static_cast<F*>(object))(); }) {}
    void operator()() const {
        if (call_) call_(object_);
    }

private:
    void* object_ = nullptr;
    void (*call_)(void*) = nullptr;
};

// What the header row needs to know about its node.
struct HeaderRow {
    const NodePath& path;
    toolkit::Id node; // node_id of the path
    std::string_view name;
    std::size_t child_count = 0;
    PremultipliedColor color; // the depth colour
    bool pointer_over_region = false;
    Callback prefix;
    Callback extra;
};

// The font of node names: the theme's body text.
ImFont* name_font();

// The colour of nodes at `depth`: the list entry `depth` modulo its length,
// or the theme's text colour for an empty list.
PremultipliedColor depth_color(const Hierarchy& settings, std::size_t depth);

// One header row after the toggle: click area, prefix, name or rename field,
// drop target, extra, remove button.
void header_row_ui(const Hierarchy& settings, Pass& pass, const HeaderRow& row);

// A row's header (`gap` false) or a gap is laid out from `top` on: the header
// or gap laid out before learns whether a gap follows it directly, which
// decides next frame who takes the pointer between them. Returns where the
// run of gaps that this one joins begins (`top` when it starts one).
float lay_out_next(Pass& pass, float top, bool gap);

// The gap before child `index` of the list at `parent`, whose node id is
// `owner` (index = the list's length for the gap after the last child).
void gap_ui(const Hierarchy& settings, Pass& pass, const NodePath& parent, toolkit::Id owner,
            std::size_t index, bool pointer_over_region);

// A 2.0 wide line across the vertical centre of `gap`, from `offset` after
// its left edge to 2.0 before its right edge.
void marker_line(ImDrawList* draw_list, const toolkit::Rect& gap, PremultipliedColor color, float offset);

// The drop target of a row while a node is dragged: into the node (lower
// 6.0 of the row) or swapping with it (the rest).
void swap_target_ui(const Hierarchy& settings, Pass& pass, const HeaderRow& row,
                    const toolkit::Rect& row_rect);

// Plain, Ctrl- and Shift-clicks on a row.
void select_on_click(const Hierarchy& settings, Pass& pass, const NodePath& path,
                     toolkit::Modifiers modifiers);

// The drag and drop payload: a node path and the tree it belongs to.
void set_drag_payload(toolkit::Id tree, const NodePath& path);
std::optional<NodePath> drag_payload(toolkit::Id tree);

// The modifiers of a click (press and release without dragging) of the
// primary button in this frame, if there was one.
std::optional<toolkit::Modifiers> primary_click();

} // namespace arbolet::detail
