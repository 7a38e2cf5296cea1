/*
 * Turns key presses, or an action asked for by code, into selection steps, opened or closed rows,
 * and queued edits of a tree. navigate takes a stored request first; failing that it looks up this
 * frame's presses in the binding table, and apply_action carries out the result on the primary's
 * row. Edits are only pushed onto the pass as changes, with paths as they stand now, while a moved
 * node's selection is already set to its landing path.
 */
#include "arbolet/keyboard.hpp"

#include "navigation.hpp"
#include "rename_field.hpp"

#include "arbolet/hierarchy.hpp"
#include "arbolet/ids.hpp"

#include "toolkit/context.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

namespace arbolet {
namespace {

using toolkit::Key;
using Kind = Action::Kind;

// The first matching entry wins, and matches lets extra Shift or Alt through, so entries that need
// a modifier stand before the plain one for the same key. Shift+Up thus reaches the extend entry
// before the navigate one.
constexpr std::array<Binding, 26> table{{
    {false, false, true, Key::Up, Action::of(Kind::MoveUp)},
    {false, false, true, Key::Down, Action::of(Kind::MoveDown)},
    {false, true, false, Key::Up, Action::extend(Step::Up)},
    {false, true, false, Key::Down, Action::extend(Step::Down)},
    {false, true, false, Key::PageUp, Action::extend(Step::PageUp)},
    {false, true, false, Key::PageDown, Action::extend(Step::PageDown)},
    {false, true, false, Key::Home, Action::extend(Step::First)},
    {false, true, false, Key::End, Action::extend(Step::Last)},
    {true, true, false, Key::Home, Action::extend(Step::First)},
    {true, true, false, Key::End, Action::extend(Step::Last)},
    {true, false, false, Key::Home, Action::navigate(Step::First)},
    {true, false, false, Key::End, Action::navigate(Step::Last)},
    {true, false, false, Key::A, Action::of(Kind::SelectAll)},
    {false, false, true, Key::Right, Action::of(Kind::Indent)},
    {false, false, true, Key::Left, Action::of(Kind::Outdent)},
    {false, false, false, Key::Up, Action::navigate(Step::Up)},
    {false, false, false, Key::Down, Action::navigate(Step::Down)},
    {false, false, false, Key::PageUp, Action::navigate(Step::PageUp)},
    {false, false, false, Key::PageDown, Action::navigate(Step::PageDown)},
    {false, false, false, Key::Home, Action::navigate(Step::First)},
    {false, false, false, Key::End, Action::navigate(Step::Last)},
    {false, false, false, Key::Left, Action::of(Kind::Left)},
    {false, false, false, Key::Right, Action::of(Kind::Right)},
    {false, false, false, Key::F2, Action::of(Kind::StartRename)},
    {false, false, false, Key::Delete, Action::of(Kind::Delete)},
    {false, false, false, Key::Enter, Action::of(Kind::Activate)},
}};

bool same_key(Key wanted, Key pressed) {
    // The keypad's Enter is Enter.
    return pressed == wanted || (wanted == Key::Enter && pressed == Key::KeypadEnter);
}

// The command modifier must agree exactly, while Shift and Alt count only when the binding asks
// for them: Shift+Delete still matches Delete, command with Delete does not.
bool matches(const Binding& binding, const toolkit::KeyPress& press) {
    return same_key(binding.key, press.key) && (!binding.shift || press.modifiers.shift) &&
           (!binding.alt || press.modifiers.alt) && press.modifiers.command == binding.command;
}

// Rows per page: the clip height over the height of the row's rectangle.
std::size_t page_size(const detail::Pass& pass, const NodePath& path) {
    // Falls back to one row when the rectangle is unknown or has no height, or when less than one
    // row fits, so a page step still moves. A clip height of 250 with rows of 20 gives 12.5, hence
    // 12.
    const std::optional<toolkit::Rect> rect = row_rect(toolkit::context(), pass.tree_id(), path);
    if (!rect || !(rect->height() > 0.0f)) return 1;
    const float rows = std::floor(ImGui::GetCurrentWindow()->ClipRect.GetHeight() / rect->height());
    if (!std::isfinite(rows) || rows < 1.0f) return 1;
    return static_cast<std::size_t>(rows);
}

// Needs n of at least 1, since n - 1 would wrap at zero; steps stop at the ends. With i = 3, n =
// 10 and page = 12, PageUp gives 0 and PageDown gives min(15, 9) = 9.
std::size_t step_target(Step step, std::size_t i, std::size_t n, std::size_t page) {
    switch (step) {
    case Step::Up: return i == 0 ? 0 : i - 1;
    case Step::Down: return std::min(i + 1, n - 1);
    case Step::PageUp: return i > page ? i - page : 0;
    case Step::PageDown: return std::min(i + page, n - 1);
    case Step::First: return 0;
    case Step::Last: return n - 1;
    }
    return i;
}

// A text field held the keyboard when this frame's keys came in; it may have
// let go of it on one of them (Enter, Escape), which is then not the tree's.
bool field_had_keyboard() {
    const ImGuiContext& g = *GImGui;
    // Both ids can be 0 when nothing was active and no field has state, hence the test against 0.
    return g.ActiveIdPreviousFrame != 0 && g.ActiveIdPreviousFrame == g.InputTextState.ID;
}

NodePath with_last(NodePath path, std::size_t last) {
    path.back() = last;
    return path;
}

} // namespace

std::span<const Binding> bindings() {
    return table;
}

// Leaves the action under a key made from the tree's id; navigate takes it out and must derive the
// key from the same string.
void request_action(toolkit::Id tree, Action action) {
    toolkit::memory().insert(toolkit::derive_id(tree, "arbolet::requested action"), action);
}

// Goes through the table first and the events second, so the table's order, not the order of the
// presses, picks the action.
std::optional<Action> Action::pressed() {
    toolkit::FrameInput& input = toolkit::input();
    for (const Binding& binding : table) {
        const bool any = std::any_of(input.events().begin(), input.events().end(), [&](const toolkit::Event& e) {
            const auto* press = std::get_if<toolkit::KeyPress>(&e);
            return press && matches(binding, *press);
        });
        if (!any) continue;
        // Takes every press that fits the binding, so two Up presses in one frame make one step.
        input.consume_keys([&](const toolkit::KeyPress& press) { return matches(binding, press); });
        return binding.action;
    }
    return std::nullopt;
}

namespace detail {

void navigate(const Hierarchy& settings, Pass& pass) {
    Selection* selection = pass.selection();
    if (!selection) return;
    // Taken out before the row is looked up, so a request made while the primary has no row is
    // dropped, not kept for later. It does not depend on which tree owns the keyboard.
    const std::optional<Action> requested =
        toolkit::memory().remove<Action>(toolkit::derive_id(pass.tree_id(), "arbolet::requested action"));
    if (requested) {
        const std::optional<std::size_t> row =
            selection->primary() ? pass.find_row(*selection->primary()) : std::nullopt;
        if (row) apply_action(settings, pass, *row, *requested);
        toolkit::request_repaint();
        return;
    }
    if (!owns_keyboard(pass.tree_id())) return;

    const std::optional<toolkit::Id> focus = toolkit::keyboard_focus();
    std::optional<Action> action;
    bool rename_case = false;
    if (!focus) {
        // Comes before clear_on_escape, or the Escape that ended a text field would go on to clear
        // the selection too.
        if (field_had_keyboard()) return;
        if (pass.clear_on_escape()) return;
        action = Action::pressed();
        if (!action) return;
    } else {
        // With the focus elsewhere the keys are left alone, except in the primary's own rename
        // field, where Up and Down commit the name and select the neighbouring row.
        if (!selection->primary() || *focus != rename_id(pass.tree_id(), *selection->primary())) return;
        action = Action::pressed();
        if (!action || !(*action == Action::navigate(Step::Up) || *action == Action::navigate(Step::Down)))
            return;
        rename_case = true;
    }

    const std::vector<Row>& rows = pass.rows();
    const std::optional<std::size_t> row =
        selection->primary() ? pass.find_row(*selection->primary()) : std::nullopt;
    // With no primary row the key only selects the first row, whatever its action: Delete removes
    // nothing here.
    if (!row) {
        if (!rows.empty()) selection->select(pass.row_path(0));
        toolkit::request_repaint();
        return;
    }
    if (!rename_case) {
        apply_action(settings, pass, *row, *action);
        toolkit::request_repaint();
        return;
    }
    // Copied because commit_rename changes the selection. At the first or last row there is
    // nowhere to go, and the rename stays open.
    const NodePath primary = *selection->primary();
    if (action->step == Step::Down && *row + 1 < rows.size())
        commit_rename(pass, *focus, primary, pass.row_path(*row + 1));
    else if (action->step == Step::Up && *row > 0)
        commit_rename(pass, *focus, primary, pass.row_path(*row - 1));
}

void apply_action(const Hierarchy& settings, Pass& pass, std::size_t i, Action action) {
    const std::vector<Row>& rows = pass.rows();
    if (i >= rows.size()) return;
    const std::size_t n = rows.size();
    const Row& row = rows[i];
    const NodePath path = pass.row_path(i);
    const std::size_t last = path.back();
    Selection* selection = pass.selection();
    auto select = [&](const NodePath& target) {
        if (selection) selection->select(target);
    };
    const bool structural = settings.editing != Editing::ReadOnly;

    switch (action.kind) {
    case Kind::Navigate:
    case Kind::Extend: {
        const std::size_t target = step_target(action.step, i, n, page_size(pass, path));
        if (action.kind == Kind::Extend && settings.multi_select && selection)
            select_range(*selection, pass.row_paths(), pass.row_path(target));
        else
            select(pass.row_path(target));
        break;
    }
    case Kind::Left:
        // An open row with children closes first; a second Left goes to the parent, and a closed
        // top-level row stays put.
        if (row.child_count > 0 && row.open)
            set_open(toolkit::context(), pass.tree_id(), path, false);
        else if (path.size() >= 2)
            select(NodePath(path.begin(), path.end() - 1));
        break;
    case Kind::Right:
        if (row.child_count == 0) break;
        if (!row.open)
            set_open(toolkit::context(), pass.tree_id(), path, true);
        else if (i + 1 < n)
            select(pass.row_path(i + 1));
        break;
    case Kind::Indent: {
        if (!structural || last == 0) break;
        const NodePath sibling = with_last(path, last - 1);
        const std::optional<std::size_t> at = pass.find_row(sibling);
        if (!at || !rows[*at].accepts_children) break;
        // The node comes from outside the sibling, so the old child count is its landing index:
        // {2, 1} with a sibling {2, 0} of 3 children becomes {2, 0, 3}.
        const std::size_t count = rows[*at].child_count;
        pass.changes.push_back(change::Move{path, sibling, count});
        NodePath moved = sibling;
        moved.push_back(count);
        select(moved);
        break;
    }
    case Kind::Outdent: {
        if (!structural || path.size() < 2) break;
        NodePath grandparent(path.begin(), path.end() - 2);
        // The node lands just after its former parent: for {2, 1, 4}, k is 1, the move goes to
        // index 2 of {2}, and {2, 2} is selected.
        const std::size_t k = path[path.size() - 2];
        pass.changes.push_back(change::Move{path, grandparent, k + 1});
        grandparent.push_back(k + 1);
        select(grandparent);
        break;
    }
    case Kind::StartRename:
        if (settings.renamable) request_rename(pass, path);
        break;
    case Kind::Delete: {
        if (!structural) break;
        // As two clicks on the row's ×: the first press arms it (the row
        // shows it armed), a second one within the confirm time removes.
        toolkit::Memory& memory = toolkit::memory();
        const toolkit::FrameInput& input = toolkit::input();
        const toolkit::Id button = remove_button_id(node_id(pass.tree_id(), path));
        const Armed* armed = memory.get<Armed>(armed_key());
        // The id ties the arming to one row: Delete on another row replaces the record and removes
        // nothing.
        if (armed && armed->id == button && input.time() - armed->time < settings.confirm_timeout) {
            memory.remove<Armed>(armed_key());
            pass.changes.push_back(change::Remove{path});
        } else {
            memory.insert(armed_key(), Armed{button, input.time(), input.pass_nr()});
        }
        break;
    }
    case Kind::SelectAll:
        if (settings.multi_select && selection) selection->select_all(pass.row_paths());
        break;
    case Kind::Activate:
        if (selection) selection->activated = true;
        break;
    case Kind::MoveUp:
    case Kind::MoveDown: {
        if (settings.editing != Editing::Full) break;
        if (action.kind == Kind::MoveUp && last == 0) break;
        // MoveUp at index 0 is stopped above, where last - 1 would wrap; MoveDown past the last
        // sibling fails in find_row.
        const NodePath sibling = with_last(path, action.kind == Kind::MoveUp ? last - 1 : last + 1);
        if (!pass.find_row(sibling)) break;
        pass.changes.push_back(change::Swap{path, sibling});
        select(sibling);
        break;
    }
    }
}

} // namespace detail
} // namespace arbolet
