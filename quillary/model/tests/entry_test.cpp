#include "quillary/document.hpp"
#include "quillary/section_clipboard.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quillary {
namespace {

// Fills the heap with fresh blocks of every small size, so that a text freed
// too early holds other bytes by the time anyone reads it.
void churn_heap() {
    std::vector<std::string> filler;
    for (int round = 0; round < 64; ++round)
        for (std::size_t size = 16; size < 512; size += 8) filler.emplace_back(size, '@');
}

TEST(QuillaryEntry, AViewReadsItsLineAsTheFileFormatSplitsIt) {
    const struct {
        const char* line; // between two line feeds
        const char* key;
        const char* value;
    } cases[] = {
        {"k v", "k", "v"},
        {"k", "k", ""},
        {"k two words", "k", "two words"},
        {"k v\r", "k", "v"},           // CR LF ends the line
        {"k v\r\r", "k", "v\r"},       // only the last carriage return is the line end's
        {"k a\rb", "k", "a\rb"},       // inside the line, it is text
        {" v", "", "v"},               // the first blank ends the key, even at the start
        {"k ", "k", ""},               // a blank and nothing after it
        {"k  v", "k", " v"},           // nothing is trimmed
        {"kl\xc3\xa9 \xe2\x9c\x93", "kl\xc3\xa9", "\xe2\x9c\x93"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("\n") + c.line + "\nnext line\n";
        const Entry view = Entry::viewing(text.data() + 1);
        EXPECT_TRUE(view.views_text()) << c.line;
        EXPECT_TRUE(view.views(text)) << c.line;
        EXPECT_FALSE(view.views(std::string_view(text).substr(0, 1))) << "a text that ends before the line";
        EXPECT_FALSE(Entry(view).views(text)) << "a copy owns its text";
        EXPECT_EQ(view.key(), c.key) << c.line;
        EXPECT_EQ(view.value(), c.value) << c.line;
        EXPECT_EQ(view.own_bytes(), 0u);
        EXPECT_EQ(view, Entry(c.key, c.value)) << "a view equals the entry that owns the same text";
    }
}

TEST(QuillaryEntry, CopiesAndChangesOwnTheirTextAndOutliveIt) {
    auto text = std::make_unique<std::string>("\nkey some value\n");
    Entry view = Entry::viewing(text->data() + 1);
    const Entry copy = view;
    Entry renamed = Entry::viewing(text->data() + 1);
    renamed.set_key("other");
    Entry revalued = Entry::viewing(text->data() + 1);
    // A part of the entry's own text as the new text: taken before it goes.
    revalued.set_value(revalued.value().substr(5));
    {
        // Gone before the text it views.
        const Entry moved = std::move(view);
        EXPECT_TRUE(moved.views_text()) << "moving keeps a view";
    }
    EXPECT_EQ(view.key(), "");
    EXPECT_EQ(view.value(), "");
    for (const Entry* owned : std::initializer_list<const Entry*>{&copy, &renamed, &revalued}) {
        EXPECT_FALSE(owned->views_text());
        EXPECT_GT(owned->own_bytes(), 0u);
    }
    text.reset();
    churn_heap();
    EXPECT_EQ(copy, Entry("key", "some value"));
    EXPECT_EQ(renamed, Entry("other", "some value"));
    EXPECT_EQ(revalued, Entry("key", "value"));
    EXPECT_EQ(Entry(), Entry("key", "")) << "a new entry";
}

// Only the first line and a last one without a line end have no line feed
// on both sides: they are copied, every other entry views the text.
TEST(QuillaryEntry, ReadingViewsEveryLineItCan) {
    const auto text = std::make_shared<const std::string>("first 1\n\nsecond 2\r\n# a\n\nthird 3\nlast 4");
    const Document d = Document::from_text(text);
    ASSERT_EQ(d.entries.size(), 2u);
    ASSERT_EQ(d.sections[0].entries.size(), 2u);
    EXPECT_FALSE(d.entries[0].views_text());
    EXPECT_TRUE(d.entries[1].views_text());
    EXPECT_TRUE(d.sections[0].entries[0].views_text());
    EXPECT_FALSE(d.sections[0].entries[1].views_text());
    EXPECT_EQ(d.entries[1], Entry("second", "2"));
    EXPECT_EQ(d.sections[0].entries[1], Entry("last", "4"));
    EXPECT_EQ(d.entries.kept_text(), text);
    EXPECT_GE(d.footprint(), text->size()) << "the text kept is the document's";
}

// The text a document was read from lives as long as anything viewing it:
// the document, its copies (undo steps) and sections taken elsewhere.
TEST(QuillaryEntry, ViewsOutliveTheReadingTheyCameFrom) {
    std::string source;
    for (int s = 0; s < 40; ++s) {
        source += "# s" + std::to_string(s) + "\n\n";
        for (int e = 0; e < 150; ++e) source += "k" + std::to_string(e) + " v" + std::to_string(s * 1000 + e) + "\n";
    }
    auto original = std::make_unique<Document>(Document::from_string(source));
    const std::string expected = original->to_string();
    std::vector<Document> snapshots{*original};
    Section taken = *original->take_section({3});
    Document elsewhere = Document::from_string("# x\n\nk v\n");
    elsewhere.sections.insert(1, taken);
    const std::string taken_text = [&] {
        std::string t;
        write_section(t, taken, 1);
        return t;
    }();
    original.reset();
    churn_heap();
    EXPECT_EQ(snapshots[0].to_string(), expected);
    std::string out;
    write_section(out, elsewhere.sections[1], 1);
    EXPECT_EQ(out, taken_text);
    EXPECT_EQ(elsewhere.sections[1].entries[149], Entry("k149", "v3149"));
}

// Random edits of documents read from texts, with copies kept along the way
// and every text given up, against the same edits on plain strings.
TEST(QuillaryEntry, RandomEditsOfViewsMatchPlainStrings) {
    using Model = std::vector<std::pair<std::string, std::string>>;
    const auto model_of = [](const SharedList<Entry>& list) {
        Model m;
        for (const Entry& e : list) m.emplace_back(e.key(), e.value());
        return m;
    };
    std::mt19937 rng(7);
    for (int run = 0; run < 20; ++run) {
        std::string text = "# s\n\n";
        const int lines = 1 + static_cast<int>(rng() % 700);
        for (int i = 0; i < lines; ++i)
            text += "k" + std::to_string(i) + (rng() % 4 ? " v" + std::to_string(rng() % 1000) : "") + (rng() % 5 ? "\n" : "\r\n");
        Document doc = Document::from_string(text);
        Model model = model_of(doc.sections[0].entries);
        std::vector<std::pair<Document, Model>> kept;
        for (int step = 0; step < 300; ++step) {
            SharedList<Entry>& list = doc.sections.mut(0).entries;
            const std::size_t n = list.size();
            const std::size_t at = n ? rng() % n : 0;
            switch (rng() % 6) {
            case 0:
                if (n) {
                    const std::string v = "new" + std::to_string(step);
                    list.mut(at).set_value(v);
                    model[at].second = v;
                }
                break;
            case 1:
                if (n) {
                    const Entry copy = list[at];
                    list.insert(rng() % (n + 1), copy);
                    model.insert(model.begin() + static_cast<std::ptrdiff_t>(rng() % (n + 1)), model[at]);
                    // The two picks of the position differ: put the model right.
                    model = model_of(list);
                }
                break;
            case 2:
                if (n) {
                    list.erase(at);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            case 3:
                kept.emplace_back(doc, model);
                break;
            case 4:
                if (!kept.empty()) {
                    const std::size_t back = rng() % kept.size();
                    doc = kept[back].first;
                    model = kept[back].second;
                }
                break;
            case 5:
                if (n) {
                    list.mut(at).set_key(list[at].value());
                    model[at].first = model[at].second;
                }
                break;
            }
        }
        text.assign(text.size(), '?');
        churn_heap();
        ASSERT_EQ(model_of(doc.sections[0].entries), model) << "run " << run;
        for (const auto& [copy, m] : kept) ASSERT_EQ(model_of(copy.sections[0].entries), m) << "run " << run;
    }
}

// A paste reads the clipboard's text into sections that keep it.
TEST(QuillaryEntry, PastedSectionsKeepTheClipboardText) {
    Document into = Document::from_string("# a\n\nka 1\n");
    {
        auto clipboard = std::make_unique<std::string>("# x\n\nkx 1\nky 2\n## y\n\nkz 3\n");
        for (const Command& c : paste_commands(into, *clipboard, arbolet::NodePath{0})) apply(into, c);
        clipboard.reset();
    }
    churn_heap();
    EXPECT_EQ(into.to_string(), "# a\n\nka 1\n# x\n\nkx 1\nky 2\n## y\n\nkz 3\n");
}

} // namespace
} // namespace quillary
