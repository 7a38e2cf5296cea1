#pragma once
// Keys of a tree with a lent selection: moving the selection, opening and
// closing nodes, moving nodes, renaming, removing.
//
// Keys act on the primary selected row, only in the tree that took the last
// selection click (or in any tree until one did), and only while no text field
// holds the keyboard, except that Up and Down end a rename and move on.

#include "toolkit/id.hpp"
#include "toolkit/keys.hpp"

#include <optional>
#include <span>

namespace arbolet {

enum class Step { Up, Down, PageUp, PageDown, First, Last };

struct Action {
    enum class Kind {
        Navigate,
        Extend,
        Left,
        Right,
        Indent,
        Outdent,
        StartRename,
        Delete,
        SelectAll,
        Activate,
        MoveUp,
        MoveDown,
    };

    Kind kind = Kind::Navigate;
    Step step = Step::Up; // for Navigate and Extend

    static constexpr Action navigate(Step step) { return {Kind::Navigate, step}; }
    static constexpr Action extend(Step step) { return {Kind::Extend, step}; }
    static constexpr Action of(Kind kind) { return {kind, Step::Up}; }

    // The action of this frame's key presses: the first binding, in table
    // order, that matches any press wins, and the presses it matches are
    // consumed. Nothing is consumed when no binding matches.
    static std::optional<Action> pressed();

    friend constexpr bool operator==(const Action&, const Action&) = default;
};

// One row of the key table. Shift and Alt must be held when listed (more may
// be held); the command modifier must be held exactly when listed.
struct Binding {
    bool command = false;
    bool shift = false;
    bool alt = false;
    toolkit::Key key = toolkit::Key::Unknown;
    Action action;
};

std::span<const Binding> bindings();

// Carries out `action` on the selected row of the tree `tree` when it is next
// drawn, as its key would (a host's menu item, say), whoever has the keyboard.
void request_action(toolkit::Id tree, Action action);

} // namespace arbolet
