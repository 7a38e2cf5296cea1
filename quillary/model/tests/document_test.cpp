/*
 * Tests the document tree: reading and writing its text, merging, very deep nesting, memory
 * footprint and comparison by text. Many tests go through from_string and to_string and compare
 * whole texts. Others build the tree directly, to reach shapes that text cannot express or that
 * would be too long to write out. The later tests edit copies of large documents, and check both
 * that the original keeps its content and that the copy owns little beyond the edit.
 */
#include "quillary/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using quillary::Document;
using quillary::Entry;
using quillary::Section;

} // namespace

namespace quillary {
// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it
// must stand in the namespace of Entry and not in the unnamed one.
void PrintTo(const Entry& e, std::ostream* os) { *os << '{' << e.key() << '|' << e.value() << '}'; }
} // namespace quillary

namespace {

std::string roundtrip(std::string_view text) { return Document::from_string(text).to_string(); }

TEST(QuillaryDocumentText, WritesTheCanonicalForm) {
    Document doc;
    doc.entries = {{"title", "Hello"}};
    doc.sections.emplace_back("A", std::vector<Entry>{{"x", "1"}, {"y", ""}},
                              std::vector<Section>{Section("B", {{"z", "2"}})});
    doc.sections.emplace_back("C");
    // A blank line follows each header, a section's entries come before its children, and an entry
    // with an empty value is written without the separating blank.
    const std::string text = "title Hello\n# A\n\nx 1\ny\n## B\n\nz 2\n# C\n\n";
    EXPECT_EQ(doc.to_string(), text);
    EXPECT_EQ(Document::from_string(text), doc);
}

TEST(QuillaryDocumentText, ReadsAndWritesBack) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // A CR goes away as part of a CR LF line end, so one that ends the text without LF stays in an
    // entry; a header name loses it all the same. Only a hash in the first column starts a header,
    // which is why an indented one, or one behind a byte-order mark, gives an entry.
    const Case cases[] = {
        {"empty", "", ""},
        {"only blank lines", "\n  \n\t\n\xC2\xA0\n", ""},
        {"CR LF", "# A\r\nk v\r\n\r\n", "# A\n\nk v\n"},
        {"lone CR at end stays in value", "k v\r", "k v\r\n"},
        {"lone CR at end stays in key", "k\r", "k\r\n"},
        {"CR inside a line stays", "k a\rb\n", "k a\rb\n"},
        {"header name loses a lone CR", "# A\r", "# A\n\n"},
        {"blank lines between entries vanish", "a 1\n   \n\t\nb 2\n", "a 1\nb 2\n"},
        {"empty header name", "#\nk\n", "# \n\nk\n"},
        {"name beginning with #", "#  # x\n", "# # x\n\n"},
        {"leading blank gives empty key", " value here\n", " value here\n"},
        {"tab does not split", "\tkey\tvalue\n", "\tkey\tvalue\n"},
        {"value kept with inner and trailing blanks", "k  a  b  \n", "k  a  b  \n"},
        {"byte-order mark is not a header", "\xEF\xBB\xBF# A\n", "\xEF\xBB\xBF# A\n"},
        {"no blank needed after hashes", "#A\n##B\n", "# A\n\n## B\n\n"},
        {"lower header closes levels", "# A\n## B\n### C\n# D\nk\n", "# A\n\n## B\n\n### C\n\n# D\n\nk\n"},
        {"indented hash is an entry", "  # x\n", "  # x\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(roundtrip(c.in), c.out) << c.name;
}

TEST(QuillaryDocumentText, LevelSkippingHeaderIsDroppedWithAWarning) {
    // The warnings go to stderr while the text is read, so capturing must begin before from_string
    // and end after it.
    testing::internal::CaptureStderr();
    const Document doc = Document::from_string("## early\nk0\n# A\n## B\n#### D\r\nk 1\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Warning: subheader without header in line: ## early\n"
              "Warning: subheader without header in line: #### D\n");
    // "k0" follows a dropped header but still belongs to the document itself, since no section was
    // open yet.
    ASSERT_EQ(doc.entries.size(), 1u);
    EXPECT_EQ(doc.entries[0].key(), "k0");
    ASSERT_EQ(doc.sections.size(), 1u);
    const Section& b = doc.sections[0].sections[0];
    EXPECT_EQ(b.name, "B");
    ASSERT_EQ(b.entries.size(), 1u);
    // "#### D" would jump from level 2 to level 4. Its entry falls to B, the section open before
    // it.
    EXPECT_EQ(b.entries[0], (Entry{"k", "1"}));
}

// A file full of bad headers: the first hundred are listed, the rest counted
// in one line at the end. Each reading counts afresh, and what the dropped
// headers held stays in the section before them.
TEST(QuillaryDocumentText, WarningsBeyondAHundredAreCountedInOneLine) {
    // 100 is the last number without a count line, 101 needs the singular and 250 the plural.
    const std::pair<std::size_t, const char*> cases[] = {
        {100, ""},
        {101, "Warning: 1 more subheader without header was dropped\n"},
        {250, "Warning: 150 more subheaders without header were dropped\n"},
    };
    for (const auto& [dropped, count_line] : cases) {
        SCOPED_TRACE(dropped);
        std::string text = "# A\nfirst\n";
        std::string expected;
        for (std::size_t i = 0; i < dropped; ++i) {
            // Three hashes directly under the level 1 section A skip a level, so the header is
            // dropped and its entry goes to A.
            text += "### skip " + std::to_string(i) + "\nk" + std::to_string(i) + " v\n";
            if (i < 100) expected += "Warning: subheader without header in line: ### skip " + std::to_string(i) + "\n";
        }
        expected += count_line;
        // A valid header after all the dropped ones shows that they did not change the open level:
        // B must become a child of A.
        text += "## B\n";

        testing::internal::CaptureStderr();
        const Document doc = Document::from_string(text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        ASSERT_EQ(doc.sections.size(), 1u);
        const Section& a = doc.sections[0];
        // A holds "first" and one entry for each dropped header, so with 100 dropped the last
        // entry is k99 at index 100.
        ASSERT_EQ(a.entries.size(), dropped + 1);
        EXPECT_EQ(a.entries[dropped], (Entry{"k" + std::to_string(dropped - 1), "v"}));
        ASSERT_EQ(a.sections.size(), 1u);
        EXPECT_EQ(a.sections[0].name, "B");
    }
}

TEST(QuillaryDocumentText, ChildrenKeepFileOrder) {
    const Document doc = Document::from_string("# A\n## a1\n## a2\n### deep\n## a3\n# B\n");
    ASSERT_EQ(doc.sections.size(), 2u);
    const auto& a = doc.sections[0].sections;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].name, "a1");
    EXPECT_EQ(a[1].name, "a2");
    EXPECT_EQ(a[1].sections[0].name, "deep");
    EXPECT_EQ(a[2].name, "a3");
}

TEST(QuillaryDocumentText, LimitsOfWritingAndReadingBack) {
    Document doc;
    // None of these survives as it is. The empty entry writes a blank line, which vanishes; a key
    // is cut at its first blank; a line break in a value starts a new entry; and a key with a
    // leading hash turns into a header.
    doc.entries = {{"", ""}, {"two words", "v"}, {"k", "line1\nline2"}, {"#hash", "x"}};
    const Document back = Document::from_string(doc.to_string());
    const std::vector<Entry> expected = {{"two", "words v"}, {"k", "line1"}, {"line2", ""}};
    EXPECT_EQ(back.entries, expected);
    ASSERT_EQ(back.sections.size(), 1u);
    EXPECT_EQ(back.sections[0].name, "hash x");
}

TEST(QuillaryDocumentFormat, LoadRejectsInvalidUtf8WithPosition) {
    auto bad = Document::load("# A\nkey \xFF value\n");
    ASSERT_FALSE(bad.ok());
    // Positions count bytes from zero: four for "# A" with its line break and four for "key " put
    // the bad byte at 8.
    EXPECT_EQ(bad.error().position, 8u);
    auto good = Document::load("# A\nk v\n");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good->to_string(), "# A\n\nk v\n");
}

