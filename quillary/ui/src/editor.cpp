#include "quillary/editor.hpp"

#include "clipboard.hpp"
#include "confirmation.hpp"
#include "find_bar.hpp"
#include "menus.hpp"
#include "new_rows.hpp"
#include "narrowed_view.hpp"
#include "notices.hpp"
#include "reading_panel.hpp"
#include "reveal.hpp"
#include "shortcuts.hpp"
#include "tab_strip.hpp"

#include "quillary/find_session.hpp"
#include "quillary/render.hpp"

#include "arbolet/keyboard.hpp"
#include "framewick/panel.hpp"
#include "stowhold/path.hpp"
#include "toolkit/context.hpp"
#include "toolkit/dialogs.hpp"
#include "toolkit/id.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillary {

namespace {

// Fields belong to positions in the view, not to documents: whenever the
// document shown is replaced underneath (another tab, undo, reload...), a
// field being typed into lets go instead of writing its old text back.
class FieldRelease {
public:
    explicit FieldRelease(const EditorApp& app) : app_(app), seen_(app.replacements()) {}
    // After each step that may have replaced the document shown.
    void let_go_if_replaced() {
        if (app_.replacements() == seen_) return;
        seen_ = app_.replacements();
        toolkit::end_text_edit();
    }

private:
    const EditorApp& app_;
    std::uint64_t seen_;
};

// One undo step per field: a field's step ends when the keyboard leaves it,
// also when it goes straight on to another field (a click, Tab), where no
// frame passes with nothing in use.
class FieldSteps {
public:
    explicit FieldSteps(toolkit::Id area)
        : last_(toolkit::memory().get_or_insert<LastField>(toolkit::derive_id(area, "quillary::last field"))) {}
    // Once per frame, after the edits were applied: whether the field that
    // held the keyboard in the last frame has let go of it.
    bool field_left() {
        const std::optional<toolkit::Id> now = toolkit::keyboard_focus();
        const bool left = last_.field && now != last_.field;
        last_.field = now;
        return left;
    }

private:
    struct LastField {
        std::optional<toolkit::Id> field;
    };
    LastField& last_;
};

// The disk before any action: a save must not write over a change that is
// already there to be seen.
void follow_outside_changes(EditorApp& app) {
    app.follow_outside_changes();
    // Outside changes are polled without input, once a second.
    if (app.any_file()) toolkit::request_repaint_after(1.0);
    // The bar moves and the document shows as soon as it is read.
    if (app.any_reading()) toolkit::request_repaint_after(0.05);
    // The Merge button shows as soon as the answer is there.
    if (app.active_tab() && app.active_tab()->weighing()) toolkit::request_repaint_after(0.05);
}

// Each tab keeps its own selection of sections and its own search, as view
// state.
struct TabView {
    arbolet::Selection& selection;
    FindSession& find;
};

TabView view_of(const Tab& tab) {
    toolkit::Memory& memory = toolkit::memory();
    return {memory.get_or_insert<arbolet::Selection>(
                toolkit::derive_id(toolkit::make_id("quillary::selection"), tab.id())),
            memory.get_or_insert<FindSession>(toolkit::derive_id(toolkit::make_id("quillary::find"), tab.id()))};
}

// The active tab's document: the find bar, then the document view (or the
// narrowed one) and the section keys. Returns the edits asked for, against
// the document as it was drawn.
std::vector<Command> document_step(const EditorApp& app, const Tab& tab, const TabView& view,
                                   const Shortcuts& keys) {
    if (keys.find) view.find.open();
    // A document replaced underneath (undo, reload, another tab) is
    // searched again.
    view.find.follow(app.replacements());
    const toolkit::Id tree = toolkit::derive_id(toolkit::current_id(), "sections");
    if (keys.tree_action) arbolet::request_action(tree, *keys.tree_action);
    const std::optional<FindView> find = find_ui(view.find, tab.document(), tree, view.selection);

    const std::optional<std::filesystem::path> base = tab.path() ? stowhold::parent_of(*tab.path()) : std::nullopt;
    std::vector<Command> commands =
        find && view.find.narrowed()
            ? narrowed_view_ui(*view.find.narrowed(), tab, base)
            : document_ui(tab.document(), tab.schema(), base, &view.selection, find ? &*find : nullptr);
    if (keys.remove_section && view.selection.primary())
        commands.push_back(command::RemoveSection{*view.selection.primary()});
    if (keys.copy || keys.cut || keys.paste) {
        std::vector<Command> more = section_clipboard(keys, tab.document(), view.selection);
        commands.insert(commands.end(), more.begin(), more.end());
    }
    // Not into the narrowed copy, whose paths and selection are its own.
    if ((keys.add_entry || keys.new_section) && !(find && view.find.narrowed())) {
        std::vector<Command> more = new_rows(keys, tab.document(), view.selection, FieldFocus::current(), tree);
        commands.insert(commands.end(), more.begin(), more.end());
    }
    return commands;
}

} // namespace

SaveDialog toolkit_save_dialog() {
    return [](const std::filesystem::path& folder, std::string_view suggested) {
        return toolkit::context().dialogs().save_file(folder, suggested);
    };
}

OpenDialog toolkit_open_dialog() {
    return [](const std::filesystem::path& folder) { return toolkit::context().dialogs().open_file(folder); };
}

void editor_ui(EditorApp& app) {
    toolkit::StyleVars spacing(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
    // The editor's own area, so that its menu bar is a real one wherever the
    // editor is placed.
    toolkit::Child area(ImGui::GetID("editor"), ImVec2(0, 0), ImGuiWindowFlags_MenuBar);
    if (!area) return;
    FieldRelease fields(app);

    // 1. The disk and the other tabs first.
    follow_outside_changes(app);
    fields.let_go_if_replaced();

    // 2. Input, 3. each choice carried out as it is reported.
    Shortcuts keys = framewick::is_active() ? read_shortcuts() : Shortcuts{};
    const std::optional<MenuAction> menu = menu_ui(app.active_tab() && app.active_tab()->is_modified());
    ImGui::Separator();
    if (const auto action = menu ? menu : keys.action) {
        carry_out(app, *action);
        keys.add(*action);
    }
    fields.let_go_if_replaced();
    if (app.tab_count() >= 2) {
        if (const auto clicked = tab_strip(app)) app.select(*clicked);
    }
    if (keys.undo) app.undo();
    if (keys.redo) app.redo();
    fields.let_go_if_replaced();

    // 4. Draw: the notices, then the document.
    notices_ui(app);
    fields.let_go_if_replaced();
    const Tab* tab = app.active_tab();
    if (tab && tab->is_reading()) {
        if (reading_panel(*tab)) app.cancel_reading();
    } else if (tab) {
        const TabView view = view_of(*tab);
        if (const auto row = app.take_row_to_show())
            reveal(toolkit::derive_id(toolkit::current_id(), "sections"), row->section, row->entry.has_value(),
                   view.selection);
        const std::vector<Command> commands = document_step(app, *tab, view, keys);
        // 5. Apply and commit. The search looks again at a document that changed.
        if (!commands.empty()) view.find.restart();
        app.apply(commands);
        // One drag, slide or pick is one undo step, as is one focus of a field.
        const bool field_left = FieldSteps(ImGui::GetID("editor")).field_left();
        if (field_left || !toolkit::widget_in_use()) app.commit();
    }
    app.keep_journals();
    if (app.journals_busy()) toolkit::request_repaint_after(0.5);

    if (const auto answer = confirmation_ui(app)) app.answer(*answer);
    fields.let_go_if_replaced();
}

} // namespace quillary
