#pragma once
// The in-memory form of an edited file: entries before the first header, then
// a tree of sections. Plain values, copied deeply.
//
// Headers may nest without limit, so nothing here recurses once per level:
// copying, destroying and writing a tree walk it with explicit stacks.

#include "stowhold/result.hpp"
#include "stowhold/utf8.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillary {

struct Entry {
    std::string key = "key";
    std::string value;

    Entry() = default;
    Entry(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}

    friend bool operator==(const Entry&, const Entry&) = default;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::vector<Section> sections;

    Section() = default;
    explicit Section(std::string n) : name(std::move(n)) {}
    Section(std::string n, std::vector<Entry> e, std::vector<Section> s = {})
        : name(std::move(n)), entries(std::move(e)), sections(std::move(s)) {}

    Section(const Section& other);
    Section& operator=(const Section& other);
    Section(Section&&) noexcept = default;
    Section& operator=(Section&&) noexcept = default;
    ~Section();

    // Structural equality, without recursion.
    friend bool operator==(const Section& a, const Section& b);
};

struct Document {
    std::vector<Entry> entries;
    std::vector<Section> sections;

    // Reads a text; never fails. A header that skips a level is reported on
    // standard error and dropped.
    static Document from_string(std::string_view text);

    // The canonical text form: LF line ends, one empty line after each header.
    std::string to_string() const;

    // File-format operations used by the lifecycle layer.
    static stowhold::Result<Document, stowhold::Utf8Error> load(std::string_view bytes);
    static std::optional<Document> merge(std::string_view base, std::string_view ours,
                                         std::string_view theirs);
    std::string store() const { return to_string(); }

    friend bool operator==(const Document&, const Document&) = default;
};

// Appends the text form of `section` and its subtree at header level `level`
// (the number of `#`, 1 for a top-level section).
void write_section(std::string& out, const Section& section, std::size_t level);

} // namespace quillary