// A chain of sections, one inside the other, built without recursion.
Document nested(std::size_t depth) {
    Document doc;
    // `s` points at the innermost section. It stays valid because each list of sections gets only
    // one element, so no later insertion can move it.
    Section* s = &doc.sections.emplace_back("0");
    for (std::size_t i = 1; i < depth; ++i) {
        // The entry goes into the parent before the child is added, so section "0" holds "k 1" and
        // the innermost section holds no entry.
        s->entries.emplace_back("k", std::to_string(i));
        s = &s->sections.emplace_back(std::to_string(i));
    }
    return doc;
}

TEST(QuillaryDocumentDepth, VeryDeepTreesCopyCompareAndDestroyWithoutRecursion) {
    // With one call per level, a depth of 100000 could exhaust the stack, also in the destructors
    // at the end of the test.
    Document doc = nested(100000);
    Document copy = doc;
    EXPECT_EQ(copy, doc);
    // Changing the copy must not show in `doc`, or the two would still compare equal.
    copy.sections.mut(0).sections.mut(0).name = "changed";
    EXPECT_NE(copy, doc);
    Document assigned;
    // Declared first and assigned afterwards, so that copy assignment runs and not the copy
    // constructor again.
    assigned = copy;
    EXPECT_EQ(assigned, copy);
}

