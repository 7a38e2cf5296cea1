/*
 * Checks path handling that works on the spelling of a path alone: folding to one absolute form,
 * and splitting into a name and a parent. The table tests feed literal spellings through the
 * functions and compare the results as text. Two tests build their expected paths at run time,
 * from the current directory and from a temporary folder with a link in it.
 */
#include "stowhold/path.hpp"

#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using stowhold::normalised_absolute;

TEST(StowholdNormalisedAbsolute, FoldsComponentsLexically) {
#ifdef _WIN32
    // Drive letters are one spelling, UNC roots and both separators are understood.
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"", L""},
        {L"C:\\", L"C:\\"},
        {L"c:\\a\\b\\..\\c", L"C:\\a\\c"},
        {L"C:/a/./b/", L"C:\\a\\b"},
        {L"C:\\a\\\\b\\.", L"C:\\a\\b"},
        {L"C:\\..\\x", L"C:\\..\\x"},
        {L"C:\\A\\B", L"C:\\A\\B"},
        {L"\\\\server\\share\\a\\..\\b", L"\\\\server\\share\\b"},
        {L"//server/share/x", L"\\\\server\\share\\x"},
    };
    // Comparing native() checks the exact spelling; path equality goes by components and would
    // accept a doubled separator such as "/a//b" for "/a/b".
    for (const auto& c : cases) EXPECT_EQ(normalised_absolute(c.in).native(), c.out);
#else
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"/a/b/../c", "/a/c"},
        {"/a/./b/", "/a/b"},
        {"/a//b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"/../x", "/../x"},          // the root is never removed
        {"/a/../../..", "/../.."},   // surplus `..` components stay
        {"/A/B", "/A/B"},            // letter case kept
    };
    for (const auto& c : cases) EXPECT_EQ(normalised_absolute(c.in).native(), c.out) << c.in;
#endif
}

TEST(StowholdNormalisedAbsolute, MakesRelativePathsAbsoluteAgainstCurrentDirectory) {
    const fs::path cwd = fs::current_path();
    EXPECT_EQ(normalised_absolute("x/../y/./z"), cwd / "y" / "z");
    EXPECT_EQ(normalised_absolute("notes.txt"), cwd / "notes.txt");
}

TEST(StowholdNormalisedAbsolute, DoesNotFollowLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "links to folders need a privilege on Windows";
#endif
    testsupport::TempDir dir;
    // The link's target sits two levels down so that its parent, real, differs from the folder
    // holding the link. With a target directly in dir, both readings of `..` would give the same
    // path.
    fs::create_directories(dir / "real" / "deep");
    fs::create_directory_symlink(dir / "real" / "deep", dir / "link");
    // Through the link, `..` would lead to real/; lexically it is the folder itself.
    EXPECT_EQ(normalised_absolute(dir / "link" / ".." / "f"), dir.path() / "f");
}

} // namespace

namespace {

TEST(StowholdPathParts, ReadPathsAsUsersMeanThem) {
    const struct {
        const char* in;
        std::optional<std::string> name;
        // An empty parent is not the same as none: "notes.txt" has the parent "", while "/" has no
        // parent at all.
        std::optional<std::string> parent;
    } cases[] = {
        {"notes.txt", "notes.txt", ""},
        {"./notes.txt", "notes.txt", "."},
        {"/a/b/notes.txt", "notes.txt", "/a/b"},
        {"/a/b/", "b", "/a"},
        {"/a/b/.", "b", "/a"},
        {"a/..", std::nullopt, "a"},
        {"/notes.txt", "notes.txt", "/"},
        {"/", std::nullopt, std::nullopt},
        {"/.", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {".", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto name = stowhold::file_name_of(c.in);
        const auto parent = stowhold::parent_of(c.in);
        // Mapping to an optional string keeps a missing result distinct from an empty one.
        EXPECT_EQ(name ? std::optional(name->string()) : std::nullopt, c.name) << c.in;
        EXPECT_EQ(parent ? std::optional(parent->string()) : std::nullopt, c.parent) << c.in;
    }
}

} // namespace
