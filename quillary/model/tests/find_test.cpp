#include "quillary/find.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

using Part = FindHit::Part;

std::vector<FindHit> find_all(const Document& d, std::string query, bool match_case) {
    Finder finder;
    finder.start(std::move(query), match_case);
    EXPECT_TRUE(finder.advance(d, Finder::Clock::time_point::max()));
    return finder.hits();
}

TEST(QuillaryFind, MatchesInNamesKeysAndValuesInDocumentOrder) {
    const Document d = Document::from_string(
        "Colour red\n# Red things\n\napple red\n## deeper\n\nrose Reddish\n# blue\n\nsky blue\n");
    EXPECT_EQ(find_all(d, "red", false),
              (std::vector<FindHit>{{{}, Part::Value, 0},
                                    {{0}, Part::Name, 0},
                                    {{0}, Part::Value, 0},
                                    {{0, 0}, Part::Value, 0}}));
    EXPECT_EQ(find_all(d, "Red", true), (std::vector<FindHit>{{{0}, Part::Name, 0}, {{0, 0}, Part::Value, 0}}));
    EXPECT_EQ(find_all(d, "COLOUR", false), (std::vector<FindHit>{{{}, Part::Key, 0}}));
    EXPECT_TRUE(find_all(d, "", false).empty());
    EXPECT_TRUE(find_all(d, "green", false).empty());
    // Other than ASCII letters, characters match only themselves.
    EXPECT_EQ(find_all(Document::from_string("k \xC3\x89t\xC3\xA9\n"), "\xC3\xA9", false),
              (std::vector<FindHit>{{{}, Part::Value, 0}}));
}

// Beyond the matches kept, the count goes on.
TEST(QuillaryFind, MillionsOfMatchesAreCountedButNotAllKept) {
    Document d;
    d.entries = std::vector<Entry>(Finder::kept_hits + 500, Entry("k", "x"));
    Finder finder;
    finder.start("x", false);
    finder.advance(d, Finder::Clock::time_point::max());
    EXPECT_EQ(finder.count(), Finder::kept_hits + 500);
    EXPECT_EQ(finder.hits().size(), Finder::kept_hits);
}

// Slices that each end at once find what one long run finds, through a tree
// too deep for recursion.
TEST(QuillaryFind, SlicesAddUpToTheWholeRun) {
    std::string text;
    for (int depth = 1; depth <= 3000; ++depth) text += std::string(depth, '#') + " s" + std::to_string(depth) + "\n\nk x\n";
    for (int i = 0; i < 3000; ++i) text += "# t\n\nk " + std::string(i % 7 == 0 ? "x" : "y") + "\n";
    const Document d = Document::from_string(text);

    Finder sliced;
    sliced.start("x", false);
    int slices = 0;
    while (!sliced.advance(d, Finder::Clock::now() - std::chrono::seconds(1))) ++slices;
    EXPECT_GT(slices, 10) << "the deadline was not kept";
    EXPECT_EQ(sliced.hits(), find_all(d, "x", false));
    EXPECT_EQ(sliced.hits().size(), 3000u + 429u);
    EXPECT_EQ(sliced.count(), sliced.hits().size());
    EXPECT_EQ(sliced.hits().back().section, arbolet::NodePath{1 + 2996}); // the last t with an x

    // A walk whose document shrank under it ends instead of reading past it.
    Finder stale;
    stale.start("x", false);
    EXPECT_FALSE(stale.advance(d, Finder::Clock::now() - std::chrono::seconds(1)));
    EXPECT_TRUE(stale.advance(Document::from_string("# a\n\nk x\n"), Finder::Clock::time_point::max()));
}

} // namespace
} // namespace quillary
