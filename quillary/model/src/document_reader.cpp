#include "quillary/document.hpp"

#include "line_format.hpp"

#include "quillary/progress.hpp"

#include "linecomb/parser.hpp"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quillary {

namespace {

// A section still being read: its lists grow as plain vectors and are moved
// into shared lists of exactly their size when it closes. Its place on the
// stack is its depth; the vectors of a depth are filled again by the next
// section there, so that their growth is paid once, not once a section.
struct OpenSection {
    std::string name;
    std::vector<Entry> entries;
    std::vector<Section> sections;
};

// The path of open sections: the first `depth` of `levels`.
struct OpenPath {
    std::vector<OpenSection> levels;
    std::size_t depth = 0;

    OpenSection& innermost() { return levels[depth - 1]; }
    OpenSection& open(std::string name) {
        if (depth == levels.size()) levels.emplace_back();
        OpenSection& section = levels[depth++];
        section.name = std::move(name);
        section.entries.clear();
        section.sections.clear();
        return section;
    }
};

// Entries that view `text` in a list that keeps it.
SharedList<Entry> keeping(std::span<Entry> entries, const std::shared_ptr<const std::string>& text) {
    SharedList<Entry> list = SharedList<Entry>::moved_from(entries);
    if (!list.empty()) list.keep_text(text);
    return list;
}

// Moves the innermost open section into its parent: the open section below
// it on the path, or the document's top level.
void close_innermost(OpenPath& path, std::vector<Section>& top_level, const std::shared_ptr<const std::string>& text) {
    OpenSection& open = path.innermost();
    Section closed(std::move(open.name), keeping(open.entries, text), SharedList<Section>::moved_from(open.sections));
    --path.depth;
    (path.depth == 0 ? top_level : path.innermost().sections).push_back(std::move(closed));
}

// The warnings of one reading. The first hundred are written as they come;
// the rest are only counted and summed up in one line at the end, so a file
// full of bad headers opens as fast as any other and the terminal is not
// flooded. Each reading keeps its own count: documents are read on more than
// one thread.
class Warnings {
public:
    void subheader_without_header(std::string_view line) {
        if (written_ == listed) {
            ++unlisted_;
            return;
        }
        ++written_;
        static constexpr char prefix[] = "Warning: subheader without header in line: ";
        std::fwrite(prefix, 1, sizeof prefix - 1, stderr);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }

    // Writes the count of those not written, if any.
    void finish() {
        if (unlisted_ == 0) return;
        std::fprintf(stderr, "Warning: %zu more %s without header %s dropped\n", unlisted_,
                     unlisted_ == 1 ? "subheader" : "subheaders", unlisted_ == 1 ? "was" : "were");
        unlisted_ = 0;
    }

private:
    static constexpr std::size_t listed = 100;
    std::size_t written_ = 0;
    std::size_t unlisted_ = 0;
};

} // namespace

Document Document::from_string(std::string_view text) {
    return from_text(std::make_shared<const std::string>(text));
}

Document Document::from_text(std::shared_ptr<const std::string> kept, Progress* progress) {
    const std::string_view text = *kept;
    Warnings warnings;
    OpenPath stack;
    std::vector<Entry> top_entries;
    std::vector<Section> top_sections;

    // Entries go to the innermost open section. A line that does not start
    // with a header mark is never a header, so the lines up to the next one
    // that does are that section's entries (blank ones aside): they are found
    // first, and the list they go to is sized once for them.
    std::vector<Entry>* entries = &top_entries;
    std::vector<std::string_view> run;
    std::size_t pos = 0;
    const auto read_entries = [&] {
        run.clear();
        while (pos < text.size() && !line_format::opens_header(text[pos])) {
            const std::string_view line = line_format::next_line(text, pos);
            if (!line_format::is_blank(line)) run.push_back(line);
        }
        entries->reserve(entries->size() + run.size());
        for (const std::string_view line : run) {
            // A line feed before and after: the line can be viewed where it
            // is. Only the first line and an unended last one have to be
            // copied.
            if (line.data() != text.data() && line.data() + line.size() != text.data() + text.size()) {
                entries->push_back(Entry::viewing(line.data()));
            } else {
                const auto [key, value] = line_format::split_entry(line);
                entries->emplace_back(key, value);
            }
        }
    };

    // Progress is told every megabyte or so: often enough for a bar to move
    // smoothly, rarely enough to cost nothing.
    constexpr std::size_t report_every = std::size_t{1} << 20;
    std::size_t next_report = report_every;
    if (progress) progress->set_total(text.size());

    read_entries();
    while (pos < text.size()) {
        if (progress && pos >= next_report) {
            progress->set_done(pos);
            if (progress->cancelled()) return {};
            next_report = pos + report_every;
        }
        const std::string_view line = line_format::next_line(text, pos);
        // The open sections are the path of headers above this line: a
        // header may go one level below the innermost, no further. A header
        // that skips a level is dropped, and what follows stays in the
        // section before it.
        const std::optional<linecomb::HeaderParts> header = linecomb::header_parts(line);
        if (header && header->level - 1 > stack.depth) {
            warnings.subheader_without_header(line);
        } else if (header) {
            while (stack.depth >= header->level) close_innermost(stack, top_sections, kept);
            entries = &stack.open(std::string(header->name)).entries;
        }
        read_entries();
    }

    warnings.finish();
    if (progress) progress->set_done(text.size());

    while (stack.depth > 0) close_innermost(stack, top_sections, kept);
    Document doc;
    doc.entries = keeping(top_entries, kept);
    doc.sections = std::move(top_sections);
    return doc;
}

stowhold::Result<Document, stowhold::Utf8Error> Document::load(std::string_view bytes) {
    return load(std::make_shared<const std::string>(bytes));
}

stowhold::Result<Document, stowhold::Utf8Error> Document::load(const std::shared_ptr<const std::string>& bytes) {
    if (auto bad = stowhold::first_invalid_utf8(*bytes))
        return stowhold::failure(stowhold::Utf8Error{*bad});
    return from_text(bytes);
}

} // namespace quillary
