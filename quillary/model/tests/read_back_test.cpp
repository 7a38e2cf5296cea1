#include "quillary/read_back.hpp"

#include <gtest/gtest.h>

namespace {

using quillary::Entry;

TEST(QuillaryReadBack, EntriesThatDoNotReadBackAsTheyStand) {
    struct Case {
        Entry entry;
        const char* reads_back; // nullptr: as it stands
    };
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
            EXPECT_FALSE(got) << c.entry.key << " " << c.entry.value << ": " << got.value_or("");
        else
            EXPECT_EQ(got.value_or("(as it stands)"), c.reads_back) << c.entry.key << " " << c.entry.value;
    }
}

TEST(QuillaryReadBack, NamesThatDoNotReadBackAsTheyStand) {
    EXPECT_FALSE(quillary::name_reads_back_as("name", 1));
    EXPECT_FALSE(quillary::name_reads_back_as("", 2));
    EXPECT_FALSE(quillary::name_reads_back_as("inner  blanks", 1));
    EXPECT_EQ(quillary::name_reads_back_as(" outer ", 2).value_or(""), "a header \u201couter\u201d of depth 2");
    EXPECT_EQ(quillary::name_reads_back_as("two\nlines", 1).value_or(""),
              "a header \u201ctwo\u201d of depth 1\nthe key \u201clines\u201d with no value");
}

} // namespace
