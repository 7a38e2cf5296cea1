/*
 * Feeds a table of three-way text merges to merge_text, each a base and two edited sides, and
 * expects either one exact merged text or a refusal.
 */
#include "stowhold/merge.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace std::string_literals;

struct MergeCase {
    const char* name;
    std::string base, ours, theirs;
    // Holds nullopt when the merge must be refused; "" is a merge that succeeded and left no text,
    // as in "both emptied".
    std::optional<std::string> merged;
};

TEST(StowholdMergeText, MergesOrRefuses) {
    const std::string base = "a 1\nb 2\nc 3\nd 4\ne 5\nf 6\n";
    // Edits to lines b and e merge, but edits to the neighbours b and c are refused though neither
    // line changed twice. The s suffix keeps what follows a NUL: without it, "a 1\nb\0 2" would
    // end at the b.
    const MergeCase cases[] = {
        {"separate edits", base, "a 1\nb 20\nc 3\nd 4\ne 5\nf 6\n", "a 1\nb 2\nc 3\nd 4\ne 50\nf 6\n",
         "a 1\nb 20\nc 3\nd 4\ne 50\nf 6\n"},
        {"edit and append", base, "a 10\nb 2\nc 3\nd 4\ne 5\nf 6\n", base + "g 7\n",
         "a 10\nb 2\nc 3\nd 4\ne 5\nf 6\ng 7\n"},
        {"only theirs changed", base, base, "x\n", "x\n"},
        {"only ours changed", base, "x\n", base, "x\n"},
        {"identical sides", base, "same\n", "same\n", "same\n"},
        {"both emptied", base, "", "", ""},
        {"same line changed differently", base, "a 1\nb 20\nc 3\nd 4\ne 5\nf 6\n",
         "a 1\nb 21\nc 3\nd 4\ne 5\nf 6\n", std::nullopt},
        {"adjacent lines", base, "a 1\nb 20\nc 3\nd 4\ne 5\nf 6\n", "a 1\nb 2\nc 30\nd 4\ne 5\nf 6\n",
         std::nullopt},
        {"delete against edit", base, "a 1\nc 3\nd 4\ne 5\nf 6\n", "a 1\nb 22\nc 3\nd 4\ne 5\nf 6\n",
         std::nullopt},
        {"NUL byte in a side", base, "a 1\nb\0 2\nc 3\nd 4\ne 5\nf 6\n"s, base + "g 7\n", std::nullopt},
        {"NUL byte in the base", "x\0\ny\n"s, "x\0\ny\nz\n"s, "w\nx\0\ny\n"s, std::nullopt},
        {"invalid UTF-8 in theirs", base, base + "g\n", base + "h \xFF\n", std::nullopt},
        {"invalid UTF-8 even when unchanged", "\xC0\xAF\n", "\xC0\xAF\n", "ok\n", std::nullopt},
    };
    for (const auto& c : cases) {
        // EXPECT lets the remaining cases run after a mismatch, so the name tells which one
        // failed.
        EXPECT_EQ(stowhold::merge_text(c.base, c.ours, c.theirs), c.merged) << c.name;
    }
}

} // namespace
