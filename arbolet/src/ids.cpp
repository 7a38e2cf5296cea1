/*
 * Hashes a tree id and a path of child indices into a node id, and reaches the state stored under
 * such ids. The row, rename, gap and remove-button ids are derived from the node id, each with its
 * own salt, so they all change when the path does. Open states sit in one storage shared by all
 * trees, which a scope object swaps into the current window.
 */
#include "arbolet/ids.hpp"

#include "toolkit/item.hpp"

#include <imgui_internal.h>

#include <cstdint>

namespace arbolet {

// The salt and the indices in order, then the path's length, so that a
// child's id continues from its parent's state.
NodeIds NodeIds::of(toolkit::Id tree) {
    return NodeIds(toolkit::derive_id(tree, "arbolet-node"), 0);
}

NodeIds NodeIds::child(std::size_t index) const {
    // Hashed as 64 bits whatever the width of size_t, with the parent's state as seed: for [2, 0],
    // 2 is hashed into the salted tree id, then 0 into that result.
    const std::uint64_t wide = index;
    return NodeIds(ImHashData(&wide, sizeof wide, state_), length_ + 1);
}

toolkit::Id NodeIds::id() const {
    // The length goes into the id only, not into state_, so children can still be derived after
    // this call.
    return toolkit::derive_id(state_, static_cast<std::uint64_t>(length_));
}

toolkit::Id node_id(toolkit::Id tree, std::span<const std::size_t> path) {
    NodeIds ids = NodeIds::of(tree);
    for (std::size_t index : path) ids = ids.child(index);
    return ids.id();
}

toolkit::Id rename_id(toolkit::Id tree, std::span<const std::size_t> path) {
    return rename_id(node_id(tree, path));
}

toolkit::Id rename_id(toolkit::Id node) {
    // The field's empty label gives it exactly this id, so it must be one an
    // item may have.
    return toolkit::item_id(toolkit::derive_id(node, "arbolet::rename"));
}

toolkit::Id gap_id(toolkit::Id tree, std::span<const std::size_t> parent, std::size_t index) {
    return gap_id(node_id(tree, parent), index);
}

toolkit::Id gap_id(toolkit::Id owner, std::size_t index) {
    return toolkit::derive_id(toolkit::derive_id(owner, "arbolet::gap"), static_cast<std::uint64_t>(index));
}

toolkit::Id row_key(toolkit::Id node) { return toolkit::derive_id(node, "arbolet::row"); }

toolkit::Id rename_buffer_key(toolkit::Id node) {
    return toolkit::derive_id(node, "arbolet::rename-buffer");
}

toolkit::Id rename_request_key(toolkit::Id rename) {
    return toolkit::derive_id(rename, "arbolet::rename-request");
}

toolkit::Id active_tree_key() { return toolkit::make_id("arbolet::active-tree"); }

toolkit::Id armed_key() { return toolkit::make_id("arbolet::armed"); }

toolkit::Id remove_button_id(toolkit::Id node) { return toolkit::item_id(toolkit::derive_id(node, "remove")); }

ImGuiStorage& open_states(toolkit::Context& context) {
    return context.memory().get_or_insert<ImGuiStorage>(toolkit::make_id("arbolet::open-states"));
}

OpenStatesScope::OpenStatesScope(toolkit::Context& context) {
    ImGuiWindow* window = context.imgui()->CurrentWindow;
    // Keeps the address of the window's pointer, so the destructor restores this same window even
    // if another is current by then; the window must outlive the scope.
    slot_ = window != nullptr ? &window->DC.StateStorage : nullptr;
    previous_ = slot_ != nullptr ? *slot_ : nullptr;
    if (slot_ != nullptr) *slot_ = &open_states(context);
}

OpenStatesScope::~OpenStatesScope() {
    if (slot_ != nullptr) *slot_ = previous_;
}

void set_open(toolkit::Context& context, toolkit::Id tree, std::span<const std::size_t> path,
              bool open) {
    // Closing stores 0 rather than dropping the entry, because a node without one takes the tree's
    // default_open.
    open_states(context).SetInt(node_id(tree, path), open ? 1 : 0);
}

std::optional<toolkit::Rect> row_rect(toolkit::Context& context, toolkit::Id tree,
                               std::span<const std::size_t> path) {
    if (const toolkit::Rect* rect = context.memory().get<toolkit::Rect>(row_key(node_id(tree, path))))
        return *rect;
    return std::nullopt;
}

} // namespace arbolet
