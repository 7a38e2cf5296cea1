/*
 * Checks append_utf8 at the lowest and highest code point of each encoded length, with a few
 * values between.
 */
#include "linecomb/utf8.hpp"

#include <gtest/gtest.h>

namespace linecomb {
namespace {

TEST(LinecombUtf8, EachLengthAtItsBounds) {
    // `bytes` is a std::string because the first case is a single zero byte, which a plain literal
    // would lose.
    const struct {
        char32_t c;
        std::string bytes;
    } cases[] = {
        {U'\0', std::string(1, '\0')},   {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},              {0xC3, "\xC3\x83"},
        {0x7FF, "\xDF\xBF"},             {0x800, "\xE0\xA0\x80"},
        {0x2026, "\xE2\x80\xA6"},        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},   {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        append_utf8(out, c.c);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << unsigned(c.c);
    }
}

} // namespace
} // namespace linecomb
