/*
 * Turns the two requests into commands and returns them unapplied, while focus and selection are
 * already set to where the new rows will be.
 */
#include "new_rows.hpp"

#include "arbolet/node.hpp"

namespace quillary {

std::vector<Command> new_rows(const Shortcuts& keys, const Document& document, arbolet::Selection& selection,
                              FieldFocus& fields, toolkit::Id tree) {
    std::vector<Command> commands;
    // The selected section, if it is still there.
    const Section* selected =
        selection.primary() ? arbolet::node_at(document.sections, *selection.primary()) : nullptr;
    const arbolet::NodePath at = selected ? *selection.primary() : arbolet::NodePath{};
    if (keys.add_entry) {
        // The count before the addition is the new entry's index.
        const std::size_t count = selected ? selected->entries.size() : document.entries.size();
        commands.push_back(command::AddEntry{at});
        fields.ask({at, count, false}, tree, &selection);
    }
    if (keys.new_section) {
        arbolet::NodePath parent = at;
        std::size_t index = document.sections.size();
        // With {1, 2} selected, the parent is {1} and the index 3, so the path selected below is
        // {1, 3}.
        if (!at.empty()) {
            parent.pop_back();
            index = at.back() + 1;
        }
        commands.push_back(command::InsertSection{parent, index});
        parent.push_back(index);
        selection.select(parent);
    }
    return commands;
}

} // namespace quillary
