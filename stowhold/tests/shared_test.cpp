#include "stowhold/shared.hpp"

#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <vector>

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

// A file written moments ago is vouched for by its bytes, which are the
// text just read: held once.
TEST_F(StowholdSharedFiles, AFileJustWrittenIsHeldOnce) {
    write_file(file, std::string(1 << 20, 'x'));
    DocHandle handle = store.open(file, read_file(file));
    const auto text = handle.read_shared();
    Shared doc = open_shared(handle);
    const stowhold::DiskState& seen = doc.document().seen();
    if (!seen.racy) GTEST_SKIP() << "the file was not looked at within moments of its writing";
    EXPECT_EQ(seen.bytes, text);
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
    const Shared b = open_shared(store.open(file, "one")); // so that a publishes every edit
    a.edit([](auto& d) { d.commit(); });
    a.edit([](auto& d) { d.value_mut(); });
    a.publish_changes();
    EXPECT_EQ(a.handle()->version(), 1u);
    type(a, "two");
    type(a, "two");
    EXPECT_EQ(a.handle()->version(), 2u);
}

// A text written into the record that does not parse (not UTF-8, or "!bad")
// is not taken; the holder is told instead.
TEST_F(StowholdSharedFiles, TextsThatCannotBeSharedAreNot) {
    Shared b = open_shared(store.open(file, "one"));
    std::uint64_t version = 1;
    for (const char* text : {"not \xFF UTF-8", "!bad"}) {
        EXPECT_EQ(store.write(file, text).version(), ++version) << text;
        EXPECT_FALSE(b.take_handle_version()) << text;
        EXPECT_EQ(b.sync(), SyncOutcome::ChangedElsewhere) << text;
        EXPECT_EQ(b.document().value().body, "one") << text;
        EXPECT_EQ(b.seen_version(), 1u) << text;
    }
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
    a.attach(store.write(other, a.document().value_text()));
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

// Holders take a published value as it is, not as its text would read back
// (CR LF reads as LF), and do not hand it back as a change of their own.
TEST_F(StowholdSharedFiles, AValueIsTakenAsItIsNotReadFromItsText) {
    Shared a = open_shared(store.open(file, "one"));
    Shared b = open_shared(store.open(file, "one"));
    type(a, "two\r\n");
    ASSERT_EQ(b.sync(), SyncOutcome::Taken);
    EXPECT_EQ(b.document().value().body, "two\r\n");
    b.edit([](auto& d) {
        d.value_mut();
        d.commit();
    });
    EXPECT_EQ(b.handle()->version(), 2u);
    EXPECT_EQ(open_shared(store.open(file, "")).document().value().body, "two\r\n");
}

// A holder alone on its record renders its text only when something needs it:
// its keystrokes and the per-frame catching up cost nothing of the size of
// the document, while everyone who reads the record still gets its edits.
class StowholdLoneHolder : public StowholdSharedFiles {
protected:
    using Counted = stowhold::SharedDocument<stowhold_test::CountedText>;
    static std::size_t renders() { return stowhold_test::CountedText::stores; }

    Counted open_counted(const fs::path& path) {
        auto opened = Counted::open(store.open(path, "one"));
        EXPECT_TRUE(opened);
        return std::move(opened).value();
    }
    Counted open_counted() { return open_counted(file); }
    // A keystroke as a tab makes it, and the frame's look at the others.
    static void keystroke(Counted& doc, const std::string& body) {
        doc.edit([&](auto& d) { d.value_mut().body = body; });
        EXPECT_EQ(doc.sync(), SyncOutcome::NothingNew);
        doc.edit([](auto& d) { d.poll(); });
        EXPECT_TRUE(doc.document().is_modified());
    }
};

TEST_F(StowholdLoneHolder, KeystrokesAndCommitsRenderNothingUntilSomeoneReads) {
    Counted a = open_counted();
    const std::size_t before = renders();
    for (const char* body : {"o", "on", "one more"}) keystroke(a, body);
    EXPECT_EQ(renders(), before);
    EXPECT_EQ(a.handle()->version(), 1u);

    // The commit renders nothing either; whoever reads the record gets the
    // text, rendered once.
    a.edit([](auto& d) { d.commit(); });
    EXPECT_EQ(renders(), before);
    EXPECT_EQ(a.handle()->version(), 1u);
    EXPECT_EQ(store.open(file, "").read(), "one more");
    EXPECT_EQ(renders(), before + 1);
    EXPECT_EQ(a.seen_version(), a.handle()->version());

    // Undoing and the frames after it render nothing either.
    const std::size_t committed = renders();
    EXPECT_TRUE(a.edit([](auto& d) { return d.undo(); }));
    EXPECT_EQ(a.sync(), SyncOutcome::NothingNew);
    a.edit([](auto& d) { d.commit(); });
    EXPECT_EQ(renders(), committed);
    EXPECT_EQ(store.open(file, "").read(), "one");
}

// Whoever comes to read the record finds the lone holder's latest text, even
// after the holder moved.
TEST_F(StowholdLoneHolder, EveryoneWhoReadsTheRecordGetsTheUncommittedEdits) {
    Counted first = open_counted();
    keystroke(first, "typed");
    std::vector<Counted> moved;
    moved.push_back(std::move(first));
    moved.reserve(8); // and moved again
    Counted& a = moved.front();

    {
        Counted b = open_counted();
        EXPECT_EQ(b.document().value().body, "typed");
        EXPECT_FALSE(b.document().is_modified());
        // Two holders: every keystroke reaches the other at once.
        keystroke(a, "typed on");
        EXPECT_EQ(a.handle()->read(), "typed on");
        EXPECT_EQ(b.sync(), SyncOutcome::Taken);
        EXPECT_EQ(b.document().value().body, "typed on");
    }

    // Alone again after b went away.
    keystroke(a, "typed on alone");
    const std::uint64_t version = a.handle()->version();
    EXPECT_EQ(store.open(file, "").read(), "typed on alone");
    EXPECT_EQ(a.handle()->version(), version + 1);
    keystroke(a, "for the handle's own save");
    ASSERT_FALSE(a.handle()->save());
    EXPECT_EQ(read_file(file), "for the handle's own save");
    a.edit([](auto& d) { d.value_mut().body = "for a write over it"; });
    EXPECT_EQ(store.write(file, "written").read(), "written");
    EXPECT_EQ(a.sync(), SyncOutcome::ChangedElsewhere);
}

TEST_F(StowholdLoneHolder, SavingWritesTheEditsItsRecordWasBehind) {
    Counted a = open_counted();
    keystroke(a, "saved without a commit");
    ASSERT_TRUE(a.edit([](auto& d) { return d.save(); }));
    EXPECT_EQ(read_file(file), "saved without a commit");
    EXPECT_EQ(a.handle()->read(), "saved without a commit");
    EXPECT_FALSE(a.document().is_modified());

    a.edit([](auto& d) { d.undo(); });
    ASSERT_TRUE(a.edit([](auto& d) { return d.save(); }));
    EXPECT_EQ(read_file(file), "one");
    EXPECT_EQ(store.open(file, "").read(), "one");
}

// Each rendering is told how long the text last was: of the record's text for
// a holder that opened it, then of its own last rendering, so that a large
// text is written into storage sized once.
TEST_F(StowholdLoneHolder, RenderingsAreSizedFromTheLastText) {
    const auto& hint = stowhold_test::CountedText::last_size_hint;
    Counted a = open_counted(); // "one"
    keystroke(a, "grown to twenty bytes");
    EXPECT_EQ(a.document().value_text(), "grown to twenty bytes");
    EXPECT_EQ(hint, 3u) << "the text the holder was read from";
    keystroke(a, "short");
    EXPECT_EQ(a.document().value_text(), "short");
    EXPECT_EQ(hint, 21u) << "its own last text";

    // The record renders a published value from the length of its last text.
    Counted b = open_counted();
    keystroke(a, "a value published for b");
    EXPECT_EQ(a.handle()->read(), "a value published for b");
    EXPECT_EQ(hint, 3u) << "the record's text it was opened with";
    keystroke(a, "again");
    EXPECT_EQ(a.handle()->read(), "again");
    EXPECT_EQ(hint, 23u) << "the record's text before it";
}

// The first holder reads the record's text and offers its value: the holders
// that open the file after it read and render nothing.
TEST_F(StowholdLoneHolder, OnlyTheFirstHolderReadsTheText) {
    const std::size_t loads = stowhold_test::CountedText::loads;
    Counted a = open_counted();
    EXPECT_EQ(stowhold_test::CountedText::loads, loads + 1);
    const std::size_t before = renders();
    Counted b = open_counted();
    Counted c = open_counted();
    EXPECT_EQ(stowhold_test::CountedText::loads, loads + 1);
    EXPECT_EQ(renders(), before);
    EXPECT_EQ(c.document().value().body, "one");
}

// The record asks a holder that moved while it was behind in its new place;
// the holder moved over lets go of its own record first.
TEST_F(StowholdLoneHolder, AHolderMovedOverAnotherIsAskedInItsNewPlace) {
    const fs::path other = dir / "other.txt";
    Counted a = open_counted();
    keystroke(a, "typed");
    std::vector<Counted> place; // as tabs are held
    place.push_back(open_counted(other));
    Counted& b = place.front();
    keystroke(b, "typed in the other, never published");
    b = std::move(a);
    EXPECT_EQ(store.open(file, "").read(), "typed");
    EXPECT_EQ(store.open(file, "").holders(), 1u);
    EXPECT_EQ(store.open(other, "").read(), "one");
    EXPECT_EQ(store.open(other, "").holders(), 0u);
    keystroke(b, "typed again");
    EXPECT_EQ(store.open(file, "").read(), "typed again");
}

// A holder that goes away with edits it never published leaves the record as
// it last published it, and nothing that points at it.
TEST_F(StowholdLoneHolder, AHolderGoneLeavesTheRecordAsLastPublished) {
    {
        Counted a = open_counted();
        keystroke(a, "never published");
    }
    EXPECT_EQ(store.open(file, "").read(), "one");
    Counted b = open_counted();
    EXPECT_EQ(b.document().value().body, "one");
    EXPECT_EQ(b.handle()->holders(), 1u);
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
