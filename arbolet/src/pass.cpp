/*
 * Gathers the rows of a tree as it is drawn and, once they are complete, translates between rows
 * and paths. Clicks go to the lent selection, if there is one, and mark it as touched;
 * finish_selection then runs a pending range select, or clears an untouched selection on a click
 * in the empty part of the region. The first rows() call fills in deferred rows and parents, so
 * recording has to be over by then.
 */
#include "arbolet/detail/pass.hpp"

#include "arbolet/ids.hpp"

#include "toolkit/context.hpp"
#include "toolkit/text_edit.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace arbolet::detail {

// With no tree recorded yet, each tree may take the keys.
bool owns_keyboard(toolkit::Id tree) {
    const toolkit::Id* active = toolkit::memory().get<toolkit::Id>(active_tree_key());
    return active == nullptr || *active == tree;
}

void Pass::record_active_tree() {
    toolkit::memory().insert(active_tree_key(), tree_id_);
}

void Pass::select(const NodePath& path) {
    selection_touched = true;
    if (selection_) {
        selection_->click_select(path);
        selection_->clicked = true;
    }
    record_active_tree();
}

void Pass::toggle_select(const NodePath& path) {
    selection_touched = true;
    if (selection_) {
        selection_->click_toggle(path);
        selection_->clicked = true;
    }
    record_active_tree();
}

void Pass::request_range_select(const NodePath& path) {
    selection_touched = true;
    // Kept for finish_selection, since a range may need rows that are not recorded yet.
    range_request = path;
    if (selection_) selection_->clicked = true;
    record_active_tree();
}

// Leaves selection_touched, clicked and the active tree as they are, unlike a click.
void Pass::drag_select(const NodePath& path) {
    if (selection_) selection_->click_select(path);
}

void Pass::select_landing(const NodePath& landing) {
    selection_touched = true;
    if (selection_) selection_->click_select(landing);
    record_active_tree();
}

std::size_t Pass::add_row(const Row& row) {
    recorded_.push_back(row);
    return recorded_.size() - 1;
}

void Pass::defer_rows(RowLister list) {
    // Remembers the place among the recorded rows; the lister runs in the first rows() call, so
    // what it refers to must live until then.
    deferred_.push_back({recorded_.size(), std::move(list)});
}

const std::vector<Row>& Pass::rows() {
    if (complete_) return recorded_;
    complete_ = true;
    if (!deferred_.empty()) {
        std::vector<Row> all;
        all.reserve(recorded_.size());
        std::size_t from = 0;
        // With A, B, C recorded and one lister placed at 1, the result is A, the listed rows, B,
        // C.
        for (Deferred& d : deferred_) {
            all.insert(all.end(), recorded_.begin() + static_cast<std::ptrdiff_t>(from),
                       recorded_.begin() + static_cast<std::ptrdiff_t>(d.at));
            from = d.at;
            d.list(all);
        }
        all.insert(all.end(), recorded_.begin() + static_cast<std::ptrdiff_t>(from), recorded_.end());
        recorded_ = std::move(all);
        deferred_.clear();
    }
    // Rows are in drawing order, so a row's parent is the last row one level
    // up before it.
    std::vector<std::size_t> ancestors;
    for (std::size_t i = 0; i < recorded_.size(); ++i) {
        Row& row = recorded_[i];
        if (row.depth > ancestors.size()) {
            row.parent = Row::no_parent; // cannot happen with rows in drawing order
            continue;
        }
        // Cutting the stack to the row's depth drops earlier siblings and their descendants: for
        // depths 0, 1, 1 the third row finds only row 0 left, its parent.
        ancestors.resize(row.depth);
        row.parent = ancestors.empty() ? Row::no_parent : ancestors.back();
        ancestors.push_back(i);
    }
    return recorded_;
}

NodePath Pass::row_path(std::size_t row) {
    const std::vector<Row>& all = rows();
    NodePath path;
    // A row out of range gives an empty path.
    for (std::size_t at = row; at != Row::no_parent && at < all.size(); at = all[at].parent)
        path.push_back(all[at].index);
    std::reverse(path.begin(), path.end());
    return path;
}

std::optional<std::size_t> Pass::find_row(std::span<const std::size_t> path) {
    if (path.empty()) return std::nullopt;
    const std::vector<Row>& all = rows();
    const std::size_t depth = path.size() - 1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].depth != depth || all[i].index != path.back()) continue;
        // Climbs from the candidate, comparing indices from the end of the path; k reaches 0 only
        // if each ancestor fits.
        std::size_t at = all[i].parent;
        std::size_t k = depth;
        while (k > 0 && at != Row::no_parent && all[at].index == path[k - 1]) {
            at = all[at].parent;
            --k;
        }
        if (k == 0) return i;
    }
    return std::nullopt;
}

std::vector<NodePath> Pass::row_paths() {
    const std::vector<Row>& all = rows();
    std::vector<NodePath> paths;
    paths.reserve(all.size());
    for (const Row& row : all) {
        // A parent stands before its children, so its path is already in paths.
        NodePath path = row.parent == Row::no_parent ? NodePath{} : paths[row.parent];
        path.push_back(row.index);
        paths.push_back(std::move(path));
    }
    return paths;
}

void Pass::finish_selection(const toolkit::Rect& region, const toolkit::Rect& used, bool region_hovered) {
    if (range_request) {
        NodePath target = std::move(*range_request);
        // Moving out leaves the optional engaged, so it is reset to keep the range from running
        // again.
        range_request.reset();
        if (selection_) select_range(*selection_, row_paths(), target);
    }
    if (selection_touched || !region_hovered) return;
    for (const toolkit::Event& event : toolkit::input().events()) {
        const auto* button = std::get_if<toolkit::PointerButtonEvent>(&event);
        if (!button || button->pressed || !button->click) continue;
        // Unknown pointer positions are far outside every rectangle.
        if (region.contains(button->pos) && !used.contains(button->pos)) {
            if (selection_) selection_->clear();
            return;
        }
    }
}

bool Pass::clear_on_escape() {
    // rename_cancelled means that the Escape already served the rename field.
    if (!selection_ || !selection_->primary() || rename_cancelled) return false;
    if (!owns_keyboard(tree_id_) || toolkit::wants_keyboard_input()) return false;
    const std::size_t consumed = toolkit::input().consume_keys([](const toolkit::KeyPress& press) {
        return press.key == toolkit::Key::Escape && !press.modifiers.command;
    });
    if (consumed == 0) return false;
    // The first Escape cuts a multiple selection down to its primary, the next one clears it.
    if (!selection_->others().empty()) {
        const NodePath primary = *selection_->primary();
        selection_->select(primary);
    } else {
        selection_->clear();
    }
    return true;
}

} // namespace arbolet::detail
