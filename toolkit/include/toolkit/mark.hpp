#pragma once
// Named rectangles of items, for whoever watches the frames (the headless
// test harness): tests find a widget by what it is, not by recomputed pixel
// offsets. Without a watcher a mark costs one branch.
//
//     ImGui::Button("+");
//     toolkit::mark("file_tabs.new");
//     toolkit::mark("file_tabs.tab", i, rect);   // "file_tabs.tab3"

#include "toolkit/rect.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace toolkit {

using MarkSink = std::function<void(const std::string& name, const Rect& rect)>;

// Installs the watcher (nothing: none); returns the one it replaces.
MarkSink set_mark_sink(MarkSink sink);
bool marking();

// Records the last item's rectangle under `name`.
void mark(std::string_view name);
// Records `rect` under `name`.
void mark(std::string_view name, const Rect& rect);
// Records `rect` under `name` followed by `index`.
void mark(std::string_view name, std::size_t index, const Rect& rect);

} // namespace toolkit
