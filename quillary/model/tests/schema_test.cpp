/*
 * Checks how the type of a value is found: a document's extension picks a schema file in the
 * settings folder, and the rows of that file before its first header give a type to each key. The
 * tests follow the parts of that path: the words of a type, a whole schema text, the extension,
 * the settings folder, and then real files. Input that cannot be used ends in a plainer type or
 * the empty schema. Environment variables and the current directory belong to the whole process,
 * so the tests that set them must not run on parallel threads.
 */
#include "quillary/schema.hpp"

#include "testsupport/scoped_current_dir.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>
#include <linecomb/path_utf8.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>

using quillary::Schema;
using quillary::ValueType;

namespace {

// Turns a type into text, so that a failed comparison prints something readable. The bounds are
// added for a slider alone; for the other kinds a comparison says nothing about min and max.
std::string describe(const ValueType& t) {
    switch (t.kind) {
    case ValueType::Kind::Text: return "Text";
    case ValueType::Kind::Multiline: return "Multiline";
    case ValueType::Kind::Number: return "Number";
    case ValueType::Kind::Slider: return "Slider(" + std::to_string(t.min) + ", " + std::to_string(t.max) + ")";
    case ValueType::Kind::Color: return "Color";
    case ValueType::Kind::Path: return "Path";
    }
    // Reached only by a kind outside the listed ones. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point here when a kind is added.
    return "?";
}

using testsupport::ScopedEnv;

} // namespace

TEST(QuillaryParseType, FirstWordDecides) {
    const struct {
        std::string_view text;
        ValueType expected;
    } cases[] = {
        {"", ValueType::text()},
        {" \t ", ValueType::text()},
        {"multiline", ValueType::multiline()},
        {"number", ValueType::number()},
        {"color", ValueType::color()},
        {"path", ValueType::path()},
        {" multiline   extra", ValueType::multiline()},
        {"number\u00A0of things", ValueType::number()},
        // words are compared with their letter case; other words are text
        {"Color", ValueType::text()},
        {"COLOR", ValueType::text()},
        {"colour", ValueType::text()},
        {"text", ValueType::text()},
        {"Multiline", ValueType::text()},
        {"multiline-ish", ValueType::text()},
        // sliders: two numeric bounds, kept as written
        {"slider 0 100", ValueType::slider(0, 100)},
        {"slider 100 0", ValueType::slider(100, 0)},
        {"slider -1.5 2.5e1 extra", ValueType::slider(-1.5f, 25)},
        {"slider\t+1\u3000.5", ValueType::slider(1, 0.5f)},
        {"slider 0.1 0.2", ValueType::slider(0.1f, 0.2f)},
        {"slider", ValueType::number()},
        {"slider 10", ValueType::number()},
        {"slider a b", ValueType::number()},
        {"slider 0 b", ValueType::number()},
        {"slider 0 100x", ValueType::number()},
        {"slider 0 1,5", ValueType::number()},
        // a slider with no finite range cannot be moved
        {"slider -inf inf", ValueType::number()},
        {"slider 0 nan", ValueType::number()},
        {"slider 0 1e39", ValueType::number()},
    };
    // Words may be parted by Unicode blanks too: U+00A0 ends "number", and U+3000 parts the bounds
    // +1 and .5. A slider whose bounds are missing, malformed or not finite falls back to Number,
    // not to Text, and 1e39 is such a case because it is beyond the range of a float. Bounds in
    // falling order, as in "slider 100 0", are kept that way.
    for (const auto& c : cases)
        EXPECT_EQ(describe(quillary::parse_type(c.text)), describe(c.expected)) << "text: " << c.text;
}

