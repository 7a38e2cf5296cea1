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
#include <type_traits>
#include <utility>
#include <vector>

namespace arbolet {

template <class N>
struct NodeTraits;

// The list type a node keeps its children in: std::vector, or any list with
// size() and const indexing; its elements are changed through `mut(i)` when
// it has one (a list that copies on write), else through indexing.
template <class N>
using NodeList = std::remove_cvref_t<decltype(NodeTraits<N>::children(std::declval<const N&>()))>;

template <class L>
using ListElement = std::remove_cvref_t<decltype(std::declval<const L&>()[std::size_t{}])>;

template <class N>
concept TreeNode = requires(const N& node, N& node_mut, const NodeList<N>& list, std::size_t i) {
    { NodeTraits<N>::name(node) } -> std::convertible_to<std::string_view>;
    { NodeTraits<N>::children_mut(node_mut) } -> std::same_as<NodeList<N>&>;
    { NodeTraits<N>::accepts_children(node) } -> std::convertible_to<bool>;
    { list.size() } -> std::convertible_to<std::size_t>;
    { list[i] } -> std::same_as<const N&>;
};

// A list of tree nodes: the roots of a tree.
template <class L>
concept NodeListOf = TreeNode<ListElement<L>> && std::same_as<L, NodeList<ListElement<L>>>;

template <class L>
auto& element_mut(L& list, std::size_t i) {
    if constexpr (requires { list.mut(i); })
        return list.mut(i);
    else
        return list[i];
}

// The child list addressed by `path`: the root list itself for the empty
// path, else the children of the node at the path; nullptr when an index is
// out of range.
template <NodeListOf L>
L* children_at_mut(L& roots, std::span<const std::size_t> path) {
    L* list = &roots;
    for (std::size_t index : path) {
        if (index >= list->size()) return nullptr;
        list = &NodeTraits<ListElement<L>>::children_mut(element_mut(*list, index));
    }
    return list;
}

// The node at `path`; nullptr for the empty path or an index out of range.
template <NodeListOf L>
ListElement<L>* node_at_mut(L& roots, std::span<const std::size_t> path) {
    if (path.empty()) return nullptr;
    L* parent = children_at_mut(roots, path.first(path.size() - 1));
    if (parent == nullptr || path.back() >= parent->size()) return nullptr;
    return &element_mut(*parent, path.back());
}

// The node at `path`, read-only; nullptr for the empty path or an index out
// of range.
template <NodeListOf L>
const ListElement<L>* node_at(const L& roots, std::span<const std::size_t> path) {
    const ListElement<L>* node = nullptr;
    const L* list = &roots;
    for (std::size_t index : path) {
        if (index >= list->size()) return nullptr;
        node = &(*list)[index];
        list = &NodeTraits<ListElement<L>>::children(*node);
    }
    return node;
}

} // namespace arbolet
