#pragma once
// Renaming a node in place.
//
// A node is in rename mode while it has an edit buffer, a request to start
// renaming is pending for it, or its rename field holds the keyboard. Losing
// the keyboard ends the rename: with Escape nothing is reported, otherwise a
// `Rename` with the text as typed (also when unchanged or empty).

#include "arbolet/path.hpp"

#include "toolkit/id.hpp"

namespace arbolet {

bool renaming(toolkit::Id tree, const NodePath& path);
// The same for the node with the id `node`.
bool renaming(toolkit::Id node);

// Asks the node whose rename field has `rename` as its id (rename_id) to start
// renaming the next time it is drawn.
void focus_rename(toolkit::Id rename);

} // namespace arbolet
