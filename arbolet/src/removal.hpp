#pragma once
// The two-click remove button at the end of each row.
//
// The first click arms the button; a second click on it within the tree's
// `confirm_timeout` removes the node (with Ctrl: keeping what it holds). Only
// one button in the whole program is armed at a time (an `Armed` under
// armed_key()), and any other click disarms it.

#include "toolkit/id.hpp"

namespace arbolet {
struct Hierarchy;
} // namespace arbolet

namespace arbolet::detail {

enum class Removal {
    Nothing,
    Remove,       // the node with everything in it
    KeepContents, // the node only; its contents take its place
};

// Draws the button of the node `node` right-aligned in the rest of the
// current row. The "×" shows only while the row is hovered (or the button is
// armed), but the button can be clicked either way.
Removal removal_button(const Hierarchy& settings, toolkit::Id node, bool row_hovered);

// Run once at the end of every pass: a click anywhere in a later frame than
// the arming one disarms the armed button.
void disarm_on_unrelated_click();

} // namespace arbolet::detail
