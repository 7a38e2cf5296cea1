/*
 * Carries out the section keys against the system clipboard. The document is only read here: a cut
 * or paste comes back as commands for the caller to apply, while the selection is changed at once.
 */
#include "clipboard.hpp"

#include "quillary/section_clipboard.hpp"

#include <imgui.h>

#include <string>

namespace quillary {

std::vector<Command> section_clipboard(const Shortcuts& keys, const Document& document,
                                       arbolet::Selection& selection) {
    if (keys.copy || keys.cut) {
        const std::vector<arbolet::NodePath> paths = selection.selected_paths();
        const std::string text = sections_text(document, paths);
        // With no text to copy, the clipboard keeps what it held and a cut removes nothing.
        if (text.empty()) return {};
        ImGui::SetClipboardText(text.c_str());
        if (keys.cut) {
            selection.clear();
            return remove_commands(paths);
        }
        return {};
    }
    if (!keys.paste) return {};
    const char* text = ImGui::GetClipboardText();
    if (text == nullptr) return {};
    std::vector<Command> commands = paste_commands(document, text, selection.primary());
    for (const Command& c : commands) {
        if (const auto* inserted = std::get_if<command::InsertSections>(&c)) {
            // The new section's path is its parent's plus the insertion index: parent {1} with
            // index 2 selects {1, 2}.
            arbolet::NodePath first = inserted->parent;
            first.push_back(inserted->index);
            selection.select(first);
        }
    }
    return commands;
}

} // namespace quillary
