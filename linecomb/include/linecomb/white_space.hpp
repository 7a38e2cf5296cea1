#pragma once
// The Unicode White_Space set, over UTF-8 text.

#include <string_view>

namespace linecomb {

bool is_white_space(char32_t c);

// The text without leading and trailing white space. Bytes that do not decode
// as UTF-8 are never white space.
std::string_view trim_white_space(std::string_view text);

// True when the text is empty or consists only of white space.
bool is_blank(std::string_view text);

} // namespace linecomb
