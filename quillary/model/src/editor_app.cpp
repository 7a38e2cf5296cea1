#include "quillary/editor_app.hpp"

#include "stowhold/path.hpp"

#include <cstdio>

namespace quillary {

EditorApp::EditorApp(const std::vector<std::filesystem::path>& paths, SaveDialog dialog)
    : save_dialog(std::move(dialog)) {
    for (const auto& path : paths) tabs.push_back(Tab::open_with(path, store));
    if (tabs.empty()) tabs.emplace_back();
    // Two paths naming one unreadable file share one empty record: guard both.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (tabs[i].doc.handle() && tabs[j].doc.handle() &&
                tabs[i].doc.handle()->same_record(*tabs[j].doc.handle()))
                tabs[i].guards_unread_file = tabs[i].guards_unread_file || tabs[j].guards_unread_file;
}

void EditorApp::open(const std::filesystem::path& path) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].path() && *tabs[i].path() == path) {
            active = i;
            return;
        }
    }
    Tab tab = Tab::open_with(path, store);
    for (const Tab& other : tabs)
        if (tab.doc.handle() && other.doc.handle() && tab.doc.handle()->same_record(*other.doc.handle()))
            tab.guards_unread_file = other.guards_unread_file;
    tabs.push_back(std::move(tab));
    active = tabs.size() - 1;
}

void EditorApp::new_tab() {
    tabs.emplace_back();
    active = tabs.size() - 1;
}

void EditorApp::close_tab(std::size_t index) {
    if (index >= tabs.size()) return;
    std::optional<stowhold::DocHandle> handle = tabs[index].doc.handle();
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(index));
    if (handle) {
        bool shown_elsewhere = false;
        for (const Tab& tab : tabs)
            shown_elsewhere = shown_elsewhere || (tab.doc.handle() && tab.doc.handle()->same_record(*handle));
        if (!shown_elsewhere) store.close(handle->path());
    }
    if (active > index || (active == index && active == tabs.size() && active > 0)) --active;
}

bool EditorApp::save(const std::filesystem::path& path) {
    Tab* tab = active_tab();
    return tab && tab->save_to(path, store);
}

void EditorApp::save_tab(std::size_t index) {
    if (index >= tabs.size()) return;
    Tab& tab = tabs[index];
    if (tab.conflict) return;
    // The empty document of a file that could not be read is not that file.
    if (tab.guards_unread_file && !tab.is_modified()) return;
    auto result = tab.doc.edit([](auto& d) { return d.save(); });
    if (result) return;
    if (result.error().kind() == stowhold::SaveError::Kind::NoPath) {
        active = index;
        ask_save_path();
        return;
    }
    const std::string_view text = result.error().text();
    std::fprintf(stderr, "save failed: %.*s\n", static_cast<int>(text.size()), text.data());
}

void EditorApp::ask_save_path() {
    Tab* tab = active_tab();
    if (!tab || !save_dialog) return;
    const std::filesystem::path folder = tab->doc.document().dialog_directory();
    std::string suggested;
    if (tab->path()) {
        if (auto name = stowhold::file_name_of(*tab->path()))
            suggested = stowhold::replace_invalid_utf8(name->string());
    }
    if (auto chosen = save_dialog(folder, suggested)) tab->save_to(*chosen, store);
}

std::string EditorApp::title(std::string_view app_name) const {
    if (active >= tabs.size()) return std::string(app_name);
    const Tab& tab = tabs[active];
    std::string title = tab.is_modified() ? "*" : "";
    title += tab.title();
    title += " \u2014 ";
    title += app_name;
    return title;
}

bool EditorApp::is_modified() const {
    for (const Tab& tab : tabs)
        if (tab.is_modified()) return true;
    return false;
}

} // namespace quillary
