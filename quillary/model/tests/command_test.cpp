/*
 * Checks what each editing command does to a small document, and that a command which cannot be
 * carried out leaves it alone. The cases form one table: each is applied to a document freshly
 * read from the same start text, and the whole text written afterwards is compared. A wrong side
 * effect elsewhere in the document therefore fails the case too.
 */
#include "quillary/command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quillary;
using arbolet::NodePath;

// "# A" with entries a1 a2 and child "B" (entry b1), then "# C"; one own entry.
const char* const kStart = "top 0\n# A\n\na1 1\na2 2\n## B\n\nb1 x\n# C\n\n";

TEST(QuillaryCommand, AppliesEachCommandAndIgnoresStalePaths) {
    struct Case {
        const char* name;
        Command command;
        std::string expected; // empty: unchanged
    };
    // A path lists child positions from the top: {0} is A, {0, 0} is B, {1} is C. The empty path
    // stands for the document itself, which can take entries and sections but cannot be renamed or
    // removed. Header levels follow the position: C moved into A gains a hash, and B loses one
    // when A is dissolved.
    const std::vector<Case> cases = {
        {"SetKey", command::SetKey{{0}, 1, "k"}, "top 0\n# A\n\na1 1\nk 2\n## B\n\nb1 x\n# C\n\n"},
        {"SetKey own entries", command::SetKey{{}, 0, "own"}, "own 0\n# A\n\na1 1\na2 2\n## B\n\nb1 x\n# C\n\n"},
        {"SetKey stale entry", command::SetKey{{0}, 2, "k"}, ""},
        {"SetKey stale path", command::SetKey{{0, 1}, 0, "k"}, ""},
        {"SetValue", command::SetValue{{0, 0}, 0, "y z"}, "top 0\n# A\n\na1 1\na2 2\n## B\n\nb1 y z\n# C\n\n"},
        {"SetValue stale", command::SetValue{{5}, 0, "v"}, ""},
        {"RenameSection", command::RenameSection{{1}, "D"}, "top 0\n# A\n\na1 1\na2 2\n## B\n\nb1 x\n# D\n\n"},
        {"RenameSection empty path", command::RenameSection{{}, "D"}, ""},
        {"AddEntry own", command::AddEntry{{}}, "top 0\nkey\n# A\n\na1 1\na2 2\n## B\n\nb1 x\n# C\n\n"},
        {"AddEntry nested", command::AddEntry{{0, 0}}, "top 0\n# A\n\na1 1\na2 2\n## B\n\nb1 x\nkey\n# C\n\n"},
        {"AddEntry stale", command::AddEntry{{2}}, ""},
        {"RemoveEntry", command::RemoveEntry{{0}, 0}, "top 0\n# A\n\na2 2\n## B\n\nb1 x\n# C\n\n"},
        {"RemoveEntry stale", command::RemoveEntry{{0}, 9}, ""},
        {"InsertSection", command::InsertSection{{}, 1}, "top 0\n# A\n\na1 1\na2 2\n## B\n\nb1 x\n# section\n\n# C\n\n"},
        {"InsertSection past end", command::InsertSection{{0}, 99}, "top 0\n# A\n\na1 1\na2 2\n## B\n\nb1 x\n## section\n\n# C\n\n"},
        {"InsertSection stale", command::InsertSection{{7}, 0}, ""},
        {"RemoveSection", command::RemoveSection{{0}}, "top 0\n# C\n\n"},
        {"RemoveSection empty path", command::RemoveSection{{}}, ""},
        {"RemoveSection stale", command::RemoveSection{{2}}, ""},
        {"DissolveSection", command::DissolveSection{{0}}, "top 0\na1 1\na2 2\n# B\n\nb1 x\n# C\n\n"},
        {"DissolveSection stale", command::DissolveSection{{0, 3}}, ""},
        {"MoveSection", command::MoveSection{{1}, {0}, 0}, "top 0\n# A\n\na1 1\na2 2\n## C\n\n## B\n\nb1 x\n"},
        {"MoveSection into itself", command::MoveSection{{0}, {0, 0}, 0}, ""},
        {"MoveSection stale target", command::MoveSection{{1}, {4}, 0}, ""},
        {"SwapSections", command::SwapSections{{0, 0}, {1}}, "top 0\n# A\n\na1 1\na2 2\n## C\n\n# B\n\nb1 x\n"},
        {"SwapSections with descendant", command::SwapSections{{0}, {0, 0}}, ""},
    };
    for (const auto& c : cases) {
        // Reading anew for each case keeps one command's effect out of the next.
        Document doc = Document::from_string(kStart);
        apply(doc, c.command);
        // An empty text can stand for "unchanged" because no command in the table is expected to
        // empty the document.
        EXPECT_EQ(doc.to_string(), c.expected.empty() ? std::string(kStart) : c.expected) << c.name;
    }
}

} // namespace
