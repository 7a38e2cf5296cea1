#pragma once
// The text form of a document, one line at a time: how a header line and an
// entry line are written, and how a text is cut into lines and a line read.
// The reader, every writer, the comparison of two documents' texts and the
// description of what a line reads back as all go through here.
//
// Writing hands a line to a sink as a few pieces, in order; the sink decides
// only where their bytes go:
//   sink.repeat(c, n)   the byte `c`, `n` times
//   sink.text(bytes)    the bytes as they are (possibly none)

#include "linecomb/parser.hpp"
#include "linecomb/white_space.hpp"

#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <string_view>
#include <variant>

namespace quillary::line_format {

// What a header line opens with, once per level (as linecomb reads it).
inline constexpr char header_mark = '#';

// --- Writing ---------------------------------------------------------------

// `level` marks, a blank, the name.
template <class Sink>
void header_line(Sink& sink, std::size_t level, std::string_view name) {
    sink.repeat(header_mark, level);
    sink.text(" ");
    sink.text(name);
    sink.text("\n");
}

// A section's header as the canonical text has it: one empty line follows.
template <class Sink>
void section_header(Sink& sink, std::size_t level, std::string_view name) {
    header_line(sink, level, name);
    sink.text("\n");
}

// The key, then a blank and the value if there is one.
template <class Sink>
void entry_line(Sink& sink, std::string_view key, std::string_view value) {
    sink.text(key);
    if (!value.empty()) {
        sink.text(" ");
        sink.text(value);
    }
    sink.text("\n");
}

// Counts the bytes.
struct Length {
    std::size_t bytes = 0;
    void repeat(char, std::size_t n) { bytes += n; }
    void text(std::string_view b) { bytes += b.size(); }
};

// The length of what `write` (a function of a sink) writes.
template <class Write>
std::size_t length_of(const Write& write) {
    Length length;
    write(length);
    return length.bytes;
}

// Appends to a string.
struct Appender {
    std::string& out;
    void repeat(char c, std::size_t n) { out.append(n, c); }
    void text(std::string_view b) { out += b; }
};

// --- Reading ---------------------------------------------------------------

// The first line feed in [from, end), or null. Lines are mostly short: a
// call to memchr for each costs more than finding the end inline, sixteen
// bytes at a time.
inline const char* find_newline(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    for (; end - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)))
            return from + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
}

// The line that starts at `pos`, without its line end; `pos` moves past the
// line end. A carriage return belongs to the line end only right before a
// line feed.
inline std::string_view next_line(std::string_view text, std::size_t& pos) {
    const char* newline = find_newline(text.data() + pos, text.data() + text.size());
    const std::size_t end = newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = newline ? end + 1 : end;
    return line;
}

// Whether a line that starts with `first` is a header (or one that skips a
// level, which is dropped): nothing else can be.
inline bool opens_header(char first) { return first == header_mark; }

// Blank lines stand for nothing.
inline bool is_blank(std::string_view line) {
    // Most lines start with a visible ASCII character: not blank.
    const auto first = line.empty() ? 0u : static_cast<unsigned char>(line.front());
    return !(first > 0x20 && first < 0x80) && linecomb::is_blank(line);
}

struct EntryLine {
    std::string_view key;
    std::string_view value;
    friend bool operator==(EntryLine, EntryLine) = default;
};

// Only U+0020 separates key from value; nothing is trimmed.
inline EntryLine split_entry(std::string_view line) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

struct BlankLine {
    friend bool operator==(BlankLine, BlankLine) = default;
};

// Its level (the number of marks) and its name without outer white space.
using HeaderLine = linecomb::HeaderParts;

using Line = std::variant<BlankLine, HeaderLine, EntryLine>;

// What one line reads as, on its own: whether a header's level fits the
// headers before it is the reader's question.
Line read_line(std::string_view line);

} // namespace quillary::line_format
