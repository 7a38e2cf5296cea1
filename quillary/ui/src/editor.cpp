#include "quillary/editor.hpp"

#include "find_bar.hpp"

#include "quillary/find_session.hpp"
#include "quillary/render.hpp"
#include "quillary/section_clipboard.hpp"

#include "arbolet/ids.hpp"
#include "arbolet/keyboard.hpp"
#include "framewick/confirm.hpp"
#include "framewick/panel.hpp"
#include "framewick/save.hpp"
#include "stowhold/path.hpp"
#include "toolkit/context.hpp"
#include "toolkit/dialogs.hpp"
#include "toolkit/id.hpp"
#include "toolkit/input.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quillary {

namespace {

using toolkit::Key;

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
    // A structural action from the menu, for the tree's selected section.
    std::optional<arbolet::Action> tree_action;
    // Choosing it in the menu is the confirmation the Delete key asks for.
    bool remove_section = false;
};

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
    for (const toolkit::Event& event : input.events()) {
        const auto* press = std::get_if<toolkit::KeyPress>(&event);
        if (!press || !press->modifiers.command) continue;
        if (press->key == Key::Z) (press->modifiers.shift ? keys.redo : keys.undo) = true;
        if (press->key == Key::Y) keys.redo = true;
    }
    keys.find = framewick::command_pressed(input, Key::F, false);
    if (!toolkit::keyboard_focus()) {
        keys.copy = framewick::command_pressed(input, Key::C, false);
        keys.cut = framewick::command_pressed(input, Key::X, false);
        keys.paste = framewick::command_pressed(input, Key::V, false);
    }
    return keys;
}

// Copy and cut put the selected sections on the clipboard in the file's own
// format; paste reads the clipboard as a file and returns the commands that
// put it beside the selection (then selects what it put there).
std::vector<Command> section_clipboard(const Shortcuts& keys, const Document& document,
                                       arbolet::Selection& selection) {
    if (keys.copy || keys.cut) {
        const std::vector<arbolet::NodePath> paths = selection.selected_paths();
        const std::string text = sections_text(document, paths);
        if (text.empty()) return {};
        ImGui::SetClipboardText(text.c_str());
        if (keys.cut) {
            selection.clear();
            return remove_commands(paths);
        }
        return {};
    }
    if (!keys.paste) return {};
    const char* text = ImGui::GetClipboardText();
    if (text == nullptr) return {};
    std::vector<Command> commands = paste_commands(document, text, selection.primary());
    for (const Command& c : commands) {
        if (const auto* inserted = std::get_if<command::InsertSections>(&c)) {
            arbolet::NodePath first = inserted->parent;
            first.push_back(inserted->index);
            selection.select(first);
        }
    }
    return commands;
}

void carry_out(EditorApp& app, MenuAction action) {
    switch (action) {
    case MenuAction::NewTab: app.new_tab(); break;
    case MenuAction::Open: app.open_from_dialog(); break;
    case MenuAction::Save: app.save(); break;
    case MenuAction::SaveAs: app.save_as(); break;
    case MenuAction::Reload: app.reload(); break;
    case MenuAction::CloseTab: app.close_active(); break;
    case MenuAction::Quit: app.quit(); break;
    // Carried out with the document view, which knows the selection.
    case MenuAction::CopySections:
    case MenuAction::CutSections:
    case MenuAction::PasteSections:
    case MenuAction::Find:
    case MenuAction::MoveSectionUp:
    case MenuAction::MoveSectionDown:
    case MenuAction::IndentSection:
    case MenuAction::OutdentSection:
    case MenuAction::RenameSection:
    case MenuAction::RemoveSection: break;
    }
}

// The tab that was active when the strip was last drawn, to bring a newly
// active tab into view.
struct StripShows {
    std::size_t active = SIZE_MAX;
};

