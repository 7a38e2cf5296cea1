/*
 * Checks copying, pasting and cutting whole sections as text. Copying turns the selected paths
 * straight into text, while pasting and cutting yield commands that are applied to a document one
 * after another. Results are compared as full text, so entry order, header depth and blank lines
 * all count.
 */
#include "quillary/section_clipboard.hpp"

#include "quillary/command.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

const char* kText = "own 0\n# a\n\nka 1\n## a1\n\nk 11\n### a11\n\n# b\n\nkb 2\n## b1\n\n# c\n\n";

Document paste(std::string_view into, std::string_view text, std::optional<arbolet::NodePath> at) {
    Document document = Document::from_string(into);
    // The commands are worked out once, from the document as it is before the first is applied, so
    // later ones must already allow for what earlier ones change.
    for (const Command& c : paste_commands(document, text, at)) apply(document, c);
    return document;
}

TEST(QuillarySectionClipboard, CopiedSectionsAreTheirTextWithRelativeDepths) {
    const Document d = Document::from_string(kText);
    struct Case {
        std::vector<arbolet::NodePath> paths;
        const char* text;
    };
    // In the fourth case a11 comes first and its level 3 becomes 1; b, two levels higher, would
    // land at -1 and is held at 1.
    const Case cases[] = {
        {{{0, 0}}, "# a1\n\nk 11\n## a11\n\n"},
        // Document order, whatever the order of selection; a section inside
        // another one selected is part of that one.
        {{{2}, {0, 0, 0}, {0}}, "# a\n\nka 1\n## a1\n\nk 11\n### a11\n\n# c\n\n"},
        {{{0, 0}, {1}}, "# a1\n\nk 11\n## a11\n\n# b\n\nkb 2\n## b1\n\n"},
        // Deeper than the first: as deep relative to it, but never skipping
        // a level the reader would drop.
        {{{1}, {0, 0, 0}}, "# a11\n\n# b\n\nkb 2\n## b1\n\n"},
        {{{0}, {1, 0}}, "# a\n\nka 1\n## a1\n\nk 11\n### a11\n\n## b1\n\n"},
        {{{7}, {0, 9}}, ""},
    };
    for (const Case& c : cases) {
        const std::string text = sections_text(d, c.paths);
        EXPECT_EQ(text, c.text);
        // What is copied reads back whole.
        EXPECT_EQ(Document::from_string(text).to_string(), text);
    }
}

TEST(QuillarySectionClipboard, PasteGoesBesideTheSelectedSection) {
    struct Case {
        const char* name;
        const char* clipboard;
        std::optional<arbolet::NodePath> at;
        const char* result;
    };
    const char* into = "# a\n\nka 1\n## a1\n\n# b\n\n";
    // Pasted beside a1, which is at level 2, x goes from level 1 to 2 and y from 2 to 3. Pasted
    // sections land after the selected section's whole subtree, not right after its entries.
    const Case cases[] = {
        {"sections after the selected one, at its depth", "# x\n\nkx 1\n## y\n\n", arbolet::NodePath{0, 0},
         "# a\n\nka 1\n## a1\n\n## x\n\nkx 1\n### y\n\n# b\n\n"},
        {"entries into the selected section", "k1 v1\nk2 v2", arbolet::NodePath{1}, "# a\n\nka 1\n## a1\n\n# b\n\nk1 v1\nk2 v2\n"},
        {"both", "k v\n# x\n\n", arbolet::NodePath{0}, "# a\n\nka 1\nk v\n## a1\n\n# x\n\n# b\n\n"},
        {"no selection: the end of the document", "k v\n# x\n\n", std::nullopt,
         "k v\n# a\n\nka 1\n## a1\n\n# b\n\n# x\n\n"},
        {"a selection that is gone: the same", "# x\n\n", arbolet::NodePath{5}, "# a\n\nka 1\n## a1\n\n# b\n\n# x\n\n"},
        {"text from elsewhere: CR LF, no blank lines", "# x\r\nk v\r\n", arbolet::NodePath{1},
         "# a\n\nka 1\n## a1\n\n# b\n\n# x\n\nk v\n"},
        {"nothing", "", arbolet::NodePath{0}, "# a\n\nka 1\n## a1\n\n# b\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(paste(into, c.clipboard, c.at).to_string(), c.result) << c.name;
}

TEST(QuillarySectionClipboard, CutRemovesEachSelectedSectionOnce) {
    Document d = Document::from_string(kText);
    // Order matters here: with a removed first, c would no longer be at {2}. {0, 0} goes along
    // with {0} and must not take a second section with it.
    for (const Command& c : remove_commands({{0}, {2}, {0, 0}, {1, 0}})) apply(d, c);
    EXPECT_EQ(d.to_string(), "own 0\n# b\n\nkb 2\n");
}

} // namespace
} // namespace quillary
