/*
 * Checks the forecast of what an entry or a section name turns into when it is written as text and
 * read again. No result means that it comes back unchanged; otherwise a note lists, one row to a
 * line, what the reader would find instead. The first tests put single entries and names through
 * this, and the later ones a whole document, where the changed rows are counted and the first is
 * located. The last test holds the two ways against each other on random entries.
 */
#include "quillary/read_back.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using quillary::Entry;

TEST(QuillaryReadBack, EntriesThatDoNotReadBackAsTheyStand) {
    struct Case {
        Entry entry;
        const char* reads_back; // nullptr: as it stands
    };
    // An entry is written as its key, a blank and its value, and the first blank ends the key when
    // it is read. So {"a b", "c"} becomes the line "a b c", which reads as the key a with the
    // value "b c". A carriage return inside a value survives, but one at its end is lost with the
    // line end.
    const Case cases[] = {
        {{"k", "v"}, nullptr},
        {{"k", ""}, nullptr},
        {{"", "v"}, nullptr},
        {{"k", "  spaced value "}, nullptr},
        {{"k", "a\rb"}, nullptr},
        {{"k", "one\ntwo three"}, "the key \u201ck\u201d with the value \u201cone\u201d\n"
                                  "the key \u201ctwo\u201d with the value \u201cthree\u201d"},
        {{"a b", "c"}, "the key \u201ca\u201d with the value \u201cb c\u201d"},
        {{"#k", "v"}, "a header \u201ck v\u201d of depth 1"},
        {{"", ""}, "a blank line, which is dropped"},
        {{" ", ""}, "a blank line, which is dropped"},
        {{"k", "v\r"}, "the key \u201ck\u201d with the value \u201cv\u201d"},
        {{"k", "a\n\nb"}, "the key \u201ck\u201d with the value \u201ca\u201d\n"
                          "a blank line, which is dropped\n"
                          "the key \u201cb\u201d with no value"},
    };
    for (const Case& c : cases) {
        const auto got = quillary::entry_reads_back_as(c.entry);
        if (!c.reads_back)
            EXPECT_FALSE(got) << c.entry.key() << " " << c.entry.value() << ": " << got.value_or("");
        else
            EXPECT_EQ(got.value_or("(as it stands)"), c.reads_back) << c.entry.key() << " " << c.entry.value();
    }
}

// A note about a long value, or one of many lines, stays short enough to read.
TEST(QuillaryReadBack, LongAndManyLinedValuesAreDescribedInShort) {
    // A two-byte character across the 200th byte is not cut.
    const std::string start = std::string(199, 'x') + "\u00e9";
    // The first line of the value has 199 + 2 + 100000 = 100201 bytes, the size the note gives. A
    // cut at 200 bytes would split the two-byte character, so the shown part ends before it, at
    // 199.
    const auto long_note = quillary::entry_reads_back_as({"k", start + std::string(100000, 'y') + "\nb"});
    EXPECT_EQ(long_note.value_or(""), "the key \u201ck\u201d with the value \u201c" + std::string(199, 'x') +
                                          "\u2026\u201d (100201 bytes)\nthe key \u201cb\u201d with no value");

    std::string lines = "1";
    for (int i = 2; i <= 20; ++i) lines += "\n" + std::to_string(i);
    const std::string note = quillary::entry_reads_back_as({"k", lines}).value_or("");
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 12) << note;
    EXPECT_TRUE(note.starts_with("the key \u201ck\u201d with the value \u201c1\u201d\nthe key \u201c2\u201d"))
        << note;
    EXPECT_TRUE(note.ends_with("the key \u201c12\u201d with no value\nand 8 more lines")) << note;
}

TEST(QuillaryReadBack, NamesThatDoNotReadBackAsTheyStand) {
    EXPECT_FALSE(quillary::name_reads_back_as("name", 1));
    EXPECT_FALSE(quillary::name_reads_back_as("", 2));
    EXPECT_FALSE(quillary::name_reads_back_as("inner  blanks", 1));
    // The second argument is the depth of the header. Blanks around a name are lost in reading,
    // while those inside it, as in the case above, are kept.
    EXPECT_EQ(quillary::name_reads_back_as(" outer ", 2).value_or(""), "a header \u201couter\u201d of depth 2");
    EXPECT_EQ(quillary::name_reads_back_as("two\nlines", 1).value_or(""),
              "a header \u201ctwo\u201d of depth 1\nthe key \u201clines\u201d with no value");
}

// The rows a save would change, counted in the order of the text; the first
// says where it is and what the file will hold.
TEST(QuillaryReadBack, RowsThatChangeAreCountedInTheOrderOfTheText) {
    quillary::Document doc = quillary::Document::from_string("k v\n# A\n\nx 1\n## B\n\ny 2\n# C\n\nz 3\n");
    EXPECT_EQ(quillary::rows_that_change(doc).count, 0u);

    // The entry in C is edited first but stands later in the text, so the entry in B is the one
    // reported. The value of three lines counts as one changed row, not three.
    doc.sections.mut(1).entries.mut(0).set_value("three\nlines\nhere");
    doc.sections.mut(0).sections.mut(0).entries.mut(0).set_key("two words");
    const auto rows = quillary::rows_that_change(doc);
    EXPECT_EQ(rows.count, 2u);
    ASSERT_TRUE(rows.first);
    EXPECT_EQ(rows.first->section, (arbolet::NodePath{0, 0}));
    EXPECT_EQ(rows.first->entry, 0u);
    EXPECT_EQ(rows.first->reads_back_as, "the key \u201ctwo\u201d with the value \u201cwords 2\u201d");

    doc.sections.mut(0).name = " A ";
    const auto with_name = quillary::rows_that_change(doc);
    EXPECT_EQ(with_name.count, 3u);
    EXPECT_EQ(with_name.first->section, (arbolet::NodePath{0}));
    EXPECT_FALSE(with_name.first->entry) << "the header comes before the section's entries";
}

// The quick look that lets most entries by never lets one by that the full
// reading would find changed.
TEST(QuillaryReadBack, TheQuickLookAgreesWithTheFullReading) {
    // Besides two plain letters these are the characters that can change how a row reads: blank,
    // header sign, tab and the line ends. Texts of 0 to 4 characters make empty and blank-only
    // keys and values common.
    const std::string alphabet = "ab #\t\r\n";
    // The fixed seed gives the same entries on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    auto random_text = [&] {
        std::string text(rng() % 5, ' ');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        quillary::Document doc;
        const quillary::Entry entry{random_text(), random_text()};
        doc.entries.push_back(entry);
        const bool changes = quillary::entry_reads_back_as(entry).has_value();
        EXPECT_EQ(quillary::rows_that_change(doc).count, changes ? 1u : 0u)
            << "key \"" << entry.key() << "\" value \"" << entry.value() << "\"";
    }
}

} // namespace