TEST(QuillaryDocumentDepth, FiveThousandLevelsReadAndWriteBack) {
    std::string text;
    std::string hashes;
    for (int i = 0; i < 5000; ++i) {
        // One more hash per level makes each header a child of the one before. The text is built
        // in canonical form, so it must come back unchanged.
        hashes += '#';
        text += hashes + " h" + std::to_string(i) + "\n\nk " + std::to_string(i) + "\n";
    }
    const Document doc = Document::from_string(text);
    EXPECT_EQ(doc.to_string(), text);
    std::string one;
    // The level is passed in because the section is written on its own. All deeper sections lie
    // inside h1, so its text is everything from "## h1" to the end.
    quillary::write_section(one, doc.sections[0].sections[0], 2);
    EXPECT_EQ(one, text.substr(text.find("## h1")));
}

} // namespace

namespace {

TEST(QuillaryDocumentFormat, MergeCombinesSeparateEditsAndRefusesConflicts) {
    const std::string base = "# A\n\na 1\nb 2\nc 3\nd 4\ne 5\n";
    // The two edits touch the first and the last entry, with unchanged lines between them, so they
    // can be joined.
    const std::string ours = "# A\n\na one\nb 2\nc 3\nd 4\ne 5\n";
    const std::string theirs = "# A\n\na 1\nb 2\nc 3\nd 4\ne five\n";
    auto merged = Document::merge(base, ours, theirs);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->to_string(), "# A\n\na one\nb 2\nc 3\nd 4\ne five\n");

    // Both sides change the same line in different ways, which must give no result instead of a
    // choice between them.
    EXPECT_FALSE(Document::merge(base, "# A\n\na x\n", "# A\n\na y\n"));
    // Invalid UTF-8 in one version is refused even though the other one equals the base.
    EXPECT_FALSE(Document::merge(base, base, "bad \xFF\n"));
}

} // namespace

