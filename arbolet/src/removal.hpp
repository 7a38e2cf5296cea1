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

// Draws the button of the node `node` at the right end of the current row,
// wherever the row's parts before it end. The "×" shows only while the row
// is hovered (or the button is armed), but the button can be clicked either
// way; armed, it is filled with the error colour.
Removal removal_button(const Hierarchy& settings, toolkit::Id node, bool row_hovered);

// The width the button takes at the end of a row.
float removal_button_width();

// Run once at the end of every pass: a click anywhere in a later frame than
// the arming one disarms the armed button.
void disarm_on_unrelated_click();

} // namespace arbolet::detail
