#include "stowhold/store.hpp"

#include "stowhold/backup.hpp"
#include "testsupport/scoped_current_dir.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;
using stowhold::DocHandle;
using stowhold::DocumentStore;
using stowhold_test::CountedText;
using stowhold_test::Text;
using testsupport::read_file;

class StowholdStore : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    fs::path file = dir / "notes.txt";
    DocumentStore store;

    static std::size_t renders() { return CountedText::stores; }
};

TEST_F(StowholdStore, SpellingsOfOnePathShareARecord) {
    fs::create_directory(dir / "sub");
    const DocHandle a = store.open(file, "from disk");
    const DocHandle b = store.open(dir / "sub" / ".." / "." / "notes.txt", "ignored");
    const DocHandle c = store.open(dir / "Notes.txt", "other file");
    EXPECT_TRUE(a.same_record(b));
    EXPECT_FALSE(a.same_record(c));
    EXPECT_EQ(b.read(), "from disk"); // the existing record's text wins
    EXPECT_EQ(a.path(), file);
    EXPECT_EQ(store.size(), 2u);

    testsupport::ScopedCurrentDir here(dir / "sub");
    EXPECT_TRUE(store.open("../notes.txt", "").same_record(a));
}

TEST_F(StowholdStore, WriteCountsOnlyRealChanges) {
    DocHandle h = store.open(file, "one");
    EXPECT_EQ(h.version(), 1u);
    EXPECT_EQ(store.write(file, "one").version(), 1u);
    EXPECT_EQ(store.write(file, "two").version(), 2u);
    EXPECT_EQ(h.read(), "two");
    const DocHandle fresh = store.write(dir / "new.txt", "made by write");
    EXPECT_EQ(fresh.version(), 1u);
    EXPECT_EQ(fresh.read(), "made by write");
}

TEST_F(StowholdStore, CloseForgetsTheFileButHoldersKeepTheRecord) {
    DocHandle h = store.open(file, "one");
    store.close(dir / "." / "notes.txt");
    EXPECT_FALSE(store.contains(file));
    h.write("still here");
    EXPECT_EQ(h.read(), "still here");
    EXPECT_EQ(store.open(file, "fresh").read(), "fresh"); // a new record
    store.close(dir / "never-opened.txt");
}

TEST_F(StowholdStore, HandleSavesItsText) {
    DocHandle h = store.open(file, "shared text");
    EXPECT_FALSE(h.save());
    EXPECT_EQ(read_file(file), "shared text");
    EXPECT_FALSE(fs::exists(stowhold::backup_path(file, 1)));
    DocHandle nowhere = store.open(dir / "missing" / "x.txt", "");
    EXPECT_TRUE(nowhere.save());
}

// A value is read back only as the type it was published as, the very value
// and not a copy; its text is rendered once, when first read.
TEST_F(StowholdStore, ValuesAreReadBackByTheirType) {
    DocHandle h = store.open(file, "text");
    EXPECT_EQ(h.read_value<CountedText>(), nullptr); // a text only

    const auto value = std::make_shared<const CountedText>(CountedText{"value"});
    h.write_value(value);
    EXPECT_EQ(h.version(), 2u);
    EXPECT_EQ(h.read_value<CountedText>(), value);
    EXPECT_EQ(h.read_value<Text>(), nullptr) << "a value of another type";

    const std::size_t before = renders();
    EXPECT_EQ(h.read(), "value");
    EXPECT_EQ(h.read(), "value");
    EXPECT_EQ(renders(), before + 1);
    EXPECT_EQ(h.read_value<CountedText>(), value) << "reading the text keeps the value";

    h.write("text again");
    EXPECT_EQ(h.version(), 3u);
    EXPECT_EQ(h.read_value<CountedText>(), nullptr);
    EXPECT_EQ(h.read(), "text again");
}

// An offered value stands for the record's text only at the version it was
// read at, and never replaces a published value.
TEST_F(StowholdStore, AnOfferedValueIsTakenOnlyForTheTextItWasReadFrom) {
    struct Case {
        const char* name;
        std::uint64_t offered_at;
        bool value_there;
        bool taken;
    };
    for (const Case c : {Case{"at the version read", 1, false, true}, Case{"at an older version", 0, false, false},
                         Case{"over a published value", 2, true, false}}) {
        store.close(file);
        DocHandle h = store.open(file, "text");
        const auto there = std::make_shared<const CountedText>(CountedText{"published"});
        if (c.value_there) h.write_value(there);
        const std::uint64_t version = h.version();
        const auto offered = std::make_shared<const CountedText>(CountedText{"text"});
        h.offer_value(offered, c.offered_at);
        EXPECT_EQ(h.version(), version) << c.name << ": an offer is no new version";
        EXPECT_EQ(h.read_value<CountedText>(), c.taken ? offered : c.value_there ? there : nullptr) << c.name;
        // Taken, the record's text is let go and rendered from the value.
        const std::size_t before = renders();
        EXPECT_EQ(h.read(), c.value_there ? "published" : "text") << c.name;
        EXPECT_EQ(renders(), before + (c.taken || c.value_there ? 1 : 0)) << c.name;
    }
}

// A holder whose value is ahead of the record, publishing when asked.
struct Ahead final : stowhold::Holder {
    DocHandle handle;
    std::string text;
    int asked = 0;
    Ahead(DocHandle h, std::string t) : handle(std::move(h)), text(std::move(t)) {}
    void catch_up() override {
        ++asked;
        handle.write(text);
    }
};

// Everyone who reads the record for someone else has it caught up first,
// once; the holder itself is not asked, and a later holder takes over.
TEST_F(StowholdStore, TheHolderAheadIsAskedOnceBeforeAnyoneElseReads) {
    const DocHandle h = store.open(file, "one");
    Ahead first(h, "first's"), second(h, "second's");
    h.leave_behind(first);
    h.catch_up(&first);
    EXPECT_EQ(first.asked, 0);
    h.leave_behind(second);
    EXPECT_EQ(store.open(file, "").read(), "second's");
    EXPECT_EQ(first.asked, 0);
    EXPECT_EQ(second.asked, 1);
    h.catch_up();
    EXPECT_EQ(second.asked, 1) << "asked again with nothing new";

    // Dropped by someone else, the holder stays; dropped itself, it goes.
    h.leave_behind(first);
    h.drop_behind(second);
    ASSERT_FALSE(h.save());
    EXPECT_EQ(read_file(file), "first's");
    h.leave_behind(first);
    h.drop_behind(first);
    EXPECT_EQ(store.write(file, "written").read(), "written");
    EXPECT_EQ(first.asked, 1);
}

} // namespace
