#pragma once
// The text format escapes nothing, so some keys, values and names do not read
// back as they stand: a line break starts a new line, a key cannot hold a
// blank, a key that starts with "#" is a header, outer blanks of a name are
// dropped, a blank line is nothing. These say what the file will hold
// instead, so the editor can show it before saving.

#include "quillary/document.hpp"

#include "arbolet/path.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// Nothing when the entry reads back as it is; else what its line(s) will
// read back as, one description per line.
std::optional<std::string> entry_reads_back_as(const Entry& entry);
// The same for the header of a section named `name` at `depth` (1 for a
// top-level section).
std::optional<std::string> name_reads_back_as(std::string_view name, std::size_t depth);

// A row of a document that will not read back as it stands.
struct ChangingRow {
    arbolet::NodePath section;          // {} for the document's own entries
    std::optional<std::size_t> entry;   // none: the section's header
    std::string reads_back_as;          // what the file will hold instead
    friend bool operator==(const ChangingRow&, const ChangingRow&) = default;
};

// How many rows of `document` will not read back as they stand, and the
// first of them in the order of the text.
struct ChangingRows {
    std::size_t count = 0;
    std::optional<ChangingRow> first;
};
ChangingRows rows_that_change(const Document& document);

} // namespace quillary
