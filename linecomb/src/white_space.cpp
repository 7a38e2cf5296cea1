#include "linecomb/white_space.hpp"

#include <cstddef>

namespace linecomb {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Byte length of the white-space character starting at `i`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
    if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < s.size() &&
        is_continuation(static_cast<unsigned char>(s[i + 1]))) {
        const char32_t c = (char32_t(b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        return is_white_space(c) ? 2 : 0;
    }
    if (b0 >= 0xE1 && b0 <= 0xE3 && i + 2 < s.size() &&
        is_continuation(static_cast<unsigned char>(s[i + 1])) &&
        is_continuation(static_cast<unsigned char>(s[i + 2]))) {
        const char32_t c = (char32_t(b0 & 0x0F) << 12) |
                           (char32_t(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                           (static_cast<unsigned char>(s[i + 2]) & 0x3F);
        return is_white_space(c) ? 3 : 0;
    }
    return 0;
}

// Byte length of the white-space character that ends just before `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
    // A character is at most three bytes here; find where the last one starts.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 3 && is_continuation(static_cast<unsigned char>(s[start])))
        --start;
    const std::size_t len = white_space_at(s, start);
    return start + len == end ? len : 0;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t len = white_space_at(text, begin);
        if (len == 0) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t len = white_space_before(text, end);
        if (len == 0) break;
        end -= len;
    }
    return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) {
    // Fast answer for the common line that starts with a visible ASCII character.
    if (!text.empty()) {
        const auto b0 = static_cast<unsigned char>(text[0]);
        if (b0 > 0x20 && b0 < 0x80) return false;
    }
    return trim_white_space(text).empty();
}

} // namespace linecomb
