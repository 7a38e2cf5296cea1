/*
 * Keeps a tree's selection as one primary path plus an ordered list of others, with a hash set
 * holding the same paths for quick membership tests. Every edit must keep the three in step. Edits
 * raise `changed` but never lower it here, and `reveal` asks for the selected row to be scrolled
 * into view.
 */
#include "arbolet/selection.hpp"

#include <utility>

namespace arbolet {

std::vector<NodePath> Selection::selected_paths() const {
    std::vector<NodePath> paths;
    if (!primary_) return paths;
    paths.reserve(1 + others_.size());
    paths.push_back(*primary_);
    paths.insert(paths.end(), others_.begin(), others_.end());
    return paths;
}

// Without a primary the others are dropped too. Repeats go, first occurrence kept: primary A with
// others B, A, B leaves just B in the others.
void Selection::assign(std::optional<NodePath> primary, std::vector<NodePath> others) {
    std::unordered_set<NodePath, PathHash> members;
    std::vector<NodePath> kept;
    if (primary) {
        members.reserve(1 + others.size());
        members.insert(*primary);
        kept.reserve(others.size());
        for (NodePath& path : others)
            if (members.insert(path).second) kept.push_back(std::move(path));
    }
    // Must compare before the moves below; a different order of the others counts as a change.
    if (primary != primary_ || kept != others_) changed = true;
    primary_ = std::move(primary);
    others_ = std::move(kept);
    members_ = std::move(members);
}

void Selection::click_select(const NodePath& path) {
    if (primary_ != path || !others_.empty()) {
        changed = true;
        primary_ = path;
        others_.clear();
        members_.clear();
        members_.insert(path);
    }
    anchor_ = path;
}

void Selection::select(const NodePath& path) {
    click_select(path);
    reveal = true;
}

// Removing the primary promotes the last of the others: toggling A, B, C on makes C primary, and
// toggling C off hands it to B.
void Selection::click_toggle(const NodePath& path) {
    changed = true;
    if (primary_ == path) {
        members_.erase(path);
        if (others_.empty()) {
            primary_.reset();
        } else {
            primary_ = std::move(others_.back());
            others_.pop_back();
        }
    } else if (members_.contains(path)) {
        members_.erase(path);
        std::erase(others_, path);
    } else {
        if (primary_) others_.push_back(std::move(*primary_));
        primary_ = path;
        members_.insert(path);
    }
    anchor_ = path;
}

// Leaves the anchor alone, unlike the other clicks.
void Selection::click_range(NodePath primary, std::vector<NodePath> others) {
    assign(std::move(primary), std::move(others));
}

void Selection::select_all(std::vector<NodePath> paths) {
    if (paths.empty()) {
        assign(std::nullopt, {});
        anchor_.reset();
    } else {
        NodePath first = std::move(paths.front());
        paths.erase(paths.begin());
        // Copied before `first` is moved away.
        anchor_ = first;
        assign(std::move(first), std::move(paths));
    }
    reveal = true;
}

void Selection::clear() {
    if (primary_ || !others_.empty()) changed = true;
    primary_.reset();
    others_.clear();
    members_.clear();
    anchor_.reset();
    reveal = false;
}

} // namespace arbolet
