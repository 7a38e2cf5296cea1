#pragma once
// A one-row strip of file tabs that scrolls sideways. The host owns the list
// and the active index and reacts to the request the strip returns:
//
//     if (auto action = tabs::file_tabs(tabs, active)) {
//         switch (action->kind) { ... }
//     }

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace framewick::tabs {

struct FileTab {
    std::string title; // the file's display name (UTF-8)
    bool modified = false;
    bool muted = false; // drawn in italic, dimmed text
};

struct TabAction {
    enum class Kind { Select, Close, New };

    Kind kind = Kind::New;
    std::size_t index = 0; // the tab's position for Select and Close

    static TabAction select(std::size_t i) { return {Kind::Select, i}; }
    static TabAction close(std::size_t i) { return {Kind::Close, i}; }
    static TabAction create() { return {Kind::New, 0}; }

    friend bool operator==(const TabAction&, const TabAction&) = default;
};

// The label of a tab: the first 17 characters of the title (15 when
// modified), "…" when that cut something off, and " •" when modified.
std::string tab_label(const FileTab& tab);

// Draws the strip across the current area's width. `active` outside the list
// selects no tab. When several buttons report a click in one frame, the last
// one drawn wins. Tab i and its close button are marked (toolkit::mark)
// "file_tabs.tab" and "file_tabs.close" followed by i, the "+" "file_tabs.new".
std::optional<TabAction> file_tabs(std::span<const FileTab> tabs, std::size_t active);

} // namespace framewick::tabs
