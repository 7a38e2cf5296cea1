#include "quillary/read_back.hpp"

#include "line_format.hpp"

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
    for (std::size_t pos = 0; pos < text.size();) {
        if (!out.empty()) out += '\n';
        const line_format::Line line = line_format::read_line(line_format::next_line(text, pos));
        if (std::holds_alternative<line_format::BlankLine>(line)) {
            out += "a blank line, which is dropped";
        } else if (const auto* header = std::get_if<line_format::HeaderLine>(&line)) {
            out += "a header " + quoted(header->name) + " of depth " + std::to_string(header->level);
        } else {
            const auto& entry = std::get<line_format::EntryLine>(line);
            out += "the key " + quoted(entry.key) +
                   (entry.value.empty() ? " with no value" : " with the value " + quoted(entry.value));
        }
    }
    return out;
}

// Nothing when what `write` writes reads back as the one line `stands`;
// else what its lines read back as.
template <class Write>
std::optional<std::string> unless_it_reads_back(const Write& write, const line_format::Line& stands) {
    std::string text;
    line_format::Appender out{text};
    write(out);
    std::size_t pos = 0;
    if (line_format::read_line(line_format::next_line(text, pos)) == stands && pos == text.size())
        return std::nullopt;
    return describe_lines(text);
}

} // namespace

std::optional<std::string> entry_reads_back_as(const Entry& entry) {
    return unless_it_reads_back([&](auto& sink) { line_format::entry_line(sink, entry.key, entry.value); },
                                line_format::EntryLine{entry.key, entry.value});
}

std::optional<std::string> name_reads_back_as(std::string_view name, std::size_t depth) {
    return unless_it_reads_back([&](auto& sink) { line_format::header_line(sink, depth, name); },
                                line_format::HeaderLine{depth, name});
}

} // namespace quillary
