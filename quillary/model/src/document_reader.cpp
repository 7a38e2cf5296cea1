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

void add_entry(std::vector<Entry>& entries, std::string_view line) {
    // Only U+0020 separates key from value; nothing is trimmed.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        entries.emplace_back(std::in_place, line, std::string_view());
    else
        entries.emplace_back(std::in_place, line.substr(0, blank), line.substr(blank + 1));
}

} // namespace

Document Document::from_string(std::string_view text) {
    linecomb::Parser parser;
    std::vector<OpenSection> stack;
    std::vector<Entry> top_entries;
    std::vector<Section> top_sections;

    std::size_t pos = 0;
    const auto next_line = [&] {
        const auto* newline =
            static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
        const std::size_t end = newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A carriage return is part of the line end only right before a line feed.
        if (newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = newline ? end + 1 : end;
        return line;
    };

    // Entries go to the innermost open section. A line that does not start
    // with `#` is never a header, so the lines up to the next one that does
    // are that section's entries (blank ones aside): they are found first,
    // and the list they go to is sized once for them.
    std::vector<Entry>* entries = &top_entries;
    std::vector<std::string_view> run;
    const auto read_entries = [&] {
        run.clear();
        while (pos < text.size() && text[pos] != '#') {
            const std::string_view line = next_line();
            // Most lines start with a visible ASCII character: not blank.
            const auto first = line.empty() ? 0u : static_cast<unsigned char>(line.front());
            if ((first > 0x20 && first < 0x80) || !linecomb::is_blank(line)) run.push_back(line);
        }
        entries->reserve(entries->size() + run.size());
        for (const std::string_view line : run) add_entry(*entries, line);
    };

    read_entries();
    while (pos < text.size()) {
        const std::string_view line = next_line();
        auto result = parser.line(line);
        if (std::holds_alternative<linecomb::SubheaderWithoutHeader>(result)) {
            // Dropped: what follows stays in the section before it.
            warn_subheader_without_header(line);
        } else if (const auto* header = std::get_if<linecomb::Header>(&std::get<linecomb::Line>(result))) {
            while (!stack.empty() && stack.back().depth >= header->depth) close_innermost(stack, top_sections);
            stack.push_back({parser.path().back(), {}, {}, header->depth});
            entries = &stack.back().entries;
        }
        read_entries();
    }

    while (!stack.empty()) close_innermost(stack, top_sections);
    Document doc;
    doc.text_size_hint = text.size();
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
