#pragma once
// One drawing pass of a tree: what it collects while the rows are drawn (the
// visible rows, the changes, a pending Shift-click) and the selection entry
// points that rows call.
//
// Rows are kept compact (depth and last index, not whole paths) because a pass
// records every visible row of the tree, drawn or not: deep trees would
// otherwise copy paths quadratically. Rows of runs that were scrolled out of
// view are recorded lazily: the pass keeps a function that lists them, and
// runs it the first time someone asks for the rows (keys, Shift-clicks).

#include "arbolet/change.hpp"
#include "arbolet/path.hpp"
#include "arbolet/selection.hpp"

#include "toolkit/id.hpp"
#include "toolkit/rect.hpp"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace arbolet::detail {

// One visible row, in drawing order.
struct Row {
    static constexpr std::size_t no_parent = SIZE_MAX;

    std::size_t depth = 0;       // path length − 1
    std::size_t index = 0;       // the path's last index
    std::size_t child_count = 0;
    bool open = true;            // the body is shown (always, for a node without toggle)
    bool accepts_children = false;
    std::size_t parent = no_parent; // the parent's row, once the rows are complete
};

// Appends, in drawing order, the rows of nodes that were not drawn.
using RowLister = std::function<void(std::vector<Row>&)>;

class Pass {
public:
    Pass(toolkit::Id tree_id, Selection* selection) : tree_id_(tree_id), selection_(selection) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    toolkit::Id tree_id() const { return tree_id_; }
    // The caller's selection, lent for this pass; nullptr when none is lent.
    Selection* selection() const { return selection_; }

    std::vector<Change> changes;
    // A Shift-click waiting for the complete list of rows.
    std::optional<NodePath> range_request;
    bool rename_cancelled = false;  // Escape ended a rename in this pass
    bool selection_touched = false; // a row took a selection click in this pass
    // The node of this tree being dragged, if any.
    std::optional<NodePath> dragged;
    // Nodes asked to start renaming in this pass.
    std::vector<NodePath> rename_targets;

    // The drop zones laid out so far while dragging, top to bottom: where the
    // latest row's "into" zone and the latest gap's reach end. A gap starts
    // below the row above it and a row's swap zone below the gap above it, so
    // whatever the row spacing exactly one target lies under the pointer.
    float into_bottom = -FLT_MAX;
    float gap_bottom = -FLT_MAX;
    // The header row or gap laid out last: its id (node_id or gap_id),
    // where the layout went on after it, and for a gap where the run of
    // gaps right after one another that it ends began.
    struct LaidOut {
        toolkit::Id id = 0;
        float end = 0.0f;
        bool gap = false;
        float run_top = 0.0f;
    };
    std::optional<LaidOut> laid_out;

    // --- selection entry points --------------------------------------------
    // A plain click on a row; this tree then owns the keyboard.
    void select(const NodePath& path);
    // A Ctrl-click.
    void toggle_select(const NodePath& path);
    // A Shift-click, resolved once all rows are known (finish_selection).
    void request_range_select(const NodePath& path);
    // A drag starts on a row: it becomes the selection, nothing else changes.
    void drag_select(const NodePath& path);
    // A node was dropped or inserted at `landing` (its path once the change
    // is applied): the selection follows it, so that keys act on what the
    // user just moved; this tree then owns the keyboard.
    void select_landing(const NodePath& landing);

    // --- rows --------------------------------------------------------------
    // Records a drawn row; returns its number among the recorded rows.
    std::size_t add_row(const Row& row);
    void set_row_open(std::size_t recorded, bool open) { recorded_[recorded].open = open; }
    // Records rows that were not drawn, at the current position.
    void defer_rows(RowLister list);
    // All visible rows of the pass, in drawing order. Completes the list on
    // first use; record nothing after that.
    const std::vector<Row>& rows();
    NodePath row_path(std::size_t row);
    std::optional<std::size_t> find_row(std::span<const std::size_t> path);
    std::vector<NodePath> row_paths();

    // --- end of pass -----------------------------------------------------------
    // Resolves a pending Shift-click, then clears the selection on a click
    // inside `region` (the visible part of the tree's area) but outside `used`
    // (the rows and gaps), unless a row took a selection click.
    void finish_selection(const toolkit::Rect& region, const toolkit::Rect& used, bool region_hovered);
    // Escape with a selection: drops all but the primary, then the primary.
    // Only while this tree owns the keyboard and no field has it. Returns
    // whether an Escape press was consumed.
    bool clear_on_escape();

private:
    void record_active_tree();

    toolkit::Id tree_id_;
    Selection* selection_;
    std::vector<Row> recorded_;
    struct Deferred {
        std::size_t at; // recorded rows before it
        RowLister list;
    };
    std::vector<Deferred> deferred_;
    bool complete_ = false;
};

// Whether the tree `tree` owns the keyboard: it took the last selection
// click, or no tree has yet.
bool owns_keyboard(toolkit::Id tree);

} // namespace arbolet::detail
