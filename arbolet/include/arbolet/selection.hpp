#pragma once
// The multi-selection of a tree: selected paths with one primary (the node
// keys act on), an anchor for Shift ranges, and flags that tell the owner what
// happened. The owner keeps it across frames and lends it to the tree while
// drawing.
//
// Paths are not adjusted when the tree changes: after a structural edit they
// may address other nodes, or none.

#include "arbolet/path.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <unordered_set>
#include <vector>

namespace arbolet {

class Selection {
public:
    // Set by the tree, read and reset by the owner. `reveal` asks the tree to
    // scroll the first selected row it draws into view, and is cleared once
    // the row was drawn in view.
    bool reveal = false;
    bool activated = false; // Enter, or a double click on a name with renaming off
    bool clicked = false;   // a selection click (plain, Ctrl or Shift) on a row
    bool changed = false;   // the selected set or the primary may have changed

    const std::optional<NodePath>& primary() const { return primary_; }
    // The further selected paths; never the primary, never twice the same,
    // and empty while there is no primary.
    const std::vector<NodePath>& others() const { return others_; }
    const std::optional<NodePath>& anchor() const { return anchor_; }

    bool is_selected(const NodePath& path) const { return members_.contains(path); }
    bool empty() const { return !primary_.has_value(); }
    // The primary first, then the others in their order.
    std::vector<NodePath> selected_paths() const;

    // A plain click: `path` becomes the sole selection and the anchor.
    void click_select(const NodePath& path);
    // A Ctrl click: adds `path` as the new primary, or deselects it. When the
    // primary is deselected, the last of the others takes its place. The
    // anchor moves to `path` either way.
    void click_toggle(const NodePath& path);
    // Replaces primary and others (a Shift range); the anchor stays. Copies of
    // the primary and repeated paths in `others` are dropped.
    void click_range(NodePath primary, std::vector<NodePath> others);
    // As click_select, and the row is scrolled into view.
    void select(const NodePath& path);
    // The first path becomes primary and anchor, the rest the others. An empty
    // list selects nothing and drops the anchor. Scrolls into view either way.
    void select_all(std::vector<NodePath> paths);
    void clear();

private:
    // Puts primary and others in place, keeping the invariants above, and
    // notes whether anything differed from before.
    void assign(std::optional<NodePath> primary, std::vector<NodePath> others);

    std::optional<NodePath> primary_;
    std::vector<NodePath> others_;
    std::optional<NodePath> anchor_;
    // primary_ and others_ together, so that asking about every drawn row
    // stays cheap with large selections.
    std::unordered_set<NodePath, PathHash> members_;
};

namespace detail {
inline const NodePath& row_path(const NodePath& path) { return path; }
template <class Row>
    requires requires(const Row& row) {
        { row.path } -> std::convertible_to<const NodePath&>;
    }
const NodePath& row_path(const Row& row) {
    return row.path;
}
} // namespace detail

// A Shift click on `target`: selects the visible rows from the anchor (else
// the primary) to `target`, both included, with `target` as primary and the
// rest as others in drawing order; the anchor stays. When there is no start,
// or the start or the target is not among the rows (hidden in a closed node),
// it is a plain click on `target`.
//
// `rows` are the visible rows in drawing order: paths, or records with a
// `path` field.
template <std::ranges::forward_range Rows>
void select_range(Selection& selection, const Rows& rows, const NodePath& target) {
    const std::optional<NodePath>& start =
        selection.anchor() ? selection.anchor() : selection.primary();
    std::optional<std::size_t> target_at;
    std::optional<std::size_t> start_at;
    if (start) {
        std::size_t i = 0;
        for (const auto& row : rows) {
            const NodePath& path = detail::row_path(row);
            if (!target_at && path == target) target_at = i;
            if (!start_at && path == *start) start_at = i;
            if (target_at && start_at) break;
            ++i;
        }
    }
    if (!target_at || !start_at) {
        selection.click_select(target);
        return;
    }
    const std::size_t first = std::min(*target_at, *start_at);
    const std::size_t last = std::max(*target_at, *start_at);
    std::vector<NodePath> others;
    others.reserve(last - first);
    std::size_t i = 0;
    for (const auto& row : rows) {
        if (i > last) break;
        const NodePath& path = detail::row_path(row);
        if (i >= first && path != target) others.push_back(path);
        ++i;
    }
    selection.click_range(target, std::move(others));
}

} // namespace arbolet
