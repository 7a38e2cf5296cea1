#include "quillary/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quillary::Document;
using quillary::Entry;
using quillary::Section;

} // namespace

namespace quillary {
void PrintTo(const Entry& e, std::ostream* os) { *os << '{' << e.key << '|' << e.value << '}'; }
} // namespace quillary

namespace {

std::string roundtrip(std::string_view text) { return Document::from_string(text).to_string(); }

TEST(QuillaryDocumentText, WritesTheCanonicalForm) {
    Document doc;
    doc.entries = {{"title", "Hello"}};
    doc.sections.emplace_back("A", std::vector<Entry>{{"x", "1"}, {"y", ""}},
                              std::vector<Section>{Section("B", {{"z", "2"}})});
    doc.sections.emplace_back("C");
    const std::string text = "title Hello\n# A\n\nx 1\ny\n## B\n\nz 2\n# C\n\n";
    EXPECT_EQ(doc.to_string(), text);
    EXPECT_EQ(Document::from_string(text), doc);
}

TEST(QuillaryDocumentText, ReadsAndWritesBack) {
    struct Case {
        const char* name;
        std::string in, out;
    };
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
    testing::internal::CaptureStderr();
    const Document doc = Document::from_string("## early\nk0\n# A\n## B\n#### D\r\nk 1\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Warning: subheader without header in line: ## early\n"
              "Warning: subheader without header in line: #### D\n");
    ASSERT_EQ(doc.entries.size(), 1u);
    EXPECT_EQ(doc.entries[0].key, "k0");
    ASSERT_EQ(doc.sections.size(), 1u);
    const Section& b = doc.sections[0].sections[0];
    EXPECT_EQ(b.name, "B");
    ASSERT_EQ(b.entries.size(), 1u);
    EXPECT_EQ(b.entries[0], (Entry{"k", "1"}));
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
    EXPECT_EQ(bad.error().position, 8u);
    auto good = Document::load("# A\nk v\n");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good->store(), "# A\n\nk v\n");
}

// A chain of sections, one inside the other, built without recursion.
Document nested(std::size_t depth) {
    Document doc;
    Section* s = &doc.sections.emplace_back("0");
    for (std::size_t i = 1; i < depth; ++i) {
        s->entries.emplace_back("k", std::to_string(i));
        s = &s->sections.emplace_back(std::to_string(i));
    }
    return doc;
}

TEST(QuillaryDocumentDepth, VeryDeepTreesCopyCompareAndDestroyWithoutRecursion) {
    Document doc = nested(100000);
    Document copy = doc;
    EXPECT_EQ(copy, doc);
    copy.sections.mut(0).sections.mut(0).name = "changed";
    EXPECT_NE(copy, doc);
    Document assigned;
    assigned = copy;
    EXPECT_EQ(assigned, copy);
}

TEST(QuillaryDocumentDepth, FiveThousandLevelsReadAndWriteBack) {
    std::string text;
    std::string hashes;
    for (int i = 0; i < 5000; ++i) {
        hashes += '#';
        text += hashes + " h" + std::to_string(i) + "\n\nk " + std::to_string(i) + "\n";
    }
    const Document doc = Document::from_string(text);
    EXPECT_EQ(doc.to_string(), text);
    std::string one;
    quillary::write_section(one, doc.sections[0].sections[0], 2);
    EXPECT_EQ(one, text.substr(text.find("## h1")));
}

} // namespace

namespace {

TEST(QuillaryDocumentFormat, MergeCombinesSeparateEditsAndRefusesConflicts) {
    const std::string base = "# A\n\na 1\nb 2\nc 3\nd 4\ne 5\n";
    const std::string ours = "# A\n\na one\nb 2\nc 3\nd 4\ne 5\n";
    const std::string theirs = "# A\n\na 1\nb 2\nc 3\nd 4\ne five\n";
    auto merged = Document::merge(base, ours, theirs);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->store(), "# A\n\na one\nb 2\nc 3\nd 4\ne five\n");

    EXPECT_FALSE(Document::merge(base, "# A\n\na x\n", "# A\n\na y\n"));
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
    EXPECT_LT(wide.footprint(), 2u * 1000u * 1000u);

    std::string nested;
    for (int depth = 1; depth <= 5000; ++depth) nested += std::string(depth, '#') + " s\n";
    const Document deep = Document::from_string(nested);
    EXPECT_GE(deep.footprint(), 5000u * sizeof(Section));
    EXPECT_LT(small.footprint(), deep.footprint());
}
