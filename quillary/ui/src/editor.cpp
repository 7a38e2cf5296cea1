#include "quillary/editor.hpp"

#include "quillary/render.hpp"

#include "framewick/confirm.hpp"
#include "framewick/panel.hpp"
#include "framewick/save.hpp"
#include "stowhold/path.hpp"
#include "toolkit/context.hpp"
#include "toolkit/dialogs.hpp"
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
};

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
    return keys;
}

void report_save_failure(std::string_view text) {
    std::fprintf(stderr, "save failed: %.*s\n", static_cast<int>(text.size()), text.data());
}

void clamp_active(EditorApp& app) {
    const std::size_t count = std::max<std::size_t>(app.tabs.size(), 1);
    if (app.active > count - 1) app.active = count - 1;
}

void remove_tab(EditorApp& app, std::size_t index) {
    app.close_tab(index);
    clamp_active(app);
}

void open_file(EditorApp& app) {
    const Tab* tab = app.active_tab();
    const std::filesystem::path folder =
        tab ? tab->doc.document().dialog_directory()
            : stowhold::Document<Document>(Document{}).dialog_directory();
    if (auto chosen = toolkit::context().dialogs().open_file(folder))
        app.tabs.push_back(Tab::open_with(*chosen, app.store));
    app.active = app.tabs.size() - 1;
}

void carry_out(EditorApp& app, MenuAction action) {
    switch (action) {
    case MenuAction::NewTab:
        app.new_tab();
        break;
    case MenuAction::Open:
        open_file(app);
        break;
    case MenuAction::Save:
        app.save_tab(app.active);
        break;
    case MenuAction::SaveAs:
        app.ask_save_path();
        break;
    case MenuAction::Reload:
        if (Tab* tab = app.active_tab()) {
            if (tab->is_modified()) {
                app.pending = confirm::Reload{app.active};
            } else {
                toolkit::end_text_edit();
                tab->reload();
            }
        }
        break;
    case MenuAction::CloseTab:
        if (app.tabs.size() == 1) {
            carry_out(app, MenuAction::Quit);
        } else if (app.active_tab() && app.active_tab()->is_modified()) {
            app.pending = confirm::CloseTab{app.active};
        } else {
            remove_tab(app, app.active);
        }
        break;
    case MenuAction::Quit:
        if (app.is_modified())
            app.pending = confirm::Quit{};
        else
            app.quit = true;
        break;
    }
}

// The tab that was active when the strip was last drawn, to bring a newly
// active tab into view.
struct StripShows {
    std::size_t active = SIZE_MAX;
};

// One row of tabs that scrolls sideways when they do not fit, with a list of
// all tabs beside it then, so that every tab stays in reach.
void tab_strip(EditorApp& app) {
    std::optional<std::size_t> clicked;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room around each title, so a selected tab's highlight does not touch its text.
    const ImVec2 padding = style.FramePadding;
    const float height = ImGui::GetFontSize() + 2 * padding.y;

    std::vector<std::string> labels;
    std::vector<float> widths;
    float row_width = 0.0f;
    for (const Tab& tab : app.tabs) {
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
            const bool reveal = shows.active != app.active;
            shows.active = app.active;
            for (std::size_t i = 0; i < app.tabs.size(); ++i) {
                toolkit::IdScope id(static_cast<int>(i));
                if (i > 0) ImGui::SameLine();
                // The label is drawn by hand: "##" in a file name is no id marker.
                if (ImGui::Selectable("##tab", i == app.active, ImGuiSelectableFlags_None, ImVec2(widths[i], height)))
                    clicked = i;
                const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                toolkit::mark("editor.tab", i, rect);
                ImGui::RenderTextClipped(rect.Min, rect.Max, labels[i].c_str(), nullptr, nullptr, ImVec2(0.5f, 0.5f),
                                         &rect);
                if (reveal && i == app.active)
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
            for (std::size_t i = 0; i < app.tabs.size(); ++i) {
                toolkit::IdScope id(static_cast<int>(i));
                const float width = ImGui::CalcTextSize(labels[i].c_str()).x;
                if (ImGui::Selectable("##listed", i == app.active, ImGuiSelectableFlags_None,
                                      ImVec2(width, 0.0f)))
                    clicked = i;
                const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                toolkit::mark("editor.listed_tab", i, rect);
                ImGui::RenderText(rect.Min, labels[i].c_str(), nullptr, false);
            }
            ImGui::EndPopup();
        }
    }
    if (clicked) app.active = *clicked;
    ImGui::Separator();
}

