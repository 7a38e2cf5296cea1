// The header line parser, one line at a time, against a plain reference: the
// count of leading `#`, the depth rule, and the name trimmed of Unicode white
// space (compared exactly for lines that are valid UTF-8).

#include "fuzz_check.hpp"
#include "linecomb/parser.hpp"
#include "linecomb/white_space.hpp"
#include "stowhold/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A plain scan over a flat list of code points. Neighbours that are not listed, such as U+200B
// right after U+200A, do not count as white space.
bool reference_white_space(char32_t c) {
    static constexpr char32_t set[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,
                                       0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                       0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F,
                                       0x3000};
    for (char32_t w : set)
        if (w == c) return true;
    return false;
}

// One decoded code point with the half-open byte range it came from, so that trimming can decide
// by code point and still cut by bytes.
struct Char {
    char32_t code;
    std::size_t begin, end;
};

// Decodes text that is known to be valid UTF-8.
std::vector<Char> decode(std::string_view s) {
    std::vector<Char> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte alone gives the length, and nothing is checked: on a cut-off sequence the
        // loop below would read past the end. For E2 80 83 the length is 3 and c goes from 0x02 to
        // 0x80 to 0x2003.
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < len; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back({c, i, i + len});
        i += len;
    }
    return out;
}

std::string_view reference_trim(std::string_view s) {
    const auto chars = decode(s);
    std::size_t first = 0, last = chars.size();
    while (first < last && reference_white_space(chars[first].code)) ++first;
    while (last > first && reference_white_space(chars[last - 1].code)) --last;
    // With nothing left, last may be 0, and chars[last - 1] below would be out of range.
    if (first == last) return s.substr(0, 0);
    return s.substr(chars[first].begin, chars[last - 1].end - chars[first].begin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // One parser takes all lines of the input, so the path left by earlier headers decides what
    // later ones may do.
    linecomb::Parser parser;

    std::size_t pos = 0;
    // The bound includes text.size(), so empty input still gives one empty line, and "a\n" gives
    // "a" and then an empty line.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == text.npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        const bool valid = stowhold::is_valid_utf8(line);
        const std::string_view trimmed = linecomb::trim_white_space(line);
        // Trimming only ever takes from the ends.
        FUZZ_CHECK(trimmed.data() >= line.data() && trimmed.data() + trimmed.size() <= line.data() + line.size());
        if (valid) FUZZ_CHECK(trimmed == reference_trim(line));
        FUZZ_CHECK(linecomb::is_blank(line) == trimmed.empty());

        std::size_t hashes = 0;
        while (hashes < line.size() && line[hashes] == '#') ++hashes;
        // A copy, because parser.line below may change the path and the checks need its earlier
        // state.
        const std::vector<std::string> before = parser.path();

        // The look-ahead agrees with what the line then does.
        const auto look = linecomb::parse_header(parser, line);
        FUZZ_CHECK(parser.path() == before);
        const auto result = parser.line(line);

        if (hashes == 0) {
            FUZZ_CHECK(!look);
            const auto* parsed = std::get_if<linecomb::Line>(&result);
            FUZZ_CHECK(parsed);
            const auto* t = std::get_if<linecomb::Text>(parsed);
            // Compares the pointer as well as the size: the text must be a view of the very line
            // passed in, untrimmed.
            FUZZ_CHECK(t && t->line.data() == line.data() && t->line.size() == line.size());
            FUZZ_CHECK(parser.path() == before);
        } else if (before.size() < hashes - 1) {
            // A header with n hashes needs n - 1 names already in the path. With one name, "###"
            // fails since 1 < 2, and the path must stay as it was.
            FUZZ_CHECK(look && std::holds_alternative<linecomb::SubheaderWithoutHeader>(*look));
            FUZZ_CHECK(std::holds_alternative<linecomb::SubheaderWithoutHeader>(result));
            FUZZ_CHECK(parser.path() == before);
        } else {
            FUZZ_CHECK(look && std::holds_alternative<linecomb::PathChanges>(*look));
            const auto& changes = std::get<linecomb::PathChanges>(*look);
            // With three names in the path, "##" removes 3 - 1 = 2. The branch above has ruled out
            // a negative result.
            FUZZ_CHECK(changes.remove_count() == before.size() - (hashes - 1));
            const std::string_view name = linecomb::trim_white_space(line.substr(hashes));
            FUZZ_CHECK(changes.name() == name);

            const auto* parsed = std::get_if<linecomb::Line>(&result);
            FUZZ_CHECK(parsed);
            const auto* header = std::get_if<linecomb::Header>(parsed);
            FUZZ_CHECK(header && header->depth == hashes - 1);
            // The first hashes - 1 names stay and the new one follows, even when it is empty, so
            // the path ends up exactly as long as the count of hashes.
            std::vector<std::string> expected(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(hashes - 1));
            expected.emplace_back(name);
            FUZZ_CHECK(parser.path() == expected);
        }
    }
    return 0;
}
