/*
 * Draws the menu bar from constant tables and turns a pick into one MenuAction. menu_ui passes a
 * single optional through the three menus and then the save indicator, so a later choice replaces
 * an earlier one and the caller gets at most one per frame. The shortcut texts in the tables are
 * only shown beside the labels; nothing here reads those keys. carry_out is a separate step for
 * the result: it acts on the tab and file actions and passes over the others without effect.
 */
#include "menus.hpp"

#include "framewick/save.hpp"
#include "toolkit/context.hpp"
#include "toolkit/mark.hpp"

#include <imgui.h>

#include <iterator>
#include <span>
#include <string>

namespace quillary {

namespace {

struct Item {
    const char* label;
    const char* shortcut;
    MenuAction action;
    bool separator_before = false;
};

// The files and tabs.
constexpr Item file_items[] = {
    {"New tab", "Ctrl+T", MenuAction::NewTab},
    {"Open\u2026", "Ctrl+O", MenuAction::Open},
    {"Save", "Ctrl+S", MenuAction::Save, true},
    {"Save as\u2026", "Ctrl+Shift+S", MenuAction::SaveAs},
    {"Reload", "Ctrl+Shift+O", MenuAction::Reload},
    {"Close tab", "Ctrl+W", MenuAction::CloseTab, true},
    {"Quit", "Ctrl+Q", MenuAction::Quit},
};

// What works on whatever is selected, and finding.
constexpr Item edit_items[] = {
    {"Undo", "Ctrl+Z", MenuAction::Undo},
    {"Redo", "Ctrl+Y", MenuAction::Redo},
    {"Copy sections", "Ctrl+C", MenuAction::CopySections, true},
    {"Cut sections", "Ctrl+X", MenuAction::CutSections},
    {"Paste sections", "Ctrl+V", MenuAction::PasteSections},
    {"Find\u2026", "Ctrl+F", MenuAction::Find, true},
};

// The selected section.
constexpr Item document_items[] = {
    {"Add entry", "Ctrl+E", MenuAction::AddEntry},
    {"New section", "Ctrl+N", MenuAction::NewSection},
    {"Move section up", "Alt+Up", MenuAction::MoveSectionUp, true},
    {"Move section down", "Alt+Down", MenuAction::MoveSectionDown},
    {"Into the section above", "Alt+Right", MenuAction::IndentSection},
    {"Out of its parent", "Alt+Left", MenuAction::OutdentSection},
    {"Rename section", "F2", MenuAction::RenameSection, true},
    {"Remove section", "Delete, Delete", MenuAction::RemoveSection},
};

// One menu of the bar; its name and items are marked "menu." and the label.
void menu(const char* name, std::span<const Item> items, std::optional<MenuAction>& action) {
    const bool open = ImGui::BeginMenu(name);
    // Marked before the early return, so the name in the bar has its mark while the menu is closed
    // too.
    if (toolkit::marking()) toolkit::mark(std::string("menu.") + name);
    // ImGui wants EndMenu only after a BeginMenu that returned true.
    if (!open) return;
    for (const Item& item : items) {
        if (item.separator_before) ImGui::Separator();
        if (ImGui::MenuItem(item.label, item.shortcut)) action = item.action;
        if (toolkit::marking()) toolkit::mark(std::string("menu.") + item.label);
    }
    ImGui::EndMenu();
}

} // namespace

std::optional<MenuAction> menu_ui(bool modified) {
    std::optional<MenuAction> action;
    if (!ImGui::BeginMenuBar()) return action;
    // Left and Right in an open menu open the one beside it, around the bar.
    constexpr const char* names[] = {"File", "Edit", "Document"};
    constexpr int count = static_cast<int>(std::size(names));
    // Done before the menus are drawn, so that BeginMenu below already finds the other popup open
    // in this frame. A step of zero skips it.
    if (const int step = toolkit::context().menu_step()) {
        for (int i = 0; i < count; ++i) {
            if (!ImGui::IsPopupOpen(names[i])) continue;
            // Adding count keeps the remainder from going negative: with File open (0) and a step
            // of -1, (0 - 1 + 3) % 3 is 2, Document.
            ImGui::OpenPopup(names[(i + step + count) % count]);
            // Going on would find the popup just opened and, for a step of 1, move on once more.
            break;
        }
    }
    menu(names[0], file_items, action);
    menu(names[1], edit_items, action);
    menu(names[2], document_items, action);
    // A request from the indicator wins over a menu item picked in the same frame.
    if (auto request = framewick::save::save_indicator(modified))
        action = *request == framewick::save::SaveRequest::Save ? MenuAction::Save : MenuAction::SaveAs;
    ImGui::EndMenuBar();
    return action;
}

void carry_out(EditorApp& app, MenuAction action) {
    // With no default case, a compiler that warns about unhandled enumerators points here when
    // MenuAction gains one.
    switch (action) {
    case MenuAction::NewTab: app.new_tab(); break;
    case MenuAction::Open: app.open_from_dialog(); break;
    case MenuAction::Save: app.save(); break;
    case MenuAction::SaveAs: app.save_as(); break;
    case MenuAction::Reload: app.reload(); break;
    case MenuAction::CloseTab: app.close_active(); break;
    case MenuAction::Quit: app.quit(); break;
    // Carried out with the frame's undo, and with the document view, which
    // knows the selection.
    case MenuAction::Undo:
    case MenuAction::Redo:
    case MenuAction::CopySections:
    case MenuAction::CutSections:
    case MenuAction::PasteSections:
    case MenuAction::Find:
    case MenuAction::AddEntry:
    case MenuAction::NewSection:
    case MenuAction::MoveSectionUp:
    case MenuAction::MoveSectionDown:
    case MenuAction::IndentSection:
    case MenuAction::OutdentSection:
    case MenuAction::RenameSection:
    case MenuAction::RemoveSection: break;
    }
}

} // namespace quillary