// One row of tabs that scrolls sideways when they do not fit, with a list of
// all tabs beside it then, so that every tab stays in reach.
std::optional<std::size_t> tab_strip(const EditorApp& app) {
    std::optional<std::size_t> clicked;
    const std::size_t active = app.active_index();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room around each title, so a selected tab's highlight does not touch its text.
    const ImVec2 padding = style.FramePadding;
    const float height = ImGui::GetFontSize() + 2 * padding.y;

    std::vector<std::string> labels;
    std::vector<float> widths;
    float row_width = 0.0f;
    for (std::size_t i = 0; i < app.tab_count(); ++i) {
        const Tab& tab = app.tab(i);
        labels.push_back(tab.is_modified() ? tab.title() + " *" : tab.title());
        widths.push_back(std::ceil(ImGui::CalcTextSize(labels.back().c_str()).x + 2 * padding.x));
        row_width += widths.back() + style.ItemSpacing.x;
    }
    const float avail = ImGui::GetContentRegionAvail().x;
    const bool overflow = row_width - style.ItemSpacing.x > avail;
    const float list_width = ImGui::GetFrameHeight();
    const float strip_width = overflow ? std::max(1.0f, avail - list_width - style.ItemSpacing.x) : avail;

    const toolkit::Id strip_id = toolkit::derive_id(toolkit::current_id(), "tab strip");
    {
        toolkit::StyleVars no_padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        const ImGuiWindowFlags flags = overflow ? ImGuiWindowFlags_HorizontalScrollbar |
                                                      ImGuiWindowFlags_AlwaysHorizontalScrollbar
                                                : ImGuiWindowFlags_NoScrollbar;
        toolkit::Child strip(strip_id, ImVec2(strip_width, height + (overflow ? style.ScrollbarSize : 0.0f)),
                             flags);
        if (strip) {
            StripShows& shows = toolkit::memory().get_or_insert(strip_id, StripShows{});
            const bool reveal = shows.active != active;
            shows.active = active;
            for (std::size_t i = 0; i < app.tab_count(); ++i) {
                toolkit::IdScope id(static_cast<int>(i));
                if (i > 0) ImGui::SameLine();
                // The label is drawn by hand: "##" in a file name is no id marker.
                if (ImGui::Selectable("##tab", i == active, ImGuiSelectableFlags_None, ImVec2(widths[i], height)))
                    clicked = i;
                const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                toolkit::mark("editor.tab", i, rect);
                ImGui::RenderTextClipped(rect.Min, rect.Max, labels[i].c_str(), nullptr, nullptr, ImVec2(0.5f, 0.5f),
                                         &rect);
                if (reveal && i == active)
                    ImGui::ScrollToRect(ImGui::GetCurrentWindow(), rect,
                                        ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_NoScrollParent);
            }
        }
    }
    if (overflow) {
        ImGui::SameLine();
        if (ImGui::ArrowButton("##all tabs", ImGuiDir_Down)) ImGui::OpenPopup("all tabs");
        toolkit::mark("editor.all_tabs");
        toolkit::hover_text("All tabs");
        if (ImGui::BeginPopup("all tabs")) {
            for (std::size_t i = 0; i < app.tab_count(); ++i) {
                toolkit::IdScope id(static_cast<int>(i));
                const float width = ImGui::CalcTextSize(labels[i].c_str()).x;
                if (ImGui::Selectable("##listed", i == active, ImGuiSelectableFlags_None,
                                      ImVec2(width, 0.0f)))
                    clicked = i;
                const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                toolkit::mark("editor.listed_tab", i, rect);
                ImGui::RenderText(rect.Min, labels[i].c_str(), nullptr, false);
            }
            ImGui::EndPopup();
        }
    }
    ImGui::Separator();
    return clicked;
}

