// Reading any text and writing the document back.
//
// The round trip: a document read from any text is written in its canonical
// form, and that form reads back as the same document — except for carriage
// returns at the end of entry lines. A carriage return belongs to the line
// end only right before a line feed, so an entry whose line ends in one (read
// from "k v\r\r\n", or from a last line "k v\r" without a line feed) keeps it;
// written back, the line gets a line feed and that carriage return becomes
// part of the line end. Each round therefore takes exactly one carriage
// return off the end of every such entry line and changes nothing else; after
// as many rounds as the longest such run, writing and reading change nothing.

#include "fuzz_check.hpp"
#include "quillary/document.hpp"
#include "stowhold/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quillary::Document;
using quillary::Entry;
using quillary::Section;

namespace {

// Removes one carriage return from the end of every entry line (the value,
// or the key when the value is empty, since that is how the line ends).
// Returns whether anything changed.
bool strip_line_end(quillary::SharedList<Entry>& entries) {
    bool changed = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto [key, value] = entries[i].parts();
        const std::string_view end = value.empty() ? key : value;
        if (end.empty() || end.back() != '\r') continue;
        Entry& m = entries.mut(i);
        if (value.empty())
            m.set_key(key.substr(0, key.size() - 1));
        else
            m.set_value(value.substr(0, value.size() - 1));
        changed = true;
    }
    return changed;
}

bool strip_line_ends(Document& doc) {
    bool changed = strip_line_end(doc.entries);
    std::vector<quillary::SharedList<Section>*> work{&doc.sections};
    while (!work.empty()) {
        quillary::SharedList<Section>* list = work.back();
        work.pop_back();
        for (std::size_t i = 0; i < list->size(); ++i) {
            Section& s = list->mut(i);
            changed |= strip_line_end(s.entries);
            work.push_back(&s.sections);
        }
    }
    return changed;
}

// Lines the written text must have: one per entry, two per header.
std::size_t written_lines(const Document& doc) {
    std::size_t n = doc.entries.size();
    std::vector<const Section*> work;
    for (const Section& s : doc.sections) work.push_back(&s);
    while (!work.empty()) {
        const Section* s = work.back();
        work.pop_back();
        n += 2 + s->entries.size();
        for (const Section& c : s->sections) work.push_back(&c);
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Document first = Document::from_string(text);
    const std::string first_text = first.to_string();

    // The writer: empty only for an empty document, otherwise one line feed
    // at the end; one line per entry and two per header.
    const bool empty = first.entries.empty() && first.sections.empty();
    FUZZ_CHECK(first_text.empty() == empty);
    FUZZ_CHECK(empty || first_text.back() == '\n');
    std::size_t lines = 0;
    for (char c : first_text) lines += c == '\n';
    FUZZ_CHECK(lines == written_lines(first));
    if (stowhold::is_valid_utf8(text)) FUZZ_CHECK(stowhold::is_valid_utf8(first_text));

    // Writing section by section gives the same text as writing the whole.
    std::string pieces;
    for (const Entry& e : first.entries) {
        pieces += e.key();
        if (!e.value().empty()) (pieces += ' ') += e.value();
        pieces += '\n';
    }
    for (const Section& s : first.sections) quillary::write_section(pieces, s, 1);
    FUZZ_CHECK(pieces == first_text);

    // Copies are deep and equal.
    Document copy = first;
    FUZZ_CHECK(copy == first);

    // Each round: the same document but for one carriage return less at the
    // end of entry lines.
    Document expected = first;
    bool more = strip_line_ends(expected);
    Document current = Document::from_string(first_text);
    FUZZ_CHECK(current == expected);
    // Rounds until nothing changes any more: never more than the text has bytes.
    for (std::size_t round = 0; more; ++round) {
        FUZZ_CHECK(round <= size);
        more = strip_line_ends(expected);
        current = Document::from_string(current.to_string());
        FUZZ_CHECK(current == expected);
    }
    const std::string fixed = current.to_string();
    FUZZ_CHECK(Document::from_string(fixed).to_string() == fixed);
    return 0;
}
