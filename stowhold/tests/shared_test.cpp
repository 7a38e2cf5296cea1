#include "stowhold/shared.hpp"

#include "testsupport/scoped_env.hpp"
#include "testsupport/scoped_current_dir.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using stowhold::DocHandle;
using stowhold::DocumentStore;
using stowhold::SyncOutcome;
using stowhold_test::Text;
using testsupport::read_file;
using testsupport::write_file;
using Shared = stowhold::SharedDocument<Text>;

Shared open_shared(DocHandle handle) {
    auto opened = Shared::open(std::move(handle));
    EXPECT_TRUE(opened);
    return std::move(opened).value();
}

// Applies an edit command the way a tab does: mark dirty, change, publish.
void type(Shared& doc, std::string body) {
    doc.edit([&](auto& d) { d.value_mut().body = std::move(body); });
}

class StowholdSharedFiles : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    fs::path file = dir / "notes.txt";
    DocumentStore store;
};

TEST_F(StowholdSharedFiles, SpellingsOfOnePathShareARecord) {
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

TEST_F(StowholdSharedFiles, WriteCountsOnlyRealChanges) {
    DocHandle h = store.open(file, "one");
    EXPECT_EQ(h.version(), 1u);
    EXPECT_EQ(store.write(file, "one").version(), 1u);
    EXPECT_EQ(store.write(file, "two").version(), 2u);
    EXPECT_EQ(h.read(), "two");
    const DocHandle fresh = store.write(dir / "new.txt", "made by write");
    EXPECT_EQ(fresh.version(), 1u);
    EXPECT_EQ(fresh.read(), "made by write");
}

TEST_F(StowholdSharedFiles, CloseForgetsTheFileButHoldersKeepTheRecord) {
    DocHandle h = store.open(file, "one");
    store.close(dir / "." / "notes.txt");
    EXPECT_FALSE(store.contains(file));
    h.write("still here");
    EXPECT_EQ(h.read(), "still here");
    EXPECT_EQ(store.open(file, "fresh").read(), "fresh"); // a new record
    store.close(dir / "never-opened.txt");
}

TEST_F(StowholdSharedFiles, HandleSavesItsText) {
    DocHandle h = store.open(file, "shared text");
    EXPECT_FALSE(h.save());
    EXPECT_EQ(read_file(file), "shared text");
    EXPECT_FALSE(fs::exists(stowhold::backup_path(file, 1)));
    DocHandle nowhere = store.open(dir / "missing" / "x.txt", "");
    EXPECT_TRUE(nowhere.save());
}

TEST_F(StowholdSharedFiles, OpenTiesTheDocumentToTheRecordsFile) {
    write_file(file, "text");
    Shared doc = open_shared(store.open(dir / "." / "notes.txt", read_file(file)));
    EXPECT_EQ(doc.document().path(), file);
    EXPECT_NE(doc.document().watcher(), nullptr);
    EXPECT_EQ(doc.seen_version(), 1u);
    EXPECT_FALSE(doc.document().is_modified());

    auto bad = Shared::open(store.open(dir / "bad.txt", "x\n!bad"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().position, 2u);
}

TEST_F(StowholdSharedFiles, CleanHolderFollowsAnEdit) {
    Shared a = open_shared(store.open(file, "one"));
    Shared b = open_shared(store.open(file, "one"));
    b.edit([](auto& d) {
        d.value_mut().body = "b's own step";
        d.commit();
        d.undo(); // b has history that taking will restart
    });
    type(a, "two");
    EXPECT_EQ(a.handle()->version(), 2u);
    EXPECT_EQ(a.seen_version(), 2u);
    EXPECT_EQ(b.sync(), SyncOutcome::Taken);
    EXPECT_EQ(b.document().value().body, "two");
    EXPECT_EQ(b.seen_version(), 2u);
    EXPECT_FALSE(b.document().is_modified()); // its saved state is the taken text
    EXPECT_EQ(b.document().history().size(), 1u);
    EXPECT_EQ(b.sync(), SyncOutcome::NothingNew);
}

TEST_F(StowholdSharedFiles, ModifiedHolderIsToldAndChooses) {
    Shared a = open_shared(store.open(file, "one"));
    Shared b = open_shared(store.open(file, "one"));
    type(a, "a's edit");
    // b publishes nothing while a newer version waits, and keeps its edit.
    type(b, "b's edit");
    EXPECT_EQ(b.handle()->read(), "a's edit");
    EXPECT_EQ(b.handle()->version(), 2u);
    EXPECT_EQ(b.sync(), SyncOutcome::ChangedElsewhere);
    EXPECT_EQ(b.sync(), SyncOutcome::ChangedElsewhere);
    EXPECT_EQ(b.document().value().body, "b's edit");

    // b keeps its own: a is modified too, so a is told in turn.
    b.publish_over();
    EXPECT_EQ(b.handle()->read(), "b's edit");
    EXPECT_EQ(b.seen_version(), b.handle()->version());
    EXPECT_EQ(a.sync(), SyncOutcome::ChangedElsewhere);
    EXPECT_TRUE(a.take_handle_version());
    EXPECT_EQ(a.document().value().body, "b's edit");
    EXPECT_FALSE(a.document().is_modified());
    EXPECT_EQ(a.sync(), SyncOutcome::NothingNew);
}

TEST_F(StowholdSharedFiles, UnchangedTextDoesNotCountAVersion) {
    Shared a = open_shared(store.open(file, "one"));
    a.edit([](auto& d) { d.commit(); });
    a.edit([](auto& d) { d.value_mut(); });
    a.publish_changes();
    EXPECT_EQ(a.handle()->version(), 1u);
    type(a, "two");
    type(a, "two");
    EXPECT_EQ(a.handle()->version(), 2u);
}

TEST_F(StowholdSharedFiles, TextsThatCannotBeSharedAreNot) {
    Shared a = open_shared(store.open(file, "one"));
    Shared b = open_shared(store.open(file, "one"));
    type(a, "not \xFF UTF-8");
    EXPECT_EQ(a.handle()->version(), 1u);
    EXPECT_EQ(a.handle()->read(), "one");

    // A shared text that does not parse is not taken; b is told instead.
    type(a, "!bad");
    EXPECT_EQ(a.handle()->version(), 2u);
    EXPECT_FALSE(b.take_handle_version());
    EXPECT_EQ(b.sync(), SyncOutcome::ChangedElsewhere);
    EXPECT_EQ(b.document().value().body, "one");
    EXPECT_EQ(b.seen_version(), 1u);
}

TEST_F(StowholdSharedFiles, TakenTextIsWhatTheNextDiskCheckComparesWith) {
    write_file(file, "on disk");
    Shared a = open_shared(store.open(file, "on disk"));
    Shared b = open_shared(store.open(file, "on disk"));
    type(a, "unsaved in a");
    ASSERT_EQ(b.sync(), SyncOutcome::Taken);
    EXPECT_EQ(b.document().disk_text(), "unsaved in a");
    // a saves: the file now holds the text b took, so b sees nothing new.
    ASSERT_TRUE(a.edit([](auto& d) { return d.save(); }));
    auto witness = stowhold::Watcher::create(dir / "sentinel");
    write_file(dir / "sentinel", "tick");
    ASSERT_TRUE(stowhold_test::eventually([&] { return witness->take_change(); }));
    EXPECT_FALSE(b.edit([](auto& d) { return d.poll(); }));
    EXPECT_EQ(b.document().value().body, "unsaved in a");
}

TEST_F(StowholdSharedFiles, AttachAfterSavingUnderANewPath) {
    Shared a = open_shared(store.open(file, "one"));
    Shared b = open_shared(store.open(file, "one"));
    type(a, "edited");
    ASSERT_EQ(b.sync(), SyncOutcome::Taken);

    const fs::path other = dir / "copy.txt";
    ASSERT_FALSE(a.edit([&](auto& d) {
        auto ec = d.write_to(other);
        if (!ec) d.set_path(other);
        return ec;
    }));
    a.attach(store.write(other, a.document().value().store()));
    EXPECT_EQ(a.document().path(), other);
    EXPECT_NE(a.document().watcher(), nullptr);
    EXPECT_EQ(a.seen_version(), 1u);

    type(a, "only in the copy");
    EXPECT_EQ(store.open(other, "").read(), "only in the copy");
    EXPECT_EQ(store.open(file, "").read(), "edited");
    EXPECT_EQ(b.sync(), SyncOutcome::NothingNew);
    EXPECT_TRUE(a.document().is_modified());
}

TEST_F(StowholdSharedFiles, AttachPublishesIntoARecordThatDiffers) {
    Shared a = open_shared(store.open(file, "mine"));
    const DocHandle other = store.open(dir / "other.txt", "older text");
    a.attach(other);
    EXPECT_EQ(other.read(), "mine");
    EXPECT_EQ(other.version(), 2u);
    EXPECT_EQ(a.seen_version(), 2u);
}

TEST(StowholdSharedDocument, WithoutAHandleBehavesLikeAPlainDocument) {
    Shared doc(stowhold::Document<Text>(Text{"untitled"}));
    type(doc, "edited");
    EXPECT_EQ(doc.sync(), SyncOutcome::NothingNew);
    EXPECT_FALSE(doc.take_handle_version());
    doc.publish_over();
    EXPECT_TRUE(doc.edit([](auto& d) { return d.undo(); }));
    EXPECT_EQ(doc.document().value().body, "untitled");
}

} // namespace
