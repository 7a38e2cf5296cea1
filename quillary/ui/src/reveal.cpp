/*
 * Opens the sections on the way to a path, outermost first, then selects its last one.
 */
#include "reveal.hpp"

#include "arbolet/ids.hpp"
#include "toolkit/context.hpp"

#include <span>

namespace quillary {

void reveal(toolkit::Id tree, const arbolet::NodePath& section, bool open_it, arbolet::Selection& selection) {
    if (section.empty()) return;
    // An empty path would wrap size() - 1 round, hence the early return.
    const std::size_t open_down_to = open_it ? section.size() : section.size() - 1;
    for (std::size_t n = 1; n <= open_down_to; ++n)
        arbolet::set_open(toolkit::context(), tree, std::span(section).first(n), true);
    selection.select(section);
}

} // namespace quillary
