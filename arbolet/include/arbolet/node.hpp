#pragma once
// What a node type gives the tree: a name, an ordered list of children (read
// and write access) and whether it may take children.
//
// A type opts in by specialising `NodeTraits`, next to its own definition:
//
//     template <> struct arbolet::NodeTraits<Folder> {
//         static std::string_view name(const Folder& f) { return f.title; }
//         static const std::vector<Folder>& children(const Folder& f) { return f.items; }
//         static std::vector<Folder>& children_mut(Folder& f) { return f.items; }
//         static bool accepts_children(const Folder&) { return true; }
//     };
//
// Traits rather than member functions, so that plain structs whose fields
// already carry these names can take part unchanged.

#include "arbolet/path.hpp"

#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace arbolet {

template <class N>
struct NodeTraits;

template <class N>
concept TreeNode = requires(const N& node, N& node_mut) {
    { NodeTraits<N>::name(node) } -> std::convertible_to<std::string_view>;
    { NodeTraits<N>::children(node) } -> std::same_as<const std::vector<N>&>;
    { NodeTraits<N>::children_mut(node_mut) } -> std::same_as<std::vector<N>&>;
    { NodeTraits<N>::accepts_children(node) } -> std::convertible_to<bool>;
};

// The child list addressed by `path`: the root list itself for the empty
// path, else the children of the node at the path; nullptr when an index is
// out of range.
template <TreeNode N>
std::vector<N>* children_at_mut(std::vector<N>& roots, std::span<const std::size_t> path) {
    std::vector<N>* list = &roots;
    for (std::size_t index : path) {
        if (index >= list->size()) return nullptr;
        list = &NodeTraits<N>::children_mut((*list)[index]);
    }
    return list;
}

// The node at `path`; nullptr for the empty path or an index out of range.
template <TreeNode N>
N* node_at_mut(std::vector<N>& roots, std::span<const std::size_t> path) {
    if (path.empty()) return nullptr;
    std::vector<N>* parent = children_at_mut(roots, path.first(path.size() - 1));
    if (parent == nullptr || path.back() >= parent->size()) return nullptr;
    return &(*parent)[path.back()];
}

// The node at `path`, read-only; nullptr for the empty path or an index out
// of range.
template <TreeNode N>
const N* node_at(const std::vector<N>& roots, std::span<const std::size_t> path) {
    const N* node = nullptr;
    const std::vector<N>* list = &roots;
    for (std::size_t index : path) {
        if (index >= list->size()) return nullptr;
        node = &(*list)[index];
        list = &NodeTraits<N>::children(*node);
    }
    return node;
}

} // namespace arbolet
