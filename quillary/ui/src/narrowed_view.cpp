/*
 * Draws the narrowed copy through the ordinary document_ui and translates the commands it returns
 * into commands for the whole document.
 */
#include "narrowed_view.hpp"

#include "quillary/render.hpp"

#include "toolkit/context.hpp"
#include "toolkit/id.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/scopes.hpp"

namespace quillary {

std::vector<Command> narrowed_view_ui(const Narrowed& narrowed, const Tab& tab,
                                      const std::optional<std::filesystem::path>& base_directory) {
    toolkit::IdScope scope("narrowed");
    // Keyed by the tab's id, so each tab keeps its own selection here between frames.
    arbolet::Selection& selection = toolkit::memory().get_or_insert<arbolet::Selection>(
        toolkit::derive_id(toolkit::make_id("quillary::narrowed selection"), tab.id()));
    FindView view;
    view.narrowed = true;
    std::vector<Command> commands;
    // A command for which carry_over returns nothing is dropped.
    for (const Command& c : document_ui(narrowed.document, tab.schema(), base_directory, &selection, &view))
        if (auto carried = narrowed.carry_over(c)) commands.push_back(std::move(*carried));
    return commands;
}

} // namespace quillary
