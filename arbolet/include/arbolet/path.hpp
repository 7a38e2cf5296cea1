#pragma once
// Addresses of tree nodes.
//
// A path lists zero-based child indices from the root list down to one node:
// [2] is the third root, [2, 0] its first child. The empty path addresses no
// node; where a parent is meant it stands for the root list itself.
//
// Paths are plain values. Only equality and the prefix relation matter:
// `contains(p, q)` when q is p itself or lies in p's subtree.

#include <cstddef>
#include <span>
#include <vector>

namespace arbolet {

using NodePath = std::vector<std::size_t>;

// True when `outer` is a prefix of `inner` (equal paths included).
bool contains(std::span<const std::size_t> outer, std::span<const std::size_t> inner);

// Whether the node at `from` may be moved into the child list of `into`:
// false exactly when `into` is `from` or lies inside it.
bool can_move_into(std::span<const std::size_t> from, std::span<const std::size_t> into);

// Whether the nodes at `a` and `b` may exchange places: false exactly when one
// contains the other (equal paths included).
bool can_swap(std::span<const std::size_t> a, std::span<const std::size_t> b);

// Where the node at `from` lands when it is moved into the child list of
// `into` at `index`, both counted as drawn, before `from` is taken out: the
// removal shifts the later siblings of `from` one place up. `from` must not
// be empty and the move must be allowed (can_move_into).
NodePath moved_path(std::span<const std::size_t> from, std::span<const std::size_t> into, std::size_t index);

// Hash for unordered containers of paths.
struct PathHash {
    std::size_t operator()(std::span<const std::size_t> path) const noexcept;
};

} // namespace arbolet
