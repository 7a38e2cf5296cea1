#pragma once
// Decides, one line at a time, whether a line is a header and keeps the path
// of open header names. Knows nothing of entries, sections or files.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace linecomb {

// A header that is more than one level deeper than the current path allows.
struct SubheaderWithoutHeader {
    friend bool operator==(SubheaderWithoutHeader, SubheaderWithoutHeader) = default;
};

struct Header {
    std::size_t depth = 0; // zero-based: 0 for `#`, also the index of the name in the path
    friend bool operator==(Header, Header) = default;
};

struct Text {
    std::string_view line; // the caller's line, unchanged
    friend bool operator==(Text, Text) = default;
};

using Line = std::variant<Header, Text>;

class Parser;

// A pending change of a parser's path for one header line.
class PathChanges {
public:
    PathChanges(std::string name, Parser& parser, std::size_t remove)
        : name_(std::move(name)), parser_(&parser), remove_(remove) {}

    const std::string& name() const { return name_; }
    std::size_t remove_count() const { return remove_; }

    // Removes `remove_count()` names from the end of the path, appends the
    // name and returns its index (the header's depth).
    std::size_t apply() &&;

private:
    std::string name_;
    Parser* parser_;
    std::size_t remove_;
};

class Parser {
public:
    // Element 0 is the open one-`#` header; the last element the most recent one.
    const std::vector<std::string>& path() const { return path_; }
    std::size_t depth() const { return path_.size(); }

    // The one call a reader needs: a header updates the path, anything else
    // comes back as text; a level-skipping header leaves the path alone.
    std::variant<Line, SubheaderWithoutHeader> line(std::string_view line);

private:
    friend class PathChanges;
    std::vector<std::string> path_;
};

// A header line taken apart: the number of `#` it opens with (1 for a
// top-level header) and its name without outer white space. No value for a
// line that does not open with `#`. Whether the level fits the headers before
// it is the parser's question.
struct HeaderParts {
    std::size_t level = 0;
    std::string_view name;
    friend bool operator==(HeaderParts, HeaderParts) = default;
};
std::optional<HeaderParts> header_parts(std::string_view line);

// Looks at a line against the parser's path without changing it: no value for
// a line that is not a header.
std::optional<std::variant<PathChanges, SubheaderWithoutHeader>> parse_header(Parser& parser,
                                                                             std::string_view line);

} // namespace linecomb
