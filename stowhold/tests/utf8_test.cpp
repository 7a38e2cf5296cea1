#include "stowhold/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    std::string bytes;
    std::optional<std::size_t> invalid_at;
};

TEST(StowholdUtf8, ReportsFirstInvalidByte) {
    const Utf8Case cases[] = {
        {"", std::nullopt},
        {"plain ascii text that is longer than eight bytes", std::nullopt},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", std::nullopt},
        {"abc\xFF", 3},
        {"0123456789\x80xyz", 10},          // lone continuation byte after a long ASCII run
        {"\xC0\xAF", 0},                    // overlong slash
        {"\xE0\x80\xAF", 0},                // overlong three-byte form
        {"ok\xED\xA0\x80", 2},              // surrogate half
        {"\xF4\x90\x80\x80", 0},            // past U+10FFFF
        {"x\xE2\x82", 1},                   // truncated at the end
        {std::string("nul\0inside", 10), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stowhold::first_invalid_utf8(c.bytes), c.invalid_at) << c.bytes;
    }
}

} // namespace

namespace {

TEST(StowholdUtf8, ReplacesEachInvalidSequenceOnce) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"a\xE2\x82" "b", "a\xEF\xBF\xBD" "b"},                // truncated sequence: one replacement
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},             // overlong: each byte on its own
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"end\xF0\x9F\x98", "end\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stowhold::replace_invalid_utf8(c.in), c.out) << c.in;
        EXPECT_TRUE(stowhold::is_valid_utf8(stowhold::replace_invalid_utf8(c.in)));
    }
}

} // namespace
