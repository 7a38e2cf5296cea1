#pragma once
// What the user asked for in this frame by key, with a menu choice counted as
// its key: read once, before anything is drawn.

#include "menus.hpp"

#include "arbolet/keyboard.hpp"

#include <optional>

namespace quillary {

struct Shortcuts {
    std::optional<MenuAction> action;
    bool undo = false;
    bool redo = false;
    // Of the selected sections; only while no text field has the keyboard,
    // which takes these keys for its own text.
    bool copy = false;
    bool cut = false;
    bool paste = false;
    bool find = false;
    // To the selected section, or the document's own entries.
    bool add_entry = false;
    // After the selected section, or at the end.
    bool new_section = false;
    // A structural action from the menu, for the tree's selected section.
    std::optional<arbolet::Action> tree_action;
    // Choosing it in the menu is the confirmation the Delete key asks for.
    bool remove_section = false;

    // The menu's choice, for the document view as if its key was pressed.
    void add(MenuAction chosen);
};

// This frame's shortcuts from the toolkit's input.
Shortcuts read_shortcuts();

} // namespace quillary
