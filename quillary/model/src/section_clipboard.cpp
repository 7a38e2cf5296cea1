/*
 * Turns chosen sections into text, and builds the commands that paste such text or remove chosen
 * sections. The document is only read here: changes are returned as commands, to be applied in the
 * order given. Copying and removing both reduce the selection to its outermost sections first, so
 * a section chosen along with one that contains it is handled once.
 */
#include "quillary/section_clipboard.hpp"

#include <algorithm>

namespace quillary {

namespace {

// Strictly inside: a path is not inside itself. The size test also keeps the comparison from
// running past the end of `path`.
bool inside(const arbolet::NodePath& outer, const arbolet::NodePath& path) {
    return path.size() > outer.size() && std::equal(outer.begin(), outer.end(), path.begin());
}

// Document order, without repeats and without paths inside another one.
std::vector<arbolet::NodePath> outermost(std::vector<arbolet::NodePath> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    std::vector<arbolet::NodePath> kept;
    // Sorting puts a section right before everything inside it, so comparing with the last path
    // kept is enough: {0}, {0,1}, {1} leaves {0}, {1}.
    for (arbolet::NodePath& path : paths)
        if (!path.empty() && (kept.empty() || !inside(kept.back(), path))) kept.push_back(std::move(path));
    return kept;
}

} // namespace

std::string sections_text(const Document& document, std::vector<arbolet::NodePath> paths) {
    std::string out;
    std::size_t first_depth = 0;
    std::size_t previous_level = 0;
    for (const arbolet::NodePath& path : outermost(std::move(paths))) {
        const Section* section = arbolet::node_at(document.sections, path);
        if (section == nullptr) continue;
        if (first_depth == 0) first_depth = path.size();
        // A header may go one level below the one before it, no further: the
        // reader drops headers that skip a level.
        const std::size_t relative = path.size() >= first_depth ? 1 + path.size() - first_depth : 1;
        // Sections at depths 2, 4 and 1 get levels 1, 2 and 1: the second would be 3 but is
        // capped, the third is shallower than the first.
        const std::size_t level = previous_level == 0 ? 1 : std::min(relative, previous_level + 1);
        write_section(out, *section, level);
        previous_level = level;
    }
    return out;
}

std::vector<Command> paste_commands(const Document& document, std::string_view text,
                                    const std::optional<arbolet::NodePath>& at) {
    Document pasted = Document::from_string(text);
    std::vector<Command> commands;
    // A path that no longer resolves is treated like none, and the paste goes to the top level.
    const bool beside = at && !at->empty() && arbolet::node_at(document.sections, *at) != nullptr;
    if (!pasted.entries.empty())
        commands.push_back(command::AppendEntries{beside ? *at : arbolet::NodePath{}, pasted.entries.to_vector()});
    if (!pasted.sections.empty()) {
        if (beside) {
            arbolet::NodePath parent(at->begin(), at->end() - 1);
            // With `at` {1,2}, entries join section {1,2} itself, while sections go into {1} at
            // index 3, right after it.
            commands.push_back(command::InsertSections{std::move(parent), at->back() + 1, pasted.sections.to_vector()});
        } else {
            commands.push_back(command::InsertSections{{}, document.sections.size(), pasted.sections.to_vector()});
        }
    }
    return commands;
}

std::vector<Command> remove_commands(std::vector<arbolet::NodePath> paths) {
    std::vector<arbolet::NodePath> kept = outermost(std::move(paths));
    std::vector<Command> commands;
    // The last in document order first: removing it moves none of the others.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) commands.push_back(command::RemoveSection{*it});
    return commands;
}

} // namespace quillary
