/*
 * Checks the white-space set on code points and the trimming on UTF-8 bytes. The two are tested
 * apart because trimming decodes the bytes itself before it asks is_white_space.
 */
#include "linecomb/white_space.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinecombWhiteSpace, ExactlyTheUnicodeSet) {
    const char32_t in_set[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                               0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c : in_set) EXPECT_TRUE(linecomb::is_white_space(c)) << std::hex << unsigned(c);
    // Mostly direct neighbours of the set, such as 0x84 and 0x86 around 0x85, to catch a range
    // that is one too wide.
    const char32_t outside[] = {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x200B, 0x2027, 0x202E,
                                0x2060, 0xFEFF, 0x3001, '#'};
    for (char32_t c : outside) EXPECT_FALSE(linecomb::is_white_space(c)) << std::hex << unsigned(c);
}

TEST(LinecombWhiteSpace, TrimsMultiByteCharactersAndLeavesOthers) {
    struct Case {
        std::string in, out;
    };
    // In the last case the backward step from 0xA0 reaches the space before it, whose length of 1
    // does not end at the right place, so the byte stays.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\xC2\x85name\xE2\x80\xA8", "name"},
        {"\xE1\x9A\x80 a b \xE3\x80\x80", "a b"},
        {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},      // a byte-order mark is not white space
        {"x\xE2\x80\x8B", "x\xE2\x80\x8B"},      // zero-width space is not either
        {"\xC2", "\xC2"},                        // a broken sequence stays
        {" \xA0 ", "\xA0"},                      // a stray continuation byte stays
    };
    for (const auto& c : cases) EXPECT_EQ(linecomb::trim_white_space(c.in), c.out) << c.in;
    EXPECT_TRUE(linecomb::is_blank(" \t\xC2\xA0"));
    // The leading space gets past the first-byte shortcut, so the answer comes from trimming.
    EXPECT_FALSE(linecomb::is_blank(" x"));
}

} // namespace
