#pragma once
// Files that push the editor to its limits, generated: thousands of nested
// levels, a hundred megabytes, one line of ten megabytes, a million tiny
// entries, a file that is no text at all, and a million headers that skip a
// level. Shared by the test that opens, edits and saves them and by the
// program that times it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

struct Sample {
    const char* name;
    std::string bytes;
};

// Every header one level deeper than the one before, each with one entry.
inline std::string nested(std::size_t levels) {
    std::string text;
    text.reserve(levels * (levels / 2 + 24));
    for (std::size_t level = 1; level <= levels; ++level) {
        text.append(level, '#');
        text += " level " + std::to_string(level) + "\n\nkey " + std::to_string(level) + "\n";
    }
    return text;
}

// About `bytes` of ordinary text: sections three levels deep, twenty
// entries each.
inline std::string large(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 256);
    for (std::size_t s = 0; text.size() < bytes; ++s) {
        text.append(1 + s % 3, '#');
        text += " section " + std::to_string(s) + "\n\n";
        for (int e = 0; e < 20; ++e)
            text += "key" + std::to_string(e) + " value " + std::to_string(s * 20 + e) + " of some length\n";
    }
    return text;
}

// One header with a long name and one entry with a long value.
inline std::string long_line(std::size_t bytes) {
    std::string text = "before line\n# ";
    text.append(bytes / 2, 'h');
    text += "\n\nkey ";
    for (std::size_t i = 0; i < bytes; ++i) text += static_cast<char>('a' + i % 26);
    text += "\nafter line\n";
    return text;
}

// Entries of one character each, no header.
inline std::string tiny_entries(std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += static_cast<char>('a' + i % 26);
        text += '\n';
    }
    return text;
}

// Pairs of a header and a header two levels under it, which the reader
// drops with a warning: `count` of each.
inline std::string skipping_headers(std::size_t count) {
    std::string text;
    text.reserve(count * 10);
    for (std::size_t i = 0; i < count; ++i) text += "# a\n### b\n";
    return text;
}

// A picture's signature followed by bytes of every value, NUL included.
inline std::string not_text(std::size_t bytes) {
    std::string data = "\x89PNG\r\n\x1a\n";
    std::uint32_t x = 2463534242u;
    while (data.size() < bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data += static_cast<char>(x & 0xFF);
    }
    return data;
}

inline std::vector<Sample> samples() {
    return {
        {"5,000 nested levels", nested(5000)},
        {"100 MB", large(100u << 20)},
        {"a line of 10 MB", long_line(10u << 20)},
        {"1,000,000 one-character entries", tiny_entries(1000000)},
        {"not text", not_text(1u << 20)},
        {"1,000,000 headers that skip a level", skipping_headers(1000000)},
    };
}

} // namespace hostile
