#pragma once
// Sections as text and back, for copy, cut and paste: the text is the file
// format itself, so it pastes into any other program and text from any other
// program pastes here.

#include "quillary/command.hpp"
#include "quillary/document.hpp"

#include "arbolet/path.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillary {

// The sections at `paths` with their subtrees, in document order; one inside
// another given is part of that one. The first is written as a top-level
// header and the others as deep as they are relative to it (never deeper than
// the text can hold, nor above the top).
std::string sections_text(const Document& document, std::vector<arbolet::NodePath> paths);

// The commands that paste `text`, read as a file is read, beside the section
// at `at`: its sections right after that section, at its depth; entries
// before the first header at the end of that section's entries. Without a
// section, at the end of the document and of its own entries.
std::vector<Command> paste_commands(const Document& document, std::string_view text,
                                    const std::optional<arbolet::NodePath>& at);

// The commands that remove the sections at `paths` (a cut), in an order in
// which each path still names its section when it is applied.
std::vector<Command> remove_commands(std::vector<arbolet::NodePath> paths);

} // namespace quillary