// Another tab on the same file may have saved exactly this tab's edits;
// then there is nothing to choose between.
bool disk_holds_tab_text(const Tab& tab) {
    const auto& document = tab.doc.document();
    if (!document.path()) return false;
    const auto bytes = stowhold::read_whole_file(*document.path());
    return bytes && *bytes == document.value_text();
}

// Catches every tab up with the other tabs on its file and with the disk.
void follow_outside_changes(EditorApp& app) {
    bool any_path = false;
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        Tab& tab = app.tabs[i];
        bool replaced = false;
        if (tab.doc.handle() && tab.doc.handle()->version() != tab.doc.seen_version()) {
            replaced = tab.doc.sync() == stowhold::SyncOutcome::Taken;
            tab.changed_elsewhere = !replaced;
        }
        const auto change = tab.doc.edit([](auto& d) { return d.poll(); });
        if (change == stowhold::DiskChange::Conflict) {
            if (disk_holds_tab_text(tab)) {
                tab.reload();
                replaced = true;
            } else {
                tab.conflict = tab.weigh_conflict();
            }
        }
        replaced = replaced || change == stowhold::DiskChange::Reloaded;
        // A field being typed into must not write its old text over the new one.
        if (replaced && i == app.active) toolkit::end_text_edit();
        any_path = any_path || tab.path().has_value();
    }
    if (any_path) toolkit::request_repaint_after(1.0);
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
    toolkit::hover_text(hover);
    return clicked;
}

void resolve_disk_conflict(Tab& tab, ConflictChoice choice) {
    switch (choice) {
    case ConflictChoice::ReloadFromDisk:
        toolkit::end_text_edit();
        tab.reload();
        break;
    case ConflictChoice::Overwrite: {
        tab.conflict.reset();
        auto result = tab.doc.edit([](auto& d) { return d.save(); });
        if (!result && result.error().kind() != stowhold::SaveError::Kind::NoPath)
            report_save_failure(result.error().text());
        break;
    }
    case ConflictChoice::Merge:
        if (tab.conflict == true) {
            toolkit::end_text_edit();
            if (tab.doc.edit([](auto& d) { return d.merge_disk(); })) tab.conflict.reset();
        }
        break;
    }
}

} // namespace

SaveDialog toolkit_save_dialog() {
    return [](const std::filesystem::path& folder, std::string_view suggested) {
        return toolkit::context().dialogs().save_file(folder, suggested);
    };
}

