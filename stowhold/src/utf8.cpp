/*
 * Both functions walk the bytes from the front and let sequence_length judge each sequence, so
 * they agree on what is invalid. One copies the text with U+FFFD in place of each bad stretch, the
 * other stops at the first and gives its offset. Neither reads past the given length.
 */
#include "stowhold/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace stowhold {

namespace {

// Bytes at the start of `s` (length n) that could begin a valid sequence:
// the whole sequence when it is valid, else the longest valid prefix (at least 1).
std::size_t sequence_length(const unsigned char* s, std::size_t n, bool& valid) {
    // Precondition: n is at least 1. The result is never 0, so callers always advance. Only the
    // second byte's range varies: E0 and F0 raise its lower bound against overlong forms, ED
    // lowers the upper one to exclude surrogates, and F4 does so to stop at U+10FFFF.
    const unsigned char c = s[0];
    valid = false;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
        valid = true;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c == 0xE0) {
        len = 3, lo = 0xA0;
    } else if (c == 0xED) {
        len = 3, hi = 0x9F;
    } else if (c >= 0xE1 && c <= 0xEF) {
        len = 3;
    } else if (c == 0xF0) {
        len = 4, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        len = 4;
    } else if (c == 0xF4) {
        len = 4, hi = 0x8F;
    } else {
        return 1;
    }
    if (n < 2 || s[1] < lo || s[1] > hi) return 1;
    std::size_t k = 2;
    while (k < len && k < n && (s[k] & 0xC0) == 0x80) ++k;
    // E2 82 41 gives k = 2 with len = 3: invalid, and the 41 is left to be read as a character of
    // its own.
    valid = k == len;
    return k;
}

} // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    // Only a first guess: a single bad byte grows to three.
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool valid = false;
        const std::size_t len = sequence_length(s + i, bytes.size() - i, valid);
        if (valid)
            out.append(bytes.substr(i, len));
        else
            out.append("\xEF\xBF\xBD");
        i += len;
    }
    return out;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Most text is ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            // A set high bit marks a non-ASCII byte somewhere in the word; the steps below walk up
            // to it one byte at a time.
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        bool valid = false;
        const std::size_t len = sequence_length(s + i, n - i, valid);
        if (!valid) return i;
        i += len;
    }
    return std::nullopt;
}

} // namespace stowhold
