#pragma once
// What a tab shows while its file is read on a thread of its own: the file's
// name, how far the reading has got, and a way to stop it.

#include "quillary/tab.hpp"

namespace quillary {

// Draws the panel; true when the user asked to stop reading.
bool reading_panel(const Tab& tab);

} // namespace quillary