std::optional<MenuAction> menu_ui(bool modified) {
    std::optional<MenuAction> action;
    if (!ImGui::BeginMenuBar()) return action;
    if (ImGui::BeginMenu("Document")) {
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
        };
        for (const Item& item : items)
            if (ImGui::MenuItem(item.label, item.shortcut)) action = item.action;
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
        const std::string text = tab.title() +
                                 " was changed by another program, and you have unsaved changes here. "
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

void changed_elsewhere_ui(Tab& tab) {
    bool take = false;
    bool keep = false;
    notice_frame([&] {
        const std::string text = tab.title() + " was changed in another panel. Your next edit overwrites it.";
        ImGui::TextWrapped("%s", text.c_str());
        take = button_with_hover("Take their version", "Throw away your changes here and take the other panel's");
        ImGui::SameLine();
        keep = button_with_hover("Keep mine", "Throw away the other panel's version and keep yours");
    });
    if (take) {
        toolkit::end_text_edit();
        if (tab.doc.take_handle_version()) tab.changed_elsewhere = false;
    } else if (keep) {
        tab.changed_elsewhere = false;
        tab.doc.publish_over();
    }
}

void confirm_close_ui(EditorApp& app) {
    if (!app.pending) return;
    const Confirm pending = *app.pending;

    std::vector<std::size_t> concerned;
    const char* question = "";
    if (std::holds_alternative<confirm::Quit>(pending)) {
        for (std::size_t i = 0; i < app.tabs.size(); ++i)
            if (app.tabs[i].is_modified()) concerned.push_back(i);
        question = "Quit anyway?";
    } else if (const auto* close = std::get_if<confirm::CloseTab>(&pending)) {
        if (close->index < app.tabs.size()) concerned.push_back(close->index);
        question = "Close it anyway?";
    } else if (const auto* reload = std::get_if<confirm::Reload>(&pending)) {
        if (reload->index < app.tabs.size()) concerned.push_back(reload->index);
        question = "Discard them and reload from disk?";
    }
    std::string names;
    for (std::size_t i : concerned) names += (names.empty() ? "" : ", ") + app.tabs[i].title();
    const std::string message = "Unsaved changes in " + names + ".\n" + question;

    const auto answer = framewick::confirm::confirm_unsaved(toolkit::context(), message);
    if (!answer) return;
    app.pending.reset();
    using Answer = framewick::confirm::UnsavedAnswer;
    if (*answer == Answer::Cancel) return;
    if (*answer == Answer::Save) {
        for (std::size_t i : concerned) app.save_tab(i);
        for (std::size_t i : concerned) {
            if (i < app.tabs.size() && app.tabs[i].is_modified()) {
                app.pending = pending;
                return;
            }
        }
    }
    if (std::holds_alternative<confirm::Quit>(pending)) {
        app.quit = true;
    } else if (const auto* close = std::get_if<confirm::CloseTab>(&pending)) {
        if (close->index < app.tabs.size()) remove_tab(app, close->index);
    } else if (const auto* reload = std::get_if<confirm::Reload>(&pending)) {
        if (reload->index < app.tabs.size()) {
            toolkit::end_text_edit();
            app.tabs[reload->index].reload();
        }
    }
}

void editor_ui(EditorApp& app) {
    toolkit::StyleVars spacing(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
    // The editor's own area, so that its menu bar is a real one wherever the
    // editor is placed.
    toolkit::Child area(ImGui::GetID("editor"), ImVec2(0, 0), ImGuiWindowFlags_MenuBar);
    if (!area) return;

    const Shortcuts keys = framewick::is_active() ? read_shortcuts() : Shortcuts{};
    const bool modified = app.active_tab() && app.active_tab()->is_modified();

    const std::optional<MenuAction> menu = menu_ui(modified);
    ImGui::Separator();
    if (const auto action = menu ? menu : keys.action) {
        const std::size_t tabs_before = app.tabs.size();
        const std::size_t active_before = app.active;
        carry_out(app, *action);
        // Fields belong to positions in the view, not to documents: a field
        // being typed into must not carry its text over into another tab.
        if (app.tabs.size() != tabs_before || app.active != active_before) toolkit::end_text_edit();
    }
    clamp_active(app);

    if (app.tabs.size() >= 2) tab_strip(app);

    follow_outside_changes(app);

    Tab* tab = app.active_tab();
    if (!tab) {
        confirm_close_ui(app);
        return;
    }
    if (keys.undo || keys.redo) toolkit::end_text_edit();
    if (keys.undo) tab->doc.edit([](auto& d) { d.undo(); });
    if (keys.redo) tab->doc.edit([](auto& d) { d.redo(); });

    if (tab->conflict) {
        if (auto choice = disk_conflict_ui(*tab, *tab->conflict)) resolve_disk_conflict(*tab, *choice);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
    }
    if (tab->changed_elsewhere) {
        changed_elsewhere_ui(*tab);
        ImGui::Separator();
    }

    const std::optional<std::filesystem::path> base =
        tab->path() ? stowhold::parent_of(*tab->path()) : std::nullopt;
    const std::vector<Command> commands =
        document_ui(tab->doc.document().value(), tab->schema, base);
    for (const Command& command : commands) tab->apply(command);

    if (!toolkit::widget_in_use()) tab->doc.edit([](auto& d) { d.commit(); });

    confirm_close_ui(app);
}

} // namespace quillary
