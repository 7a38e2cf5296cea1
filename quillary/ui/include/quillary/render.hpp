#pragma once
// The document view: one tab's editing surface. Lays out the document's own
// entries, then the tree of sections with each section's entries in its body,
// and returns what the user asked for in this frame as commands. It never
// changes the document; the caller applies the commands after it returns.

#include "quillary/command.hpp"
#include "quillary/document.hpp"
#include "quillary/field_focus.hpp"
#include "quillary/find.hpp"
#include "quillary/schema.hpp"

#include "arbolet/change.hpp"
#include "arbolet/selection.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillary {

// The matches of a search, as the view shows them: rows holding one are
// tinted, the current one more, and scrolled to when asked.
struct FindView {
    const std::vector<FindHit>* hits = nullptr; // in document order
    std::optional<FindHit> current;
    bool scroll_to_current = false;
    // The view shows a narrowed copy: entries and names may be edited, the
    // structure may not.
    bool narrowed = false;
};

// What every row of the view needs besides its entry.
struct ViewContext {
    const Schema& schema;
    // The folder of the tab's file; none for an untitled tab.
    const std::optional<std::filesystem::path>& base_directory;
    const FindView* find = nullptr;
    // Which field holds the keyboard and which is to take it; none where
    // ImGui's own Tab walks the fields (the narrowed view).
    FieldFocus* fields = nullptr;
};

// Draws the view into the current area, filling it, and returns this frame's
// commands: the document's own rows first, then the sections' rows in drawing
// order, then the tree's structural changes. With a `selection` lent, a
// click on a section's row selects it (Shift and Ctrl extend) and the tree's
// keys work on the selected sections. Tab and Shift+Tab walk the fields of
// one entry list: with a section selected, from the tree into its fields and
// back; Return on a selected section goes to its first field (FieldFocus).
std::vector<Command> document_ui(const Document& document, const Schema& schema,
                                 const std::optional<std::filesystem::path>& base_directory,
                                 arbolet::Selection* selection = nullptr, const FindView* find = nullptr);

// The rows of one entry list and its "+ entry" button; appends commands.
void entries_ui(const SharedList<Entry>& entries, const arbolet::NodePath& path,
                const ViewContext& context, std::vector<Command>& commands);

// A row action: dimmed label, small form, framed only while hovered, pressed
// or focused. Returns whether it was clicked.
bool small_action_button(const char* label);

// The name under which the view marks a part of an entry row for whoever
// watches (toolkit::mark): "document.remove", "document.key" and
// "document.value" of entry `entry` in the list at `path`, and
// "document.add" (entry 0) for the list's "+ entry".
std::string entry_mark(std::string_view part, const arbolet::NodePath& path, std::size_t entry);

Command command_for(const arbolet::Change& change);

} // namespace quillary
