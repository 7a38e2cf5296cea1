#pragma once
// The rename field in a header row, and the steps of a pass that start and
// end a rename.

#include "arbolet/detail/pass.hpp"
#include "arbolet/detail/row.hpp"
#include "arbolet/path.hpp"

#include "toolkit/id.hpp"

#include <string_view>

namespace arbolet {
struct Hierarchy;
} // namespace arbolet

namespace arbolet::detail {

// focus_rename for a node of the pass's tree; the tree also keeps drawing
// that node until the request is honoured, wherever it is scrolled.
void request_rename(Pass& pass, const NodePath& path);

// Ends the rename of the node at `path` (reporting its buffer, if any),
// takes the keyboard from `focused` if it still has it, and selects `target`.
void commit_rename(Pass& pass, toolkit::Id focused, const NodePath& path, const NodePath& target);

// The rename field in the header row of a node in rename mode.
void rename_field_ui(const Hierarchy& settings, Pass& pass, const NodePath& path,
                     std::string_view name, toolkit::Id node, PremultipliedColor color);

} // namespace arbolet::detail
