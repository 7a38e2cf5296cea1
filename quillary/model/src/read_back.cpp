#include "quillary/read_back.hpp"

#include "line_format.hpp"

#include <vector>

namespace quillary {
namespace {

// Quotes longer than this are cut, so that a note stays a note whatever the
// value holds.
constexpr std::size_t quoted_bytes = 200;

// Quoted, with the characters no one can see named; a long text's start
// only, and how long it is.
std::string quoted(std::string_view text) {
    std::string out = "\u201c";
    const std::size_t whole = text.size();
    if (whole > quoted_bytes) {
        std::size_t end = quoted_bytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
    }
    for (const char c : text) {
        if (c == '\r')
            out += "\u240d"; // SYMBOL FOR CARRIAGE RETURN
        else if (c == '\t')
            out += "\u2409"; // SYMBOL FOR HORIZONTAL TABULATION
        else
            out += c;
    }
    if (text.size() < whole) return out + "\u2026\u201d (" + std::to_string(whole) + " bytes)";
    return out + "\u201d";
}

// Lines described one by one, at most; the rest are counted.
constexpr std::size_t described_lines = 12;

// What the lines of `text` read back as, as the reader takes them.
std::string describe_lines(std::string_view text) {
    std::string out;
    std::size_t lines = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (lines++ == described_lines) {
            std::size_t more = 1;
            for (line_format::next_line(text, pos); pos < text.size(); line_format::next_line(text, pos)) ++more;
            out += "\nand " + std::to_string(more) + " more lines";
            break;
        }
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

// Most entries: a plain key and a one-line value. Only what this lets
// through needs the full reading.
bool plainly_reads_back(const Entry& entry) {
    const auto [key, value] = entry.parts();
    if (key.empty() || key.front() == '#') return false;
    if (key.find_first_of(" \t\r\n") != std::string::npos) return false;
    if (value.find('\n') != std::string::npos) return false;
    return value.empty() || value.back() != '\r';
}

void count_entries(const SharedList<Entry>& entries, const arbolet::NodePath& section, ChangingRows& rows) {
    std::size_t i = 0;
    // Walked in order, not looked up by index: a large list is read whole.
    for (auto it = entries.begin(); it != entries.end(); ++it, ++i) {
        const Entry& entry = *it;
        if (plainly_reads_back(entry)) continue;
        auto note = entry_reads_back_as(entry);
        if (!note) continue;
        if (rows.count++ == 0) rows.first = ChangingRow{section, i, std::move(*note)};
    }
}

} // namespace

std::optional<std::string> entry_reads_back_as(const Entry& entry) {
    // Written out and read back whole only where the quick look finds a doubt.
    if (plainly_reads_back(entry)) return std::nullopt;
    const Entry::Parts parts = entry.parts();
    return unless_it_reads_back([&](auto& sink) { line_format::entry_line(sink, parts.key, parts.value); },
                                line_format::EntryLine{parts.key, parts.value});
}

std::optional<std::string> name_reads_back_as(std::string_view name, std::size_t depth) {
    return unless_it_reads_back([&](auto& sink) { line_format::header_line(sink, depth, name); },
                                line_format::HeaderLine{depth, name});
}

// Sections in the order of the text, without recursion: a file may nest
// thousands of levels deep.
ChangingRows rows_that_change(const Document& document) {
    ChangingRows rows;
    count_entries(document.entries, {}, rows);
    struct Place {
        const SharedList<Section>* list;
        std::size_t next;
    };
    std::vector<Place> stack{{&document.sections, 0}};
    arbolet::NodePath path;
    while (!stack.empty()) {
        Place& place = stack.back();
        if (place.next == place.list->size()) {
            stack.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const std::size_t index = place.next++;
        const Section& section = (*place.list)[index];
        path.push_back(index);
        if (auto note = name_reads_back_as(section.name, path.size()))
            if (rows.count++ == 0) rows.first = ChangingRow{path, std::nullopt, std::move(*note)};
        count_entries(section.entries, path, rows);
        stack.push_back({&section.sections, 0});
    }
    return rows;
}

} // namespace quillary