// An undo step is weighed by what the document holds: long values and deep
// trees count, not only the length of the text.
TEST(QuillaryDocumentFootprint, CountsEveryStringAndList) {
    Document small = Document::from_string("k v\n");
    Document wide;
    for (int i = 0; i < 1000; ++i) wide.entries.emplace_back("key", std::string(1000, 'v'));
    EXPECT_GE(wide.footprint(), 1000u * 1000u);
    // The values alone make up a million bytes. The upper bound leaves room for keys and list
    // overhead, but not for counting the values twice.
    EXPECT_LT(wide.footprint(), 2u * 1000u * 1000u);

    std::string nested;
    for (int depth = 1; depth <= 5000; ++depth) nested += std::string(depth, '#') + " s\n";
    const Document deep = Document::from_string(nested);
    // The names here are one letter long, so it is the section objects at every level that must be
    // counted.
    EXPECT_GE(deep.footprint(), 5000u * sizeof(Section));
    EXPECT_LT(small.footprint(), deep.footprint());
}

namespace {

std::string numbered_sections(int count) {
    std::string text = "top entry\n";
    // Levels run 1, 2, 3 and start again, so no header skips a level. Of 3000 sections, 1000 are
    // at the top, each with one child that has one child itself.
    for (int i = 0; i < count; ++i)
        text += std::string(1 + i % 3, '#') + " s" + std::to_string(i) + "\n\nk " + std::to_string(i) + "\nj x\n";
    return text;
}

} // namespace

// Comparing two documents' texts through what they share must answer as
// comparing the rendered texts would, also where different trees render alike.
TEST(QuillaryDocumentSameText, AnswersAsComparingTheTextsWould) {
    Document two_levels;
    two_levels.sections.emplace_back("A").sections.emplace_back("B");
    Document one_name;
    // The name contains a line break and a header, so this single section writes the same text as
    // A with its child B.
    one_name.sections.emplace_back("A\n\n## B");
    Document blank_in_key, blank_in_value, other_value;
    blank_in_key.entries.emplace_back("a b", "c");
    blank_in_value.entries.emplace_back("a", "b c");
    other_value.entries.emplace_back("a", "b d");

    const Document big = Document::from_string(numbered_sections(3000));
    Document edited = big;
    const std::size_t middle = big.sections.size() / 2;
    Entry& first = edited.sections.mut(middle).entries.mut(0);
    first.set_value(std::string(first.value()) + "x");
    Document undone = edited;
    Entry& again = undone.sections.mut(middle).entries.mut(0);
    // Takes off the "x" added above. The text is that of `big` again, though the value was set
    // twice on the way.
    again.set_value(again.value().substr(0, again.value().size() - 1));
    Document renamed_last = big;
    renamed_last.sections.mut(big.sections.size() - 1).name += "!";
    Document swapped = big;
    // Two top-level sections change places here; the same swap applied again below must restore
    // the text.
    swapped.swap_sections({10}, {11});
    Document moved_back = swapped;
    moved_back.swap_sections({10}, {11});
    Document dissolved = big;
    dissolved.dissolve_section({20});

    // The members are references, and some cases bind them to temporaries. Initialising with
    // braces keeps those alive as long as the array.
    const struct {
        const char* what;
        const Document& a;
        const Document& b;
    } cases[] = {
        {"a child header, or a name holding it", two_levels, one_name},
        {"a blank in the key, or in the value", blank_in_key, blank_in_value},
        {"different values", blank_in_value, other_value},
        {"a copy", big, Document(big)},
        {"read apart", big, Document::from_string(big.to_string())},
        {"one value edited", big, edited},
        {"an edit undone by hand", big, undone},
        {"the last name changed", big, renamed_last},
        {"two sections swapped", big, swapped},
        {"swapped back", big, moved_back},
        {"a section dissolved", big, dissolved},
        {"nothing and something", Document(), blank_in_key},
    };
    for (const auto& c : cases) {
        // The rendered texts decide what is right, so no case has to state its expected answer.
        // Both argument orders are tried, as the answer must not depend on them.
        const bool texts = c.a.to_string() == c.b.to_string();
        EXPECT_EQ(Document::same_text(c.a, c.b), texts) << c.what;
        EXPECT_EQ(Document::same_text(c.b, c.a), texts) << c.what;
    }

    // Deep trees compare level by level, without recursion.
    const Document deep = nested(100000);
    Document deep_edited = deep;
    deep_edited.sections.mut(0).sections.mut(0).entries.mut(0).set_value("changed");
    EXPECT_TRUE(Document::same_text(deep, nested(100000)));
    EXPECT_FALSE(Document::same_text(deep, deep_edited));
}