TEST(QuillaryParseSchema, EntriesBeforeTheFirstHeaderOnly) {
    const Schema schema = Schema::from_string(
        "title\n"
        "notes multiline\n"
        "count number\n"
        "volume slider 0 100\n"
        "tint color\n"
        "icon path\n"
        "# Anything\n"
        "other number\n");
    // Keys are matched exactly, so "Notes" and "notes " miss the row for notes. A key that is
    // missed gives Text, as does "other", whose row comes after the header.
    const struct {
        std::string_view key;
        ValueType expected;
    } cases[] = {
        {"title", ValueType::text()},      {"notes", ValueType::multiline()},
        {"count", ValueType::number()},    {"volume", ValueType::slider(0, 100)},
        {"tint", ValueType::color()},      {"icon", ValueType::path()},
        {"other", ValueType::text()},      {"Notes", ValueType::text()},
        {"notes ", ValueType::text()},     {"", ValueType::text()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(schema.value_type(c.key)), describe(c.expected)) << "key: " << c.key;
    // A line that is only a key is listed, as Text.
    EXPECT_EQ(schema.types.size(), 6u);
    // Looking at the map is needed here, because value_type answers Text for a key that is not
    // listed as well.
    EXPECT_TRUE(schema.types.contains("title"));
}

TEST(QuillaryParseSchema, LaterLinesAndOddFiles) {
    const struct {
        std::string_view text;
        std::string_view key;
        ValueType expected;
    } cases[] = {
        // the last line of a key wins, also when it makes the key Text again
        {"tint color\ntint number\n", "tint", ValueType::number()},
        {"tint color\ntint\n", "tint", ValueType::text()},
        // blank lines and CRLF line ends
        {"\r\n\ntint color\r\n\n", "tint", ValueType::color()},
        // nothing after the first header counts, at any depth
        {"# A\ntint color\n## B\ntint number\n", "tint", ValueType::text()},
        {"a number\n# A\n\n# B\na color\n", "a", ValueType::number()},
        // a header that skips a level is dropped, so the lines after it still count
        {"## Deep\ntint color\n", "tint", ValueType::color()},
        {"", "tint", ValueType::text()},
    };
    // A result of Text can have two causes: in "tint color\ntint\n" the last row sets it, while in
    // the text that starts with "# A" no row for tint counts at all.
    for (const auto& c : cases)
        EXPECT_EQ(describe(quillary::parse(c.text).value_type(c.key)), describe(c.expected))
            << "text: " << c.text;
}

TEST(QuillaryFileExtension, AfterTheLastDotOfTheFileName) {
    const struct {
        std::string_view path;
        std::optional<std::string> expected;
    } cases[] = {
        {"notes.txt", "txt"},
        {"notes.tar.txt", "txt"},
        {"/home/me/dir.d/notes.md", "md"},
        {"A.TXT", "TXT"},
        {"name.", ""},
        {".hidden", std::nullopt},
        {"dir/.hidden", std::nullopt},
        {"..hidden", "hidden"},
        {".hidden.txt", "txt"},
        {"noext", std::nullopt},
        {"dir.d/noext", std::nullopt},
        {"dir/notes.txt/", "txt"},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"dir/..", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
    };
    // An empty extension and no extension are different results: "name." has the empty one, while
    // ".hidden" has none, since a dot that starts the name does not count. In "..hidden" the last
    // dot is the second character, so it does count. Dots in folder names are ignored, and so is a
    // slash at the end.
    for (const auto& c : cases) EXPECT_EQ(quillary::file_extension(c.path), c.expected) << c.path;
}

TEST(QuillarySchemaPath, ConfigFolderFromTheEnvironment) {
    SKIP_ON_WINDOWS("XDG_CONFIG_HOME and HOME are read on Linux; Windows has %APPDATA%");
    const struct {
        const char* xdg;
        const char* home;
        std::string_view extension;
        std::string_view expected;
    } cases[] = {
        {"/xdg", "/home/me", "txt", "/xdg/quillary/txt.schema"},
        {"/xdg", nullptr, "txt", "/xdg/quillary/txt.schema"},
        // set but empty: a relative folder
        {"", "/home/me", "txt", "quillary/txt.schema"},
        {nullptr, "/home/me", "txt", "/home/me/.config/quillary/txt.schema"},
        {nullptr, nullptr, "txt", ".config/quillary/txt.schema"},
        // values that are not UTF-8 count as unset
        {"/x\xff", "/home/me", "txt", "/home/me/.config/quillary/txt.schema"},
        {nullptr, "/h\xff", "txt", ".config/quillary/txt.schema"},
        // the extension as it stands
        {"/xdg", nullptr, "TXT", "/xdg/quillary/TXT.schema"},
        {"/xdg", nullptr, "", "/xdg/quillary/.schema"},
        {"/xdg", nullptr, "tar.gz", "/xdg/quillary/tar.gz.schema"},
        {"/xdg", nullptr, "/etc", "/xdg/quillary//etc.schema"},
    };
    // Unset and empty differ for XDG_CONFIG_HOME: unset falls back to HOME, while empty is used as
    // it is and gives a relative path. The extension is added as text, not joined as a path:
    // joining "/etc.schema" with the path operator would drop "/xdg/quillary" and lead out of the
    // settings folder.
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(linecomb::utf8_of(quillary::schema_path(c.extension)), c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

// Gives each test a settings folder of its own, with the quillary folder already in it, and points
// the environment there.
class QuillarySchemaFiles : public testing::Test {
protected:
    // The members are built before this body runs, so folder() can already use config_.
    QuillarySchemaFiles() { std::filesystem::create_directories(folder()); }

    std::filesystem::path folder() const { return config_.path() / "quillary"; }
    void write(std::string_view name, std::string_view text) const { testsupport::write_file(folder() / name, text); }

    // Must stay declared before xdg_, whose initialiser reads its path; members are built in the
    // order of their declaration.
    testsupport::TempDir config_;
    ScopedEnv xdg_{testsupport::kConfigHomeVariable, linecomb::utf8_of(config_.path())};
};

TEST_F(QuillarySchemaFiles, ReadByExtension) {
    write("txt.schema", "tint color\n");
    write(".schema", "tint number\n");

    // Only the name of a document matters here: the files under /docs are never created, and their
    // schemas are found all the same.
    EXPECT_EQ(describe(Schema::for_extension("txt").value_type("tint")), "Color");
    EXPECT_EQ(describe(Schema::for_file("/docs/notes.tar.txt").value_type("tint")), "Color");
#ifdef _WIN32
    // Names differ in case only where the file system tells them apart.
    EXPECT_EQ(describe(Schema::for_file("/docs/A.TXT").value_type("tint")), "Color");
#else
    write("TXT.schema", "tint path\n");
    EXPECT_EQ(describe(Schema::for_file("/docs/A.TXT").value_type("tint")), "Path");
#endif
    // The name ends in a dot, so its extension is empty and the file called just ".schema"
    // applies.
    EXPECT_EQ(describe(Schema::for_file("name.").value_type("tint")), "Number");
    EXPECT_TRUE(quillary::handles("/docs/notes.txt"));
    EXPECT_TRUE(quillary::handles("name."));

    // no path, no extension, or no schema file: the empty schema
    EXPECT_EQ(Schema::for_file(std::nullopt), Schema{});
    // The schema for txt exists, but ".txt" is a name without an extension, so it is not used.
    EXPECT_EQ(Schema::for_file("/docs/.txt"), Schema{});
    EXPECT_EQ(Schema::for_file("/docs/notes"), Schema{});
    EXPECT_EQ(Schema::for_file("/docs/notes.md"), Schema{});
    EXPECT_FALSE(quillary::handles("/docs/.txt"));
    EXPECT_FALSE(quillary::handles("/docs/notes"));
    EXPECT_FALSE(quillary::handles("/docs/notes.md"));
}

TEST_F(QuillarySchemaFiles, UnreadableFilesGiveTheEmptySchema) {
    // not UTF-8
    write("bin.schema", "tint color\n\xff\xfe\n");
    // The first row is valid by itself, yet nothing of it is kept: a file that does not read as a
    // whole gives no partial schema.
    EXPECT_EQ(Schema::for_extension("bin"), Schema{});
    EXPECT_TRUE(quillary::handles("a.bin")); // it exists, even though it does not read

    // an extension that is not UTF-8 is never looked up (Windows cannot even name such a file)
#ifndef _WIN32
    write("\xff.schema", "tint color\n");
#endif
    EXPECT_EQ(Schema::for_file("notes.\xff"), Schema{});
    EXPECT_FALSE(quillary::handles("notes.\xff"));

    // a folder in the file's place
    std::filesystem::create_directory(folder() / "dir.schema");
    EXPECT_EQ(Schema::for_extension("dir"), Schema{});
    // Unlike the file above that exists but does not read, a folder does not count as a schema
    // file, so the document is not handled.
    EXPECT_FALSE(quillary::handles("a.dir"));

#ifndef _WIN32
    // a named pipe must not block the editor
    ASSERT_EQ(::mkfifo((folder() / "fifo.schema").c_str(), 0600), 0);
    // A plain open of a pipe for reading waits until something opens it for writing, which nothing
    // does here. A lookup that opened it that way would hang the test instead of failing it.
    EXPECT_EQ(Schema::for_extension("fifo"), Schema{});
    EXPECT_FALSE(quillary::handles("a.fifo"));

    // through a symbolic link (Windows: only with a privilege)
    write("real.schema", "tint color\n");
    std::filesystem::create_symlink(folder() / "real.schema", folder() / "link.schema");
    // What counts is the file the link leads to, so a check for the kind of file has to follow
    // links.
    EXPECT_EQ(describe(Schema::for_extension("link").value_type("tint")), "Color");
#endif
}

TEST(QuillarySchemaLocation, RelativeConfigFolderWithoutEnvironment) {
    SKIP_ON_WINDOWS("Windows' settings folder is %APPDATA%, which is always set");
    testsupport::TempDir cwd;
    std::filesystem::create_directories(cwd / ".config/quillary");
    testsupport::write_file(cwd / ".config/quillary/txt.schema", "tint color\n");
    // With neither variable set, the settings folder is the relative .config/quillary, which is
    // found only while the current directory is cwd.
    testsupport::ScopedCurrentDir here(cwd.path());
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(describe(Schema::for_file("notes.txt").value_type("tint")), "Color");
        EXPECT_TRUE(quillary::handles("notes.txt"));
    }
    {
        // with XDG_CONFIG_HOME set, HOME is not consulted
        ScopedEnv xdg("XDG_CONFIG_HOME", linecomb::utf8_of(cwd / "elsewhere"));
        // HOME leads to the folder that does hold txt.schema, so falling back to it would give
        // Color. The empty schema shows that a set XDG_CONFIG_HOME is final, even when its folder
        // does not exist.
        ScopedEnv home("HOME", linecomb::utf8_of(cwd.path()));
        EXPECT_EQ(Schema::for_file("notes.txt"), Schema{});
    }
}
