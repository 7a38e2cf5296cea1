#pragma once
// The texts the crash test saves: each one names its number on the first line
// and ends with it, so that any mix of two texts, any prefix and any tail is
// told apart from a whole one. Sizes vary from a few bytes to half a megabyte,
// above `least` bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stowhold_test {

inline std::string crash_text(unsigned long i, std::size_t least = 0) {
    std::string text = "save " + std::to_string(i) + "\n";
    const std::size_t size = least + (i * 7919) % (512 * 1024);
    text.reserve(size + 64);
    const std::string line = "line of save " + std::to_string(i) + "\n";
    while (text.size() < size) text += line;
    text += "end of save " + std::to_string(i) + "\n";
    return text;
}

// The number of the saved text that `text` is exactly, if it is one.
inline std::optional<unsigned long> crash_text_number(std::string_view text, std::size_t least = 0) {
    if (text.substr(0, 5) != "save ") return std::nullopt;
    const std::size_t newline = text.find('\n');
    if (newline == text.npos) return std::nullopt;
    unsigned long i = 0;
    for (char c : text.substr(5, newline - 5)) {
        if (c < '0' || c > '9') return std::nullopt;
        i = i * 10 + static_cast<unsigned long>(c - '0');
    }
    if (crash_text(i, least) != text) return std::nullopt;
    return i;
}

} // namespace stowhold_test