// What an undo step of an edited copy costs is what the edit changed, not
// the size of the document.
TEST(QuillaryDocumentFootprint, AnEditedCopyOwnsOnlyWhatChanged) {
    const Document big = Document::from_string(numbered_sections(20000));
    Document edited = big;
    // Before any edit the copy shares all its content with the original, so only the Document
    // object itself counts as its own.
    EXPECT_EQ(edited.own_footprint(), sizeof(Document));
    const std::size_t middle = big.sections.size() / 2;
    edited.sections.mut(middle).entries.mut(1).set_value(std::string(100, 'v'));
    const std::size_t own = edited.own_footprint();
    // The new value alone has 100 characters, so a smaller figure would mean that it was not
    // counted.
    EXPECT_GT(own, 100u);
    EXPECT_LT(own, 16u * 1024u);
    EXPECT_GT(big.footprint(), 100u * own);
    // The original holds what it held.
    EXPECT_EQ(big.sections[middle].entries[1].value(), "x");
}

// The same for a document that is one long list, as a log is: whatever the
// edit, the step owns the path to one leaf, not a share of the whole list.
TEST(QuillaryDocumentFootprint, AnEditedCopyOfOneLongListOwnsOnlyItsPath) {
    Document big;
    big.entries = std::vector<Entry>(400000, Entry("key", "value"));
    const struct {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*edit)(Document&);
    } edits[] = {
        {"a value changed", [](Document& d) { d.entries.mut(200000).set_value("changed"); }},
        {"an entry added", [](Document& d) { d.entries.insert(123456, Entry("new", "entry")); }},
        {"an entry removed", [](Document& d) { d.entries.erase(300001); }},
    };
    for (const auto& e : edits) {
        // A new copy for each edit, so that the footprint measured is that of one change only.
        Document edited = big;
        e.edit(edited);
        const std::size_t own = edited.own_footprint();
        EXPECT_LT(own, 64u * 1024u) << e.what;
        EXPECT_GT(big.footprint(), 100u * own) << e.what;
    }
    // Checked after all the edits: none of them may have reached the list that the copies share.
    EXPECT_EQ(big.entries[200000].value(), "value");
}

// Writing sizes its storage from a hint of the text's length; a hint far too
// small or far too large still writes exactly what the sizing walk writes.
TEST(QuillaryDocumentText, WritesTheSameWhateverItsSizeHint) {
    // One document is read small and then grown, the other read large and then cut down. The
    // length of the text they were read from is thus far too small for one and far too large for
    // the other.
    Document grown = Document::from_string("# A\nk v\n");
    for (int i = 0; i < 20000; ++i) grown.sections.mut(0).entries.emplace_back("key" + std::to_string(i), std::string(i % 40, 'v'));
    Document shrunk = Document::from_string(numbered_sections(3000));
    shrunk.sections.erase(1, shrunk.sections.size());
    for (const Document* doc : {&grown, &shrunk}) {
        const std::string expected = doc->to_string();
        // The hints lie far below the true length, at it, one to either side of it, and a hundred
        // times above.
        for (std::size_t hint : {std::size_t{1}, std::size_t{8}, expected.size() - 1, expected.size(),
                                 expected.size() + 1, 100 * expected.size()})
            EXPECT_EQ(doc->to_string(hint), expected) << "hint " << hint;
    }
}
