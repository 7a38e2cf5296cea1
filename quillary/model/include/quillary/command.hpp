#pragma once
// An edit request of the document view against the document as it was drawn.
// Paths name sections from the top-level list down; the empty path stands for
// the document itself (its own entries, or its top-level section list).

#include "quillary/document.hpp"

#include "arbolet/path.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillary {

namespace command {

struct SetKey {
    arbolet::NodePath path;
    std::size_t entry = 0;
    std::string key;
    friend bool operator==(const SetKey&, const SetKey&) = default;
};

struct SetValue {
    arbolet::NodePath path;
    std::size_t entry = 0;
    std::string value;
    friend bool operator==(const SetValue&, const SetValue&) = default;
};

struct RenameSection {
    arbolet::NodePath path;
    std::string name;
    friend bool operator==(const RenameSection&, const RenameSection&) = default;
};

struct AddEntry {
    arbolet::NodePath path;
    friend bool operator==(const AddEntry&, const AddEntry&) = default;
};

struct RemoveEntry {
    arbolet::NodePath path;
    std::size_t entry = 0;
    friend bool operator==(const RemoveEntry&, const RemoveEntry&) = default;
};

// A new section named "section" at `index` of the list at `parent`, or at
// its end when the index is past it.
struct InsertSection {
    arbolet::NodePath parent;
    std::size_t index = 0;
    friend bool operator==(const InsertSection&, const InsertSection&) = default;
};

struct RemoveSection {
    arbolet::NodePath path;
    friend bool operator==(const RemoveSection&, const RemoveSection&) = default;
};

struct DissolveSection {
    arbolet::NodePath path;
    friend bool operator==(const DissolveSection&, const DissolveSection&) = default;
};

struct MoveSection {
    arbolet::NodePath from;
    arbolet::NodePath to;
    std::size_t index = 0;
    friend bool operator==(const MoveSection&, const MoveSection&) = default;
};

struct SwapSections {
    arbolet::NodePath a;
    arbolet::NodePath b;
    friend bool operator==(const SwapSections&, const SwapSections&) = default;
};

// Sections (with their subtrees) put into the list at `parent` at `index`,
// or at its end when the index is past it: a paste.
struct InsertSections {
    arbolet::NodePath parent;
    std::size_t index = 0;
    std::vector<Section> sections;
    friend bool operator==(const InsertSections&, const InsertSections&) = default;
};

// Entries added at the end of the list at `path`: a paste.
struct AppendEntries {
    arbolet::NodePath path;
    std::vector<Entry> entries;
    friend bool operator==(const AppendEntries&, const AppendEntries&) = default;
};

} // namespace command

// The alternative's index is its tag, SetKey 0 to AppendEntries 11.
using Command = std::variant<command::SetKey, command::SetValue, command::RenameSection,
                             command::AddEntry, command::RemoveEntry, command::InsertSection,
                             command::RemoveSection, command::DissolveSection,
                             command::MoveSection, command::SwapSections, command::InsertSections,
                             command::AppendEntries>;

// Applies one command to a document; a path or index that no longer exists
// makes it do nothing.
void apply(Document& document, const Command& command);
// A command that is not const comes here too, rather than to std::apply, which
// lookup by argument offers for a variant and which would be the better match.
inline void apply(Document& document, Command& command) { apply(document, std::as_const(command)); }
inline void apply(Document& document, Command&& command) { apply(document, std::as_const(command)); }

} // namespace quillary
