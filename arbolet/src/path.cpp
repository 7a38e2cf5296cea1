/*
 * Compares index paths and works out where a moved node ends up. A path contains itself and the
 * paths below it, so a node can neither enter its own subtree nor swap with an ancestor.
 */
#include "arbolet/path.hpp"

#include <algorithm>

namespace arbolet {

bool contains(std::span<const std::size_t> outer, std::span<const std::size_t> inner) {
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool can_move_into(std::span<const std::size_t> from, std::span<const std::size_t> into) {
    return !contains(from, into);
}

bool can_swap(std::span<const std::size_t> a, std::span<const std::size_t> b) {
    return !contains(b, a) && !contains(a, b);
}

// index counts places before the node is taken out; later siblings then slip down by one. Moving
// {0} into {2} at 1 gives {1, 1}, and {1} into {} at 3 gives {2}. from must not be empty.
NodePath moved_path(std::span<const std::size_t> from, std::span<const std::size_t> into, std::size_t index) {
    const std::span<const std::size_t> parent = from.first(from.size() - 1);
    const std::size_t taken = from.back();
    NodePath landing(into.begin(), into.end());
    if (contains(parent, landing)) {
        if (landing.size() > parent.size() && landing[parent.size()] > taken)
            --landing[parent.size()];
        else if (landing.size() == parent.size() && taken < index)
            --index;
    }
    landing.push_back(index);
    return landing;
}

std::size_t PathHash::operator()(std::span<const std::size_t> path) const noexcept {
    // FNV-1a over the indices, finished with a mixer so that neighbouring
    // paths spread over the buckets.
    std::size_t h = 0xcbf29ce484222325ull ^ path.size();
    for (std::size_t index : path) {
        h ^= index;
        h *= 0x100000001b3ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

} // namespace arbolet
