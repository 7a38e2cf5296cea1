#pragma once
// Ids of a tree's nodes and the per-id memory the tree keeps between frames.
//
// Everything derives from the tree id (the `id` setting, else the hosting
// region's id), so two trees never share node state. State follows positions:
// after a node moves, the state stored for its old path belongs to whatever is
// drawn there next.
//
// What lives where (value types as stored in toolkit::Memory):
//
//   node_id(tree, path)          open/closed state: an int (0/1) in
//                                open_states(), which is ImGui's state storage
//                                while the tree draws (OpenStatesScope)
//   row_key(node)                toolkit::Rect, the header row as drawn last frame
//   rename_id(tree, path)        the widget id of the node's rename field
//   rename_buffer_key(node)      std::string, the name being typed
//   rename_request_key(rename)   RenameRequest, "start renaming when drawn"
//   active_tree_key()            toolkit::Id, the tree that owns the keyboard
//   armed_key()                  Armed, the one armed remove button of the program

#include "arbolet/path.hpp"

#include "toolkit/context.hpp"
#include "toolkit/id.hpp"
#include "toolkit/rect.hpp"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace arbolet {

toolkit::Id node_id(toolkit::Id tree, std::span<const std::size_t> path);

// node_id built one index at a time, so that walking down a tree costs the
// same at every depth: NodeIds::of(tree).child(2).child(0).id() equals
// node_id(tree, [2, 0]).
class NodeIds {
public:
    static NodeIds of(toolkit::Id tree);
    NodeIds child(std::size_t index) const;
    toolkit::Id id() const;

private:
    NodeIds(toolkit::Id state, std::size_t length) : state_(state), length_(length) {}
    toolkit::Id state_;
    std::size_t length_;
};
toolkit::Id rename_id(toolkit::Id tree, std::span<const std::size_t> path);
// The same from the node's id.
toolkit::Id rename_id(toolkit::Id node);

// The insertion gap before child `index` of the list at `parent` (index = the
// list's length for the gap after the last child).
toolkit::Id gap_id(toolkit::Id tree, std::span<const std::size_t> parent, std::size_t index);
// The same from the id of the list's owner, node_id(tree, parent).
toolkit::Id gap_id(toolkit::Id owner, std::size_t index);

toolkit::Id row_key(toolkit::Id node);
toolkit::Id rename_buffer_key(toolkit::Id node);
toolkit::Id rename_request_key(toolkit::Id rename);
// Shared by every tree: one tree owns the keyboard, one button can be armed.
toolkit::Id active_tree_key();
toolkit::Id armed_key();
// The id of a node's remove button, which Armed names.
toolkit::Id remove_button_id(toolkit::Id node);

// The marker stored under rename_request_key.
struct RenameRequest {};

// The armed remove button, stored under armed_key().
struct Armed {
    toolkit::Id id = 0;        // the button's id: the row's node id with the salt "remove"
    double time = 0.0;         // input time of the arming click, seconds
    std::uint64_t pass_nr = 0; // frame of the arming click
};

// Open/closed states of the nodes of all trees, keyed by node id. Kept in
// per-id memory rather than in a window, so that hosts can open or close
// nodes from anywhere, also between frames.
ImGuiStorage& open_states(toolkit::Context& context);

// While alive, ImGui's collapsible widgets of the current window read and
// write open_states(): the tree draws its nodes inside one.
class OpenStatesScope {
public:
    explicit OpenStatesScope(toolkit::Context& context);
    ~OpenStatesScope();
    OpenStatesScope(const OpenStatesScope&) = delete;
    OpenStatesScope& operator=(const OpenStatesScope&) = delete;

private:
    // Where the current window keeps the storage its collapsibles use.
    ImGuiStorage** slot_;
    ImGuiStorage* previous_;
};

// Opens or closes the node at `path` of the tree `tree`.
void set_open(toolkit::Context& context, toolkit::Id tree, std::span<const std::size_t> path,
              bool open);

// The node's header row as drawn in the last frame, or nothing when it has
// not been drawn.
std::optional<toolkit::Rect> row_rect(toolkit::Context& context, toolkit::Id tree,
                               std::span<const std::size_t> path);

} // namespace arbolet