// A frame in the warning colour around `content`: a faint fill, a thin line.
template <class F>
void notice_frame(F&& content) {
    constexpr float margin = 8.0f;
    const ImVec4 warning = toolkit::style().warning_text;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;

    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
    ImGui::BeginGroup();
    {
        toolkit::StyleColors text(ImGuiCol_Text, warning);
        ImGui::PushTextWrapPos(right - margin - ImGui::GetWindowPos().x);
        content();
        ImGui::PopTextWrapPos();
    }
    ImGui::EndGroup();
    const ImVec2 end(right, ImGui::GetItemRectMax().y + margin);

    draw->ChannelsSetCurrent(0);
    // The warning colour at a tenth of its strength.
    ImVec4 fill = warning;
    fill.w *= 0.1f;
    draw->AddRectFilled(start, end, ImGui::ColorConvertFloat4ToU32(fill), 3.0f);
    draw->AddRect(start, end, ImGui::ColorConvertFloat4ToU32(warning), 3.0f, 0, 1.0f);
    draw->ChannelsMerge();

    ImGui::SetCursorScreenPos(ImVec2(start.x, end.y));
    ImGui::Dummy(ImVec2(end.x - start.x, 0.0f));
}

bool button_with_hover(const char* label, const char* hover) {
    const bool clicked = ImGui::Button(label);
    if (toolkit::marking()) toolkit::mark(std::string("notice.") + label);
    toolkit::hover_text(hover);
    return clicked;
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

std::optional<MenuAction> menu_ui(bool modified) {
    std::optional<MenuAction> action;
    if (!ImGui::BeginMenuBar()) return action;
    const bool open = ImGui::BeginMenu("Document");
    toolkit::mark("menu.Document");
    if (open) {
        struct Item {
            const char* label;
            const char* shortcut;
            MenuAction action;
        };
        static constexpr Item items[] = {
            {"New tab", "Ctrl+T", MenuAction::NewTab},
            {"Open\u2026", "Ctrl+O", MenuAction::Open},
            {"Reload", "Ctrl+Shift+O", MenuAction::Reload},
            {"Close tab", "Ctrl+W", MenuAction::CloseTab},
            {"Quit", "Ctrl+Q", MenuAction::Quit},
            {"Copy sections", "Ctrl+C", MenuAction::CopySections},
            {"Cut sections", "Ctrl+X", MenuAction::CutSections},
            {"Paste sections", "Ctrl+V", MenuAction::PasteSections},
            {"Find\u2026", "Ctrl+F", MenuAction::Find},
            {"Move section up", "Alt+Up", MenuAction::MoveSectionUp},
            {"Move section down", "Alt+Down", MenuAction::MoveSectionDown},
            {"Into the section above", "Alt+Right", MenuAction::IndentSection},
            {"Out of its parent", "Alt+Left", MenuAction::OutdentSection},
            {"Rename section", "F2", MenuAction::RenameSection},
            {"Remove section", "Delete, Delete", MenuAction::RemoveSection},
        };
        for (const Item& item : items) {
            if (item.action == MenuAction::CopySections || item.action == MenuAction::Find ||
                item.action == MenuAction::MoveSectionUp)
                ImGui::Separator();
            if (ImGui::MenuItem(item.label, item.shortcut)) action = item.action;
            if (toolkit::marking()) toolkit::mark(std::string("menu.") + item.label);
        }
        ImGui::EndMenu();
    }
    if (auto request = framewick::save::save_indicator(modified))
        action = *request == framewick::save::SaveRequest::Save ? MenuAction::Save : MenuAction::SaveAs;
    ImGui::EndMenuBar();
    return action;
}

std::optional<ConflictChoice> disk_conflict_ui(const Tab& tab, bool mergeable) {
    std::optional<ConflictChoice> choice;
    if (!toolkit::keyboard_focus()) {
        for (const toolkit::Event& event : toolkit::input().events()) {
            const auto* press = std::get_if<toolkit::KeyPress>(&event);
            if (!press || press->modifiers.ctrl || press->modifiers.shift || press->modifiers.alt ||
                press->modifiers.super || press->modifiers.command)
                continue;
            if (press->key == Key::R) choice = ConflictChoice::ReloadFromDisk;
            if (press->key == Key::O) choice = ConflictChoice::Overwrite;
            if (press->key == Key::M) choice = ConflictChoice::Merge;
        }
    }
    notice_frame([&] {
        const std::string text =
            tab.disk_unreadable()
                ? tab.title() + " was changed by another program and can no longer be read here (it is not "
                                "UTF-8 text, or not a file it may read). The last readable version is shown. "
                                "Saving is blocked until you choose."
                : tab.title() + " was changed by another program, and you have unsaved changes here. "
                                "Saving is blocked until you choose.";
        ImGui::TextWrapped("%s", text.c_str());
        if (button_with_hover("Reload from disk (R)", "Throw away your changes and take the version on disk"))
            choice = ConflictChoice::ReloadFromDisk;
        ImGui::SameLine();
        if (button_with_hover("Overwrite the file (O)", "Throw away the other program's changes and write yours"))
            choice = ConflictChoice::Overwrite;
        if (mergeable) {
            ImGui::SameLine();
            if (button_with_hover("Merge both (M)", "Combine the other program's changes with yours"))
                choice = ConflictChoice::Merge;
        }
    });
    return choice;
}

std::optional<ElsewhereChoice> changed_elsewhere_ui(const Tab& tab) {
    std::optional<ElsewhereChoice> choice;
    notice_frame([&] {
        const std::string text = tab.title() + " was changed in another panel. Your next edit overwrites it.";
        ImGui::TextWrapped("%s", text.c_str());
        if (button_with_hover("Take their version", "Throw away your changes here and take the other panel's"))
            choice = ElsewhereChoice::TakeTheirs;
        ImGui::SameLine();
        if (button_with_hover("Keep mine", "Throw away the other panel's version and keep yours"))
            choice = ElsewhereChoice::KeepMine;
    });
    return choice;
}

bool unwatched_ui(const Tab& tab) {
    bool read = false;
    notice_frame([&] {
        const std::string text = tab.title() +
                                 ": its folder cannot be watched, so changes other programs make to it are "
                                 "noticed only when you save.";
        ImGui::TextWrapped("%s", text.c_str());
        read = button_with_hover("OK", "Hide this notice");
    });
    return read;
}

std::optional<ConfirmAnswer> confirm_close_ui(const EditorApp& app) {
    if (!app.pending()) return std::nullopt;
    const Confirm& pending = *app.pending();
    const char* question = std::holds_alternative<confirm::Quit>(pending)       ? "Quit anyway?"
                           : std::holds_alternative<confirm::CloseTab>(pending) ? "Close it anyway?"
                                                                                : "Discard them and reload from disk?";
    std::string names;
    for (std::size_t i : app.pending_tabs()) names += (names.empty() ? "" : ", ") + app.tab(i).title();
    const std::string message = "Unsaved changes in " + names + ".\n" + question;

    const auto answer = framewick::confirm::confirm_unsaved(toolkit::context(), message);
    if (!answer) return std::nullopt;
    using Answer = framewick::confirm::UnsavedAnswer;
    switch (*answer) {
    case Answer::Save: return ConfirmAnswer::Save;
    case Answer::Discard: return ConfirmAnswer::Discard;
    case Answer::Cancel: return ConfirmAnswer::Cancel;
    }
    return std::nullopt;
}

void editor_ui(EditorApp& app) {
    toolkit::StyleVars spacing(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
    // The editor's own area, so that its menu bar is a real one wherever the
    // editor is placed.
    toolkit::Child area(ImGui::GetID("editor"), ImVec2(0, 0), ImGuiWindowFlags_MenuBar);
    if (!area) return;

    // Fields belong to positions in the view, not to documents: whenever the
    // document shown is replaced underneath (another tab, undo, reload...),
    // a field being typed into lets go instead of writing its old text back.
    std::uint64_t replacements = app.replacements();
    const auto let_fields_go = [&] {
        if (app.replacements() == replacements) return;
        replacements = app.replacements();
        toolkit::end_text_edit();
    };

    // The disk before any action: a save must not write over a change that
    // is already there to be seen.
    app.follow_outside_changes();
    // Outside changes are polled without input, once a second.
    if (app.any_file()) toolkit::request_repaint_after(1.0);
    // The Merge button shows as soon as the answer is there.
    if (app.active_tab() && app.active_tab()->weighing()) toolkit::request_repaint_after(0.05);
    let_fields_go();

    Shortcuts keys = framewick::is_active() ? read_shortcuts() : Shortcuts{};
    const std::optional<MenuAction> menu = menu_ui(app.active_tab() && app.active_tab()->is_modified());
    ImGui::Separator();
    if (const auto action = menu ? menu : keys.action) {
        carry_out(app, *action);
        keys.copy = keys.copy || action == MenuAction::CopySections;
        keys.cut = keys.cut || action == MenuAction::CutSections;
        keys.paste = keys.paste || action == MenuAction::PasteSections;
        keys.find = keys.find || action == MenuAction::Find;
        keys.tree_action = tree_action_of(*action);
        keys.remove_section = action == MenuAction::RemoveSection;
    }
    let_fields_go();

    if (app.tab_count() >= 2) {
        if (const auto clicked = tab_strip(app)) app.select(*clicked);
    }

    if (keys.undo) app.undo();
    if (keys.redo) app.redo();
    let_fields_go();

    if (const Tab* tab = app.active_tab()) {
        if (const auto mergeable = tab->conflict()) {
            const auto choice = disk_conflict_ui(*tab, *mergeable);
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            if (choice) app.resolve_conflict(*choice);
        }
        if (tab->changed_elsewhere()) {
            const auto choice = changed_elsewhere_ui(*tab);
            ImGui::Separator();
            if (choice == ElsewhereChoice::TakeTheirs) app.take_their_version();
            if (choice == ElsewhereChoice::KeepMine) app.keep_mine();
        }
        if (tab->unwatched_notice()) {
            const bool read = unwatched_ui(*tab);
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            if (read) app.dismiss_unwatched_notice();
        }
        let_fields_go();
    }
    if (const Tab* tab = app.active_tab()) {
        const std::optional<std::filesystem::path> base =
            tab->path() ? stowhold::parent_of(*tab->path()) : std::nullopt;
        // Each tab keeps its own selection of sections and its own search,
        // as view state.
        toolkit::Memory& memory = toolkit::memory();
        arbolet::Selection& selection = memory.get_or_insert<arbolet::Selection>(
            toolkit::derive_id(toolkit::make_id("quillary::selection"), tab->id()));
        FindSession& find =
            memory.get_or_insert<FindSession>(toolkit::derive_id(toolkit::make_id("quillary::find"), tab->id()));
        if (keys.find) find.open();
        // A document replaced underneath (undo, reload, another tab) is
        // searched again.
        find.follow(app.replacements());
        const toolkit::Id tree = toolkit::derive_id(toolkit::current_id(), "sections");
        if (keys.tree_action) arbolet::request_action(tree, *keys.tree_action);
        const std::optional<FindView> find_view = find_ui(find, tab->document(), tree, selection);

        std::vector<Command> commands;
        if (find_view && find.narrowed()) {
            // A view of its own (its tree's open states and selection are not
            // the whole document's), whose edits are carried over.
            toolkit::IdScope narrowed_view("narrowed");
            arbolet::Selection& narrowed_selection = memory.get_or_insert<arbolet::Selection>(
                toolkit::derive_id(toolkit::make_id("quillary::narrowed selection"), tab->id()));
            FindView view;
            view.narrowed = true;
            for (const Command& c :
                 document_ui(find.narrowed()->document, tab->schema(), base, &narrowed_selection, &view))
                if (auto carried = find.narrowed()->carry_over(c)) commands.push_back(std::move(*carried));
        } else {
            commands = document_ui(tab->document(), tab->schema(), base, &selection, find_view ? &*find_view : nullptr);
        }
        if (keys.remove_section && selection.primary()) commands.push_back(command::RemoveSection{*selection.primary()});
        if (keys.copy || keys.cut || keys.paste) {
            std::vector<Command> more = section_clipboard(keys, tab->document(), selection);
            commands.insert(commands.end(), more.begin(), more.end());
        }
        // The search looks again at a document that changed.
        if (!commands.empty()) find.restart();
        app.apply(commands);
        // One drag, slide or pick is one undo step, as is one focus of a field.
        if (!toolkit::widget_in_use()) app.commit();
    }

    if (const auto answer = confirm_close_ui(app)) app.answer(*answer);
    let_fields_go();
}

} // namespace quillary
