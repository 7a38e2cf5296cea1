/*
 * Checks the view of a document cut down to the sections with a search hit: its text, how its
 * paths map back to the full document, and which commands may be carried over from it.
 */
#include "quillary/narrowed.hpp"

#include "quillary/command.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

std::vector<FindHit> hits_of(const Document& d, const char* word) {
    Finder finder;
    finder.start(word, false);
    finder.advance(d, Finder::Clock::time_point::max());
    return finder.hits();
}

TEST(QuillaryNarrowed, KeepsTheSectionsWithAMatchAndTheirAncestors) {
    const Document d = Document::from_string(
        "own 1\n# a\n\nka 1\n## a1\n\nk x\n## a2\n\nk y\n# b\n\nkb 2\n# c\n\n## c1\n\n### c11\n\nk x\n");
    const Narrowed n = Narrowed::of(d, hits_of(d, "x"));
    EXPECT_EQ(n.document.to_string(), "own 1\n# a\n\nka 1\n## a1\n\nk x\n# c\n\n## c1\n\n### c11\n\nk x\n");
    // Section b has no hit and is left out, so c moves from index 2 to 1, and {1, 0, 0} leads back
    // to {2, 0, 0}. The path {0, 1} would be a2, which the view does not hold, so it has no
    // original.
    EXPECT_EQ(n.original({1, 0, 0}), (arbolet::NodePath{2, 0, 0}));
    EXPECT_EQ(n.original({0, 0}), (arbolet::NodePath{0, 0}));
    EXPECT_EQ(n.original({}), arbolet::NodePath{});
    EXPECT_FALSE(n.original({0, 1}));

    // An edit in the narrowed view lands where it belongs in the document.
    Document edited = d;
    for (const Command& c : {Command{command::SetValue{{1, 0, 0}, 0, "z"}}, Command{command::RenameSection{{0}, "A"}}})
        if (auto carried = n.carry_over(c)) apply(edited, *carried);
    EXPECT_EQ(edited.to_string(),
              "own 1\n# A\n\nka 1\n## a1\n\nk x\n## a2\n\nk y\n# b\n\nkb 2\n# c\n\n## c1\n\n### c11\n\nk z\n");
    EXPECT_FALSE(n.carry_over(command::RemoveSection{{0}})) << "the structure is not edited there";
}

} // namespace
} // namespace quillary
