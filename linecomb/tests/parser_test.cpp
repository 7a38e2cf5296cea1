/*
 * Checks header recognition and the path that builds up from it. Results and paths are turned into
 * short strings, so a table row can state both what a line returned and what it left open. Further
 * tests call parse_header and header_parts directly, to see the pending change and the split apart
 * from the path update.
 */
#include "linecomb/parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using linecomb::Header;
using linecomb::Line;
using linecomb::Parser;
using linecomb::SubheaderWithoutHeader;
using linecomb::Text;

// Renders a result as a short text so a table can state expectations plainly.
std::string describe(const std::variant<Line, SubheaderWithoutHeader>& r) {
    if (std::holds_alternative<SubheaderWithoutHeader>(r)) return "error";
    const Line& line = std::get<Line>(r);
    if (auto* h = std::get_if<Header>(&line)) return "header " + std::to_string(h->depth);
    return "text";
}

// The brackets make an empty name visible: `[F][]` is two open headers, `[F]` is one.
std::string joined(const Parser& p) {
    std::string out;
    for (const auto& name : p.path()) out += "[" + name + "]";
    return out;
}

TEST(LinecombParser, WalksThePathOneLineAtATime) {
    struct Step {
        std::string line, result, path;
    };
    // The rows share one parser, so each starts from the path the row before left. After `[A][B]`,
    // `#### D` needs three open names and finds two, so it is an error; `### C` needs just those
    // two.
    const std::vector<Step> steps = {
        {"# A", "header 0", "[A]"},
        {"## B", "header 1", "[A][B]"},
        {"key value", "text", "[A][B]"},
        {"#### D", "error", "[A][B]"},
        {"### C", "header 2", "[A][B][C]"},
        {"## E", "header 1", "[A][E]"},
        {"#F", "header 0", "[F]"},
        {"##", "header 1", "[F][]"},
        {" # G", "text", "[F][]"},
        {"\t# G", "text", "[F][]"},
        {"#  # x", "header 0", "[# x]"},
        {"## name\r", "header 1", "[# x][name]"},
        {"#\xE3\x80\x80wide\xC2\xA0", "header 0", "[wide]"},
        {"##   ", "header 1", "[wide][]"},
        {"", "text", "[wide][]"},
    };
    Parser parser;
    for (const auto& step : steps) {
        // The line has to be read before the path is compared, as this call is what changes it.
        EXPECT_EQ(describe(parser.line(step.line)), step.result) << step.line;
        EXPECT_EQ(joined(parser), step.path) << step.line;
    }
}

TEST(LinecombParser, FirstHeaderWithTwoHashesIsAnErrorAndLeavesPathEmpty) {
    Parser parser;
    EXPECT_EQ(describe(parser.line("## too deep")), "error");
    EXPECT_TRUE(parser.path().empty());
    // The refused header must not count as a level, so the next one still lands at depth 0.
    EXPECT_EQ(describe(parser.line("# top")), "header 0");
}

TEST(LinecombParser, TextIsAViewOfTheCallersLine) {
    Parser parser;
    // A named string, because the result only views it and must not outlive it.
    const std::string line = "key value";
    auto r = parser.line(line);
    const auto& text = std::get<Text>(std::get<Line>(r));
    EXPECT_EQ(text.line.data(), line.data());
}

TEST(LinecombParseHeader, LooksWithoutChanging) {
    Parser parser;
    parser.line("# A");
    parser.line("## B");
    parser.line("### C");
    auto parsed = linecomb::parse_header(parser, "# Z");
    ASSERT_TRUE(parsed);
    // A reference into `parsed`, which has to stay alive until apply has run.
    auto& changes = std::get<linecomb::PathChanges>(*parsed);
    EXPECT_EQ(changes.name(), "Z");
    EXPECT_EQ(changes.remove_count(), 3u);
    EXPECT_EQ(joined(parser), "[A][B][C]");
    // Level 1 against three open names removes 3 - 0 = 3, so Z ends up at index 0.
    EXPECT_EQ(std::move(changes).apply(), 0u);
    EXPECT_EQ(joined(parser), "[Z]");
    EXPECT_FALSE(linecomb::parse_header(parser, "plain"));
}

TEST(LinecombHeaderParts, CountsTheHashesAndTrimsTheName) {
    using linecomb::HeaderParts;
    EXPECT_EQ(linecomb::header_parts("# A"), (HeaderParts{1, "A"}));
    EXPECT_EQ(linecomb::header_parts("###\t a  b \u3000"), (HeaderParts{3, "a  b"}));
    EXPECT_EQ(linecomb::header_parts("##"), (HeaderParts{2, ""}));
    EXPECT_EQ(linecomb::header_parts("#x#"), (HeaderParts{1, "x#"}));
    EXPECT_FALSE(linecomb::header_parts(" # indented"));
    EXPECT_FALSE(linecomb::header_parts(""));
}

TEST(LinecombParser, ManyLevelsDeep) {
    Parser parser;
    std::string hashes;
    for (int i = 0; i < 2000; ++i) {
        hashes += '#';
        // Round `i` has `i + 1` hashes and so depth `i`. The assertion stops at the first failure,
        // since one missing level would make each deeper header an error too.
        ASSERT_EQ(describe(parser.line(hashes + " n")), "header " + std::to_string(i));
    }
    EXPECT_EQ(parser.depth(), 2000u);
}

} // namespace
