#pragma once
// Strict UTF-8 checking: no overlong forms, no surrogates, nothing past U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stowhold {

struct Utf8Error {
    std::size_t position = 0; // byte offset of the first byte that does not decode
};

// The offset of the first invalid byte, or no value when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) { return !first_invalid_utf8(bytes); }

// The text with every maximal invalid sequence replaced by U+FFFD, for showing
// names that are not UTF-8.
std::string replace_invalid_utf8(std::string_view bytes);

} // namespace stowhold
