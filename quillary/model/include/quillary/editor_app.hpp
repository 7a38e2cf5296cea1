#pragma once
// The editor's state: the open tabs, the store through which tabs on one file
// share its text, the active tab, and the confirmation waiting for an answer.
// The per-frame drawing lives with the user interface; this is what it drives.

#include "quillary/tab.hpp"

#include "stowhold/store.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillary {

namespace confirm {
struct Quit {
    friend bool operator==(Quit, Quit) = default;
};
struct CloseTab {
    std::size_t index = 0;
    friend bool operator==(CloseTab, CloseTab) = default;
};
struct Reload {
    std::size_t index = 0;
    friend bool operator==(Reload, Reload) = default;
};
} // namespace confirm

using Confirm = std::variant<confirm::Quit, confirm::CloseTab, confirm::Reload>;

// Asks the user where to save: starting folder and suggested file name (empty
// for none); no value when cancelled.
using SaveDialog = std::function<std::optional<std::filesystem::path>(
    const std::filesystem::path& folder, std::string_view suggested_name)>;

class EditorApp {
public:
    // One tab per path, in order, even when two name the same file; one
    // untitled tab without paths.
    explicit EditorApp(const std::vector<std::filesystem::path>& paths, SaveDialog save_dialog = {});

    // Shows the file, reusing a tab that has exactly this path.
    void open(const std::filesystem::path& path);
    // A new untitled tab, made active.
    void new_tab();
    // Closes a tab without asking. A file no other tab shows leaves the
    // store, so opening it again reads the file rather than a discarded text.
    void close_tab(std::size_t index);
    // Saves the active tab under `path`; false when that failed.
    bool save(const std::filesystem::path& path);
    // Saves a tab to its own file, or asks for a path when it has none.
    void save_tab(std::size_t index);
    // Asks for a path for the active tab and saves there.
    void ask_save_path();

    // "*" when the active tab is modified, its title, " — ", the app name.
    std::string title(std::string_view app_name) const;
    bool is_modified() const;

    Tab* active_tab() { return active < tabs.size() ? &tabs[active] : nullptr; }

    std::optional<Confirm> pending;
    std::vector<Tab> tabs;
    stowhold::DocumentStore store;
    std::size_t active = 0;
    bool quit = false;
    SaveDialog save_dialog;
};

} // namespace quillary
