#pragma once
// Code points as UTF-8.

#include <string>

namespace linecomb {

// Appends the UTF-8 bytes of `c` (one to four). Surrogates and values beyond
// U+10FFFF are not checked: they get the bytes of their bit pattern.
void append_utf8(std::string& out, char32_t c);

} // namespace linecomb
