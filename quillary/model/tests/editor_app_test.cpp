#include "quillary/editor_app.hpp"

#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace quillary;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
namespace fs = std::filesystem;

// Answers save dialogs from a list and records what they were asked.
struct FakeSaveDialog {
    struct Call {
        fs::path folder;
        std::string suggested;
    };
    std::vector<std::optional<fs::path>> answers;
    std::vector<Call> calls;

    SaveDialog hook() {
        return [this](const fs::path& folder, std::string_view suggested) -> std::optional<fs::path> {
            calls.push_back({folder, std::string(suggested)});
            if (answers.empty()) return std::nullopt;
            auto answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

// Runs an edit the way the editor frame does, then commits.
void edit(Tab& tab, const Command& command) {
    tab.apply(command);
    tab.doc.edit([](auto& d) { d.commit(); });
}

class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCurrentDir() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST(EditorApp, StartsWithOneUntitledTab) {
    EditorApp app({});
    ASSERT_EQ(app.tabs.size(), 1u);
    EXPECT_EQ(app.title("quillary"), "untitled \u2014 quillary");
    EXPECT_FALSE(app.is_modified());
}

TEST(EditorApp, TwoSpellingsOfOneFileShareOneRecord) {
    TempDir dir;
    write_file(dir / "a.txt", "# A\n\nk v\n");
    EditorApp app({dir / "a.txt", dir.path() / "sub" / ".." / "a.txt"});
    ASSERT_EQ(app.tabs.size(), 2u);
    ASSERT_TRUE(app.tabs[0].doc.handle() && app.tabs[1].doc.handle());
    EXPECT_TRUE(app.tabs[0].doc.handle()->same_record(*app.tabs[1].doc.handle()));

    edit(app.tabs[0], command::SetValue{{0}, 0, "changed"});
    EXPECT_EQ(app.tabs[1].doc.sync(), stowhold::SyncOutcome::Taken);
    EXPECT_EQ(app.tabs[1].doc.document().value().store(), "# A\n\nk changed\n");
    EXPECT_EQ(app.title("quillary"), "*a.txt \u2014 quillary");
}

TEST(EditorApp, UnreadableFileIsNotOverwrittenBySaveWithoutAnEdit) {
    TempDir dir;
    const std::string bytes = "caf\xE9 latin-1\n";
    write_file(dir / "old.txt", bytes);
    EditorApp app({dir / "old.txt"});
    Tab& tab = app.tabs[0];
    EXPECT_EQ(tab.title(), "old.txt");
    EXPECT_EQ(tab.doc.document().value().store(), "");

    app.save_tab(0);
    EXPECT_EQ(read_file(dir / "old.txt"), bytes);
    app.save_tab(0);
    EXPECT_EQ(read_file(dir / "old.txt"), bytes);

    edit(tab, command::AddEntry{{}});
    app.save_tab(0);
    EXPECT_EQ(read_file(dir / "old.txt"), "key\n");
}

TEST(EditorApp, MissingFileOpensEmptyAndSaveCreatesIt) {
    TempDir dir;
    EditorApp app({dir / "new.txt"});
    EXPECT_EQ(app.tabs[0].title(), "new.txt");
    app.save_tab(0);
    EXPECT_TRUE(fs::exists(dir / "new.txt"));
}

TEST(EditorApp, NeverSavedTabAsksForAPathAndTakesOnTheNewFile) {
    TempDir dir;
    fs::create_directories(dir / "config" / "quillary");
    write_file(dir / "config" / "quillary" / "cfg.schema", "size number\n");
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_config = old_config ? old_config : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ScopedCurrentDir cwd(dir.path());

    FakeSaveDialog dialog;
    dialog.answers.push_back(dir / "out.cfg");
    EditorApp app({}, dialog.hook());
    edit(app.tabs[0], command::AddEntry{{}});
    app.save_tab(0);

    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(fs::weakly_canonical(dialog.calls[0].folder), fs::weakly_canonical(dir.path()));
    EXPECT_EQ(dialog.calls[0].suggested, "");
    Tab& tab = app.tabs[0];
    EXPECT_EQ(tab.title(), "out.cfg");
    EXPECT_FALSE(tab.is_modified());
    EXPECT_NE(tab.doc.document().watcher(), nullptr);
    EXPECT_EQ(tab.schema.value_type("size"), ValueType::number());
    EXPECT_EQ(read_file(dir / "out.cfg"), "key\n");

    if (old_config)
        ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(EditorApp, SaveWaitsForAConflictButSaveAsClearsIt) {
    TempDir dir;
    write_file(dir / "a.txt", "k 1\n");
    FakeSaveDialog dialog;
    dialog.answers.push_back(dir / "b.txt");
    EditorApp app({dir / "a.txt"}, dialog.hook());
    Tab& tab = app.tabs[0];
    edit(tab, command::SetValue{{}, 0, "mine"});
    tab.conflict = false;

    app.save_tab(0);
    EXPECT_EQ(read_file(dir / "a.txt"), "k 1\n");
    EXPECT_TRUE(tab.is_modified());

    app.ask_save_path();
    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(dialog.calls[0].suggested, "a.txt");
    EXPECT_FALSE(tab.conflict);
    EXPECT_EQ(tab.title(), "b.txt");
    EXPECT_EQ(read_file(dir / "b.txt"), "k mine\n");
}

TEST(EditorApp, FailedSaveIsReportedAndTheTabStaysModified) {
    TempDir dir;
    fs::create_directories(dir / "gone");
    write_file(dir / "gone" / "a.txt", "k 1\n");
    EditorApp app({dir / "gone" / "a.txt"});
    edit(app.tabs[0], command::SetValue{{}, 0, "2"});
    fs::remove_all(dir / "gone");

    testing::internal::CaptureStderr();
    app.save_tab(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save failed: could not write file\n");
    EXPECT_TRUE(app.tabs[0].is_modified());
}

TEST(EditorApp, ClosingTheLastTabOnAFileReleasesItsRecord) {
    TempDir dir;
    write_file(dir / "a.txt", "k disk\n");
    EditorApp app({dir / "a.txt", dir / "b.txt"});
    edit(app.tabs[0], command::SetValue{{}, 0, "discarded"});
    app.active = 0;
    app.close_tab(0);
    EXPECT_EQ(app.active, 0u);
    EXPECT_FALSE(app.store.contains(dir / "a.txt"));

    app.open(dir / "a.txt");
    EXPECT_EQ(app.active, 1u);
    EXPECT_EQ(app.tabs[1].doc.document().value().store(), "k disk\n");
    EXPECT_FALSE(app.tabs[1].is_modified());

    // Opening the same path again only switches to its tab.
    app.active = 0;
    app.open(dir / "a.txt");
    EXPECT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(app.active, 1u);
}

TEST(EditorApp, ClosingOneOfTwoTabsOnAFileKeepsTheRecord) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    EditorApp app({dir / "a.txt", dir / "a.txt"});
    app.close_tab(1);
    EXPECT_TRUE(app.store.contains(dir / "a.txt"));
}

} // namespace
