#include "quillary/document.hpp"

#include "linecomb/parser.hpp"
#include "linecomb/white_space.hpp"

#include <cstdio>
#include <cstring>

namespace quillary {

namespace {

// A section still being read: its lists grow as plain vectors and become
// shared lists once, when it closes.
struct OpenSection {
    std::string name;
    std::vector<Entry> entries;
    std::vector<Section> sections;
    std::size_t depth;
};

// Moves the innermost open section into its parent: the open section below
// it on the stack, or the document's top level.
void close_innermost(std::vector<OpenSection>& stack, std::vector<Section>& top_level) {
    OpenSection& open = stack.back();
    Section closed(std::move(open.name), std::move(open.entries), std::move(open.sections));
    stack.pop_back();
    (stack.empty() ? top_level : stack.back().sections).push_back(std::move(closed));
}

void warn_subheader_without_header(std::string_view line) {
    static constexpr char prefix[] = "Warning: subheader without header in line: ";
    std::fwrite(prefix, 1, sizeof prefix - 1, stderr);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

Entry entry_from_line(std::string_view line) {
    // Only U+0020 separates key from value; nothing is trimmed.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return Entry(std::string(line), std::string());
    return Entry(std::string(line.substr(0, blank)), std::string(line.substr(blank + 1)));
}

// The number of entry lines from `pos` up to the next line that starts with
// `#`: exactly the entries that follow there, unless a dropped header lets
// more through.
std::size_t entries_before_header(std::string_view text, std::size_t pos) {
    std::size_t count = 0;
    while (pos < text.size() && text[pos] != '#') {
        const auto* newline =
            static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
        const std::size_t end = newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
        if (!linecomb::is_blank(text.substr(pos, end - pos))) ++count;
        pos = end + 1;
    }
    return count;
}

} // namespace

Document Document::from_string(std::string_view text) {
    linecomb::Parser parser;
    std::vector<OpenSection> stack;
    std::vector<Entry> top_entries;
    std::vector<Section> top_sections;
    // Entries go to the innermost open section, and only until the next
    // header: its list is sized once from the lines up to there instead of
    // growing step by step.
    std::vector<Entry>* entries = &top_entries;
    entries->reserve(entries_before_header(text, 0));

    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto* newline =
            static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
        const std::size_t end = newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A carriage return is part of the line end only right before a line feed.
        if (newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = newline ? end + 1 : end;

        if (linecomb::is_blank(line)) continue;

        auto result = parser.line(line);
        if (std::holds_alternative<linecomb::SubheaderWithoutHeader>(result)) {
            warn_subheader_without_header(line);
            continue;
        }
        const auto& parsed = std::get<linecomb::Line>(result);
        if (const auto* header = std::get_if<linecomb::Header>(&parsed)) {
            while (!stack.empty() && stack.back().depth >= header->depth) close_innermost(stack, top_sections);
            stack.push_back({parser.path().back(), {}, {}, header->depth});
            entries = &stack.back().entries;
            entries->reserve(entries_before_header(text, pos));
        } else {
            entries->push_back(entry_from_line(line));
        }
    }

    while (!stack.empty()) close_innermost(stack, top_sections);
    Document doc;
    doc.entries = std::move(top_entries);
    doc.sections = std::move(top_sections);
    return doc;
}

stowhold::Result<Document, stowhold::Utf8Error> Document::load(std::string_view bytes) {
    if (auto bad = stowhold::first_invalid_utf8(bytes))
        return stowhold::failure(stowhold::Utf8Error{*bad});
    return from_string(bytes);
}

} // namespace quillary
