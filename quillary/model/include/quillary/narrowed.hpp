#pragma once
// A document narrowed to the sections that hold a match, with their
// ancestors for context: a copy to draw, and the way back from its paths to
// the document's, so that edits made in it reach the document.

#include "quillary/command.hpp"
#include "quillary/document.hpp"
#include "quillary/find.hpp"

#include "arbolet/path.hpp"

#include <map>
#include <optional>
#include <vector>

namespace quillary {

struct Narrowed {
    // The document's own entries, and of its sections those holding one of
    // `hits` or an ancestor of one; each kept section with all its entries.
    Document document;
    // For each section of `document`, its path there to its path in the
    // whole document.
    std::map<arbolet::NodePath, arbolet::NodePath> paths;

    static Narrowed of(const Document& document, const std::vector<FindHit>& hits);
    // The sections at the same paths of `document`, as they are there now: a
    // copy never shows an older document than the one it edits.
    Narrowed again(const Document& document) const;

    // The path in the whole document of the section at `path` here.
    std::optional<arbolet::NodePath> original(const arbolet::NodePath& path) const;
    // An edit of an entry or a name made here, as the document's own; none
    // for what cannot be carried over (the structure is not edited here).
    std::optional<Command> carry_over(const Command& command) const;
};

} // namespace quillary
