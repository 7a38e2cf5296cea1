#include "menus.hpp"

#include "framewick/save.hpp"
#include "toolkit/mark.hpp"

#include <imgui.h>

#include <string>

namespace quillary {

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

} // namespace quillary
