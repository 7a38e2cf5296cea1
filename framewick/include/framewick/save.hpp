#pragma once
// The save indicator for a menu bar or tool bar: "Save" (or "Save •" while
// there are unsaved changes) and a small "…" for Save As.
//
//     if (auto request = save::save_indicator(doc.modified())) ...
//
// Both buttons stay enabled either way: saving an unmodified document is
// allowed. They are marked (toolkit::mark) "save_indicator.save" and
// "save_indicator.save_as".

#include <optional>

namespace framewick::save {

enum class SaveRequest { Save, SaveAs };

// "Save" or "Save •".
const char* indicator_label(bool modified);
// Two lines: whether anything is unsaved, then the shortcut.
const char* indicator_hover(bool modified);

// Draws the two buttons in one row of the current area.
std::optional<SaveRequest> save_indicator(bool modified);

} // namespace framewick::save
