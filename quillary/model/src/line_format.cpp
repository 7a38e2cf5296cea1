/*
 * Sorts a line into blank, header or entry; whatever is neither of the first two is an entry.
 */
#include "line_format.hpp"

namespace quillary::line_format {

Line read_line(std::string_view line) {
    if (is_blank(line)) return BlankLine{};
    if (const auto header = linecomb::header_parts(line)) return *header;
    return split_entry(line);
}

} // namespace quillary::line_format
