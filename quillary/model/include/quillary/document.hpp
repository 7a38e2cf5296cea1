#pragma once
// The in-memory form of an edited file: entries before the first header, then
// a tree of sections. Values whose copies share every list neither has
// changed since (shared_list.hpp): an undo step holds only what it changed.
//
// Headers may nest without limit, so nothing here recurses once per level:
// destroying, comparing and writing a tree walk it with explicit stacks.

#include "arbolet/node.hpp"
#include "arbolet/path.hpp"
#include "quillary/entry.hpp"
#include "quillary/shared_list.hpp"
#include "stowhold/result.hpp"
#include "stowhold/utf8.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillary {

class Progress;

struct Section {
    std::string name;
    SharedList<Entry> entries;
    SharedList<Section> sections;

    Section() = default;
    explicit Section(std::string n) : name(std::move(n)) {}
    Section(std::string n, SharedList<Entry> e, SharedList<Section> s = {})
        : name(std::move(n)), entries(std::move(e)), sections(std::move(s)) {}

    Section(const Section&) = default;
    Section& operator=(const Section&) = default;
    Section(Section&&) noexcept = default;
    Section& operator=(Section&&) noexcept = default;
    ~Section();

    // Structural equality, without recursion.
    friend bool operator==(const Section& a, const Section& b);
};

struct Document {
    SharedList<Entry> entries;
    SharedList<Section> sections;

    // Reads a text; never fails. A header that skips a level is reported on
    // standard error and dropped. The entries view their lines in the text,
    // which the document's lists keep (a copy of it, for from_string).
    // With `progress`, the bytes read so far are counted there, and a
    // cancellation stops the reading: what it returns then is to be dropped.
    static Document from_text(std::shared_ptr<const std::string> text, Progress* progress = nullptr);
    static Document from_string(std::string_view text);

    // The canonical text form: LF line ends, one empty line after each header.
    // `size_hint`, about how long the text is (0: unknown), lets a large
    // document be written in one walk into storage sized up front.
    std::string to_string(std::size_t size_hint = 0) const;

    // File-format operations used by the lifecycle layer.
    static stowhold::Result<Document, stowhold::Utf8Error> load(std::string_view bytes);
    static stowhold::Result<Document, stowhold::Utf8Error> load(const std::shared_ptr<const std::string>& bytes);
    static std::optional<Document> merge(std::string_view base, std::string_view ours,
                                         std::string_view theirs);
    std::string store(std::size_t size_hint) const { return to_string(size_hint); }
    // Whether the two render the same text, found without rendering what
    // they share.
    static bool same_text(const Document& a, const Document& b);
    // The memory the document holds, in bytes (an estimate that counts every
    // string and list).
    std::size_t footprint() const;
    // The part of it no copy shares: what one more undo step of it costs.
    std::size_t own_footprint() const;

    // Section operations by index path (from the top-level list down; the
    // empty path is the document itself). Paths are as drawn when the edit was
    // asked for; one that does not resolve changes nothing, and the lookups
    // return nullptr.
    Section* section_at_mut(const arbolet::NodePath& path);
    // The child sections of the section at `path`; the top-level list for the
    // empty path.
    SharedList<Section>* sections_at_mut(const arbolet::NodePath& path);
    // The entries of the section at `path`; the document's own for the empty
    // path.
    SharedList<Entry>* entries_at_mut(const arbolet::NodePath& path);
    // Removes the section at `path` with its subtree and returns it.
    std::optional<Section> take_section(const arbolet::NodePath& path);
    // Moves the section at `from` into the child list of `to` at `index`, both
    // counted in the tree before `from` is taken out; an index past the end
    // appends. Refused, before anything is removed, when `to` is `from` or lies
    // inside it, or when `to` does not resolve.
    void move_section(const arbolet::NodePath& from, const arbolet::NodePath& to,
                      std::size_t index);
    // Exchanges two sections with their subtrees; refused when one contains the
    // other.
    void swap_sections(const arbolet::NodePath& a, const arbolet::NodePath& b);
    // Removes the section but keeps its contents: its children take its place,
    // its entries go to the end of its parent's entries.
    void dissolve_section(const arbolet::NodePath& path);

    friend bool operator==(const Document& a, const Document& b) {
        return a.entries == b.entries && a.sections == b.sections;
    }
};

// Appends the text form of `section` and its subtree at header level `level`
// (the number of `#`, 1 for a top-level section).
void write_section(std::string& out, const Section& section, std::size_t level);

} // namespace quillary

// Sections are the nodes of the tree view: a name and child sections. Entries
// are drawn by the view's own node body.
template <>
struct arbolet::NodeTraits<quillary::Section> {
    static const std::string& name(const quillary::Section& s) { return s.name; }
    static const quillary::SharedList<quillary::Section>& children(const quillary::Section& s) {
        return s.sections;
    }
    static quillary::SharedList<quillary::Section>& children_mut(quillary::Section& s) { return s.sections; }
    static bool accepts_children(const quillary::Section&) { return true; }
};
