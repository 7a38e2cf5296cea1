/*
 * Turns this frame's key presses into one Shortcuts value, and lets a menu choice be merged into
 * it afterwards through add(). File and tab commands end up in `action`; editing commands set
 * flags of their own, so several can be true in the same frame.
 */
#include "shortcuts.hpp"

#include "framewick/panel.hpp"
#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/text_edit.hpp"

namespace quillary {

namespace {

using toolkit::Key;

// Empty for a choice that is not one of these five; add() relies on that to clear tree_action.
std::optional<arbolet::Action> tree_action_of(MenuAction action) {
    using Kind = arbolet::Action::Kind;
    switch (action) {
    case MenuAction::MoveSectionUp: return arbolet::Action::of(Kind::MoveUp);
    case MenuAction::MoveSectionDown: return arbolet::Action::of(Kind::MoveDown);
    case MenuAction::IndentSection: return arbolet::Action::of(Kind::Indent);
    case MenuAction::OutdentSection: return arbolet::Action::of(Kind::Outdent);
    case MenuAction::RenameSection: return arbolet::Action::of(Kind::StartRename);
    default: return std::nullopt;
    }
}

} // namespace

// Leaves `action` alone, so a choice such as Save or Quit has no effect here. The flags are or-ed,
// which keeps a key pressed in the same frame from being lost.
void Shortcuts::add(MenuAction chosen) {
    undo = undo || chosen == MenuAction::Undo;
    redo = redo || chosen == MenuAction::Redo;
    copy = copy || chosen == MenuAction::CopySections;
    cut = cut || chosen == MenuAction::CutSections;
    paste = paste || chosen == MenuAction::PasteSections;
    find = find || chosen == MenuAction::Find;
    add_entry = add_entry || chosen == MenuAction::AddEntry;
    new_section = new_section || chosen == MenuAction::NewSection;
    // These two are assigned, not or-ed: a later call with another choice, say Undo, resets both.
    tree_action = tree_action_of(chosen);
    remove_section = chosen == MenuAction::RemoveSection;
}

Shortcuts read_shortcuts() {
    Shortcuts keys;
    const toolkit::FrameInput& input = toolkit::input();
    struct Binding {
        Key key;
        bool shift;
        MenuAction action;
    };
    // Tested in this order; the last match wins.
    static constexpr Binding bindings[] = {
        {Key::T, false, MenuAction::NewTab}, {Key::O, false, MenuAction::Open},
        {Key::O, true, MenuAction::Reload},  {Key::S, false, MenuAction::Save},
        {Key::S, true, MenuAction::SaveAs},  {Key::W, false, MenuAction::CloseTab},
        {Key::Q, false, MenuAction::Quit},
    };
    for (const Binding& b : bindings)
        if (framewick::command_pressed(input, b.key, b.shift)) keys.action = b.action;
    // Undo and redo are taken from the events themselves: Z gives undo, Z with Shift redo, and Y
    // redo whatever Shift is. They are read even while a field has the keyboard, unlike copy, cut
    // and paste below.
    for (const toolkit::Event& event : input.events()) {
        const auto* press = std::get_if<toolkit::KeyPress>(&event);
        if (!press || !press->modifiers.command) continue;
        if (press->key == Key::Z) (press->modifiers.shift ? keys.redo : keys.undo) = true;
        if (press->key == Key::Y) keys.redo = true;
    }
    keys.find = framewick::command_pressed(input, Key::F, false);
    keys.add_entry = framewick::command_pressed(input, Key::E, false);
    keys.new_section = framewick::command_pressed(input, Key::N, false);
    if (!toolkit::keyboard_focus()) {
        keys.copy = framewick::command_pressed(input, Key::C, false);
        keys.cut = framewick::command_pressed(input, Key::X, false);
        keys.paste = framewick::command_pressed(input, Key::V, false);
    }
    return keys;
}

} // namespace quillary
