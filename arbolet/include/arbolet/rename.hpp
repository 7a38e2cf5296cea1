#pragma once
// Renaming a node in place.
//
// A node is in rename mode while it has an edit buffer, a request to start
// renaming is pending for it, or its rename field holds the keyboard. Losing
// the keyboard ends the rename: with Escape nothing is reported, otherwise a
// `Rename` with the text as typed (also when unchanged or empty).

#include "arbolet/color.hpp"
#include "arbolet/pass.hpp"
#include "arbolet/path.hpp"

#include "toolkit/id.hpp"

#include <string_view>

namespace arbolet {

struct Hierarchy;

bool renaming(toolkit::Id tree, const NodePath& path);
// The same for the node with the id `node`.
bool renaming(toolkit::Id node);

// Asks the node whose rename field has `rename` as its id to start renaming
// the next time it is drawn.
void focus_rename(toolkit::Id rename);

// focus_rename for a node of the pass's tree; the tree also keeps drawing
// that node until the request is honoured, wherever it is scrolled.
void request_rename(Pass& pass, const NodePath& path);

// Ends the rename of the node at `path` (reporting its buffer, if any),
// takes the keyboard from `focused` if it still has it, and selects `target`.
void commit_rename(Pass& pass, toolkit::Id focused, const NodePath& path, const NodePath& target);

// The rename field in the header row of a node in rename mode.
void rename_field_ui(const Hierarchy& settings, Pass& pass, const NodePath& path,
                     std::string_view name, toolkit::Id node, Color32 color);

} // namespace arbolet
