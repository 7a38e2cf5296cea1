/*
 * Merges two edited texts over their base and parses the result; a failed merge or invalid UTF-8
 * gives no document.
 */
#include "quillary/document.hpp"

#include "stowhold/merge.hpp"

namespace quillary {

std::optional<Document> Document::merge(std::string_view base, std::string_view ours,
                                        std::string_view theirs) {
    auto merged = stowhold::merge_text(base, ours, theirs);
    if (!merged || !stowhold::is_valid_utf8(*merged)) return std::nullopt;
    return from_string(*merged);
}

} // namespace quillary
