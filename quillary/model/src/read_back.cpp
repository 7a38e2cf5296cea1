#include "quillary/read_back.hpp"

#include "linecomb/white_space.hpp"

namespace quillary {
namespace {

// Quoted, with the characters no one can see named.
std::string quoted(std::string_view text) {
    std::string out = "\u201c";
    for (const char c : text) {
        if (c == '\r')
            out += "\u240d"; // SYMBOL FOR CARRIAGE RETURN
        else if (c == '\t')
            out += "\u2409"; // SYMBOL FOR HORIZONTAL TABULATION
        else
            out += c;
    }
    return out + "\u201d";
}

// What the lines of `text` read back as, as the reader takes them.
std::string describe_lines(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t newline = text.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (newline != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (newline == std::string_view::npos && line.empty()) break;
        if (!out.empty()) out += '\n';
        if (linecomb::is_blank(line)) {
            out += "a blank line, which is dropped";
        } else if (line.front() == '#') {
            const std::size_t depth = line.find_first_not_of('#');
            out += "a header " + quoted(linecomb::trim_white_space(line.substr(
                                     depth == std::string_view::npos ? line.size() : depth))) +
                   " of depth " + std::to_string(depth == std::string_view::npos ? line.size() : depth);
        } else {
            const std::size_t blank = line.find(' ');
            const std::string_view key = line.substr(0, blank);
            const std::string_view value =
                blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
            out += "the key " + quoted(key) + (value.empty() ? " with no value" : " with the value " + quoted(value));
        }
    }
    return out;
}

// A line feed ends the line; a carriage return only where one follows.
bool breaks_line(std::string_view text, bool ends_line) {
    return text.find('\n') != std::string_view::npos || (ends_line && !text.empty() && text.back() == '\r');
}

} // namespace

std::optional<std::string> entry_reads_back_as(const Entry& entry) {
    const bool key_differs = entry.key.find(' ') != std::string::npos ||
                             (!entry.key.empty() && entry.key.front() == '#') ||
                             breaks_line(entry.key, entry.value.empty());
    const bool line_differs = breaks_line(entry.value, true) ||
                              (linecomb::is_blank(entry.key) && linecomb::is_blank(entry.value));
    if (!key_differs && !line_differs) return std::nullopt;
    std::string line = entry.key;
    if (!entry.value.empty()) line += ' ' + entry.value;
    return describe_lines(line + '\n');
}

std::optional<std::string> name_reads_back_as(std::string_view name, std::size_t depth) {
    if (!breaks_line(name, true) && linecomb::trim_white_space(name).size() == name.size()) return std::nullopt;
    std::string line(depth, '#');
    line += ' ';
    line += name;
    return describe_lines(line + '\n');
}

} // namespace quillary
