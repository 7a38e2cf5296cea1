#pragma once
// One structural edit the user asked for in a frame. The tree never applies
// these itself: it reports them, and the owner of the data applies them after
// drawing. Paths are as drawn in that frame, and changes of one frame are not
// adjusted for each other, so an applier must check every path and skip a
// change whose path no longer resolves.

#include "arbolet/path.hpp"

#include <cstddef>
#include <string>
#include <variant>

namespace arbolet {

namespace change {

// A new node in the child list of `parent` (empty = the root list), at gap
// position `index` (0 up to the list's length).
struct Insert {
    NodePath parent;
    std::size_t index = 0;
    friend bool operator==(const Insert&, const Insert&) = default;
};

// The node at `from`, with its subtree, into the child list of `to` (empty =
// the root list) at `index`. `to` and `index` count positions as drawn, before
// `from` is taken out: see `Document::move_section` for the translation.
struct Move {
    NodePath from;
    NodePath to;
    std::size_t index = 0;
    friend bool operator==(const Move&, const Move&) = default;
};

// Exchange two nodes with their subtrees; only sent when `can_swap(a, b)`.
struct Swap {
    NodePath a;
    NodePath b;
    friend bool operator==(const Swap&, const Swap&) = default;
};

// Remove the node and everything in it.
struct Remove {
    NodePath path;
    friend bool operator==(const Remove&, const Remove&) = default;
};

// Remove the node but keep what it holds.
struct Dissolve {
    NodePath path;
    friend bool operator==(const Dissolve&, const Dissolve&) = default;
};

// The name as typed: not trimmed, possibly empty.
struct Rename {
    NodePath path;
    std::string name;
    friend bool operator==(const Rename&, const Rename&) = default;
};

} // namespace change

// The alternative's index is its tag: Insert 0, Move 1, Swap 2, Remove 3,
// Dissolve 4, Rename 5.
using Change = std::variant<change::Insert, change::Move, change::Swap, change::Remove,
                            change::Dissolve, change::Rename>;

} // namespace arbolet
