/*
 * Checks looking up, taking, moving, swapping and dissolving sections addressed by index paths.
 * Fixtures are written as short outlines that are parsed into documents, edited and printed back
 * for comparison, so most tests are tables of before, operation and after. One test runs the
 * operations on a chain deep enough to exhaust the stack of a recursive walk. The last applies
 * random edits, checking moves against a simpler model and the rest by counting names, and makes
 * sure that a copy taken before each edit stays as it was.
 */
#include "quillary/document.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>

using arbolet::NodePath;
using quillary::Document;
using quillary::Entry;
using quillary::Section;
using quillary::SharedList;

namespace {

// --- Outlines: a compact form of a document for fixtures and expectations.
// Items are separated by blanks; ".x" is an entry with key x, "A" a section,
// "A(.x B)" a section with entry x and child B. Entries come before sections.

void parse_items(std::string_view& text, SharedList<Entry>& entries,
                 SharedList<Section>& sections) {
    // The view is taken by reference, so a nested call eats its part of the text and the caller
    // goes on behind it. Brackets must balance, and '(' must directly follow a section name, or
    // the word below would be empty.
    while (!text.empty()) {
        if (text.front() == ' ') {
            text.remove_prefix(1);
            continue;
        }
        // The closing bracket is left in place for the caller that opened it, which removes it
        // after the nested call returns.
        if (text.front() == ')') return;
        // At the last word nothing is found and end is npos, which substr takes as the rest of the
        // text.
        const std::size_t end = text.find_first_of(" ()");
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(word.size());
        if (word.front() == '.') {
            entries.emplace_back(std::string(word.substr(1)), "");
            continue;
        }
        Section section{std::string(word)};
        if (!text.empty() && text.front() == '(') {
            text.remove_prefix(1);
            parse_items(text, section.entries, section.sections);
            text.remove_prefix(1); // ')'
        }
        sections.push_back(std::move(section));
    }
}

Document doc(std::string_view outline) {
    Document d;
    parse_items(outline, d.entries, d.sections);
    return d;
}

void print_items(std::string& out, const SharedList<Entry>& entries,
                 const SharedList<Section>& sections) {
    // A blank goes before an item unless it is the first of the output or of a bracket. Only keys
    // are printed, so comparing outlines says nothing about the values of entries.
    for (const Entry& e : entries) (out += out.empty() || out.back() == '(' ? "." : " .") += e.key();
    for (const Section& s : sections) {
        if (!out.empty() && out.back() != '(') out += ' ';
        out += s.name;
        // A section with nothing in it is printed as its bare name, so "A()" would not come back
        // as it was written.
        if (s.entries.empty() && s.sections.empty()) continue;
        out += '(';
        print_items(out, s.entries, s.sections);
        out += ')';
    }
}

std::string outline(const Document& d) {
    std::string out;
    print_items(out, d.entries, d.sections);
    return out;
}

TEST(QuillarySectionOutline, RoundTrips) {
    for (const char* text : {"", ".t", "A", ".t .u A(.x B(.z)) C", "A(B(C(D)) E)"})
        EXPECT_EQ(outline(doc(text)), text);
}

// --- Lookups -----------------------------------------------------------------

TEST(QuillarySectionLookups, WalkPaths) {
    // The empty path stands for the document itself: it names no section, yet has the top-level
    // lists. SIZE_MAX is there because adding one to it wraps round to 0, which would pass a
    // careless range check.
    const struct {
        NodePath path;
        const char* section;  // name, or nullptr for none
        // First entry key / first child name of the addressed lists: "" for an
        // empty list, nullptr for no list.
        const char* entries;
        const char* children;
    } cases[] = {
        {{}, nullptr, "t", "A"},
        {{0}, "A", "x", "B"},
        {{0, 0}, "B", "z", ""},
        {{1}, "C", "", ""},
        {{2}, nullptr, nullptr, nullptr},
        {{0, 1}, nullptr, nullptr, nullptr},
        {{0, 0, 0}, nullptr, nullptr, nullptr},
        {{7, 0}, nullptr, nullptr, nullptr},
        {{SIZE_MAX}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since these lookups hand out pointers through which the
        // document can be changed.
        Document d = doc(".t A(.x B(.z)) C");
        const std::string where = ::testing::PrintToString(c.path);
        Section* section = d.section_at_mut(c.path);
        EXPECT_EQ(section ? section->name.c_str() : "(none)",
                  std::string(c.section ? c.section : "(none)"))
            << where;
        SharedList<Entry>* entries = d.entries_at_mut(c.path);
        EXPECT_EQ(entries ? (entries->empty() ? "" : entries->front().key()) : "(none)",
                  c.entries ? c.entries : "(none)")
            << where;
        SharedList<Section>* children = d.sections_at_mut(c.path);
        EXPECT_EQ(children ? (children->empty() ? "" : children->front().name) : "(none)",
                  c.children ? c.children : "(none)")
            << where;
    }
}

TEST(QuillarySectionLookups, ReachIntoTheDocument) {
    Document d = doc(".t A(.x B)");
    // The pointers must lead to the document's own lists, not to copies, or the changes made
    // through them below would be lost.
    EXPECT_EQ(d.entries_at_mut({}), &d.entries);
    EXPECT_EQ(d.sections_at_mut({}), &d.sections);
    // A default entry has the key "key", which is where ".key" in the expected outline comes from.
    d.entries_at_mut({0, 0})->push_back(Entry());
    d.sections_at_mut({0, 0})->push_back(Section("C"));
    d.section_at_mut({0})->name = "Z";
    EXPECT_EQ(outline(d), ".t Z(.x B(.key C))");
}

// --- Restructuring -------------------------------------------------------------

struct OperationCase {
    const char* name;
    const char* before;
    std::function<void(Document&)> operation;
    const char* after;
};

// Taking the array by reference lets N be deduced, so a table can grow without a count to keep up
// to date.
template <std::size_t N>
void run(const OperationCase (&cases)[N]) {
    for (const OperationCase& c : cases) {
        Document d = doc(c.before);
        c.operation(d);
        EXPECT_EQ(outline(d), c.after) << c.name;
    }
}

// The target path and the index both refer to the document before the move, and the index is a gap
// between sections. In A B C, moving {0} to gap 2 means between B and C; with A taken out that is
// position 1, giving B A C. The lambda holds copies because the parameters are gone by the time it
// runs.
auto move(NodePath from, NodePath to, std::size_t index) {
    return [=](Document& d) { d.move_section(from, to, index); };
}
auto swap(NodePath a, NodePath b) {
    return [=](Document& d) { d.swap_sections(a, b); };
}
auto dissolve(NodePath path) {
    return [=](Document& d) { d.dissolve_section(path); };
}

TEST(QuillarySectionOperations, TakeSection) {
    Document d = doc(".t A(.x B(.z) C) D E");
    // A path that leads nowhere yields nothing and leaves the document alone: the empty path, a
    // last index one past the end at either level, and a parent that does not exist.
    EXPECT_FALSE(d.take_section({}));
    EXPECT_FALSE(d.take_section({3}));
    EXPECT_FALSE(d.take_section({0, 2}));
    EXPECT_FALSE(d.take_section({5, 0}));
    EXPECT_EQ(outline(d), ".t A(.x B(.z) C) D E");

    std::optional<Section> b = d.take_section({0, 0});
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, Section("B", {{"z", ""}}));
    EXPECT_EQ(outline(d), ".t A(.x C) D E");

    std::optional<Section> a = d.take_section({0});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "A");
    EXPECT_EQ(outline(d), ".t D E");
    // With A gone the top level is D E, so {1} is now E.
    EXPECT_EQ(d.take_section({1})->name, "E");
    EXPECT_EQ(outline(d), ".t D");
}

TEST(QuillarySectionOperations, MoveWithinOneList) {
    // A section has two gaps that leave it where it is: for B at {1} these are 1, above it, and 2,
    // below it. An index beyond the list counts as the gap after the last section.
    const OperationCase cases[] = {
        {"first to the gap before the last", "A B C", move({0}, {}, 2), "B A C"},
        {"last to the top", "A B C", move({2}, {}, 0), "C A B"},
        {"first to the gap after the last", "A B C", move({0}, {}, 3), "B C A"},
        {"index past the end appends", "A B C", move({0}, {}, 99), "B C A"},
        {"onto its own gap above", "A B C", move({1}, {}, 1), "A B C"},
        {"onto its own gap below", "A B C", move({1}, {}, 2), "A B C"},
        {"middle one up", "A B C", move({1}, {}, 0), "B A C"},
        {"nested, to the gap after the last", "A B(C D E) F", move({1, 0}, {1}, 3), "A B(D E C) F"},
        {"nested, last to the top", "A B(C D E) F", move({1, 2}, {1}, 0), "A B(E C D) F"},
        {"carries entries and subtree", ".t A(.x B(.y)) C", move({0}, {}, 2), ".t C A(.x B(.y))"},
    };
    run(cases);
}

TEST(QuillarySectionOperations, MoveAcrossLists) {
    // Taking a section out shifts its later siblings, and a target path through one of them has to
    // follow. Moving {0} into {2, 1} reaches E in C(D E), although C is at {1} once A is out.
    // Moving {1, 0} to the top level shifts nothing there, so index 2 still means right after B.
    const OperationCase cases[] = {
        {"into a later sibling", "A B C", move({0}, {1}, 0), "B(A) C"},
        {"into a later sibling as last child", "A B C(D E)", move({0}, {2}, 2), "B C(D E A)"},
        {"into a child of a later sibling", "A B C(D E)", move({0}, {2, 1}, 0), "B C(D E(A))"},
        {"into an earlier sibling", "A(D) B C", move({2}, {0}, 1), "A(D C) B"},
        {"nested into a later sibling of its own", "A(B C(D))", move({0, 0}, {0, 1}, 0),
         "A(C(B D))"},
        {"out to the top level", "A B C(D E)", move({2, 1}, {}, 3), "A B C(D) E"},
        {"out, right after its parent", "A B(C D) E", move({1, 0}, {}, 2), "A B(D) C E"},
        {"into its own parent's parent list", "A(B(C))", move({0, 0, 0}, {0}, 0), "A(C B)"},
        {"into a section of another branch", "A(B) C(D)", move({0, 0}, {1, 0}, 0), "A C(D(B))"},
        {"deep into an empty section past the end", "A B", move({1}, {0}, 5), "A(B)"},
        {"earlier list unaffected by the removal", "A(B C) D", move({1}, {0}, 1), "A(B D C)"},
    };
    run(cases);
}

TEST(QuillarySectionOperations, RefusedOrStaleMovesChangeNothing) {
    const char* tree = ".t A(.x B(C)) D";
    // A section cannot be put inside its own subtree, as it would then hang from nothing. The
    // other rows have a source or target that does not resolve, and that must be found out before
    // anything is taken out, or the section would be lost.
    const OperationCase cases[] = {
        {"empty source", tree, move({}, {1}, 0), tree},
        {"into itself", tree, move({0}, {0}, 0), tree},
        {"into its own child", tree, move({0}, {0, 0}, 0), tree},
        {"into its own grandchild", tree, move({0}, {0, 0, 0}, 0), tree},
        {"source past the end", tree, move({2}, {}, 0), tree},
        {"source with a bad last index", tree, move({0, 1}, {}, 0), tree},
        {"source with a bad first index", tree, move({4, 0}, {}, 0), tree},
        {"target past the end", tree, move({1}, {2}, 0), tree},
        {"target past the end of a later list", tree, move({0}, {1, 0}, 0), tree},
        {"target with a bad inner index", tree, move({1}, {0, 3}, 0), tree},
        // Without the translation, [2] would be D's place after A is taken out.
        {"target one past the end beside the source", "A B C", move({0}, {3}, 0), "A B C"},
    };
    run(cases);
}

TEST(QuillarySectionOperations, SwapSections) {
    // Both sections change places with all they hold. If one path is a beginning of the other, one
    // section contains the other or is the same one, and the document stays as it is.
    const OperationCase cases[] = {
        {"siblings", "A B C", swap({0}, {2}), "C B A"},
        {"order of the paths does not matter", "A B C", swap({2}, {0}), "C B A"},
        {"different depths with subtrees", ".t A(.a B(.b)) C(.c D)", swap({0, 0}, {1}),
         ".t A(.a C(.c D)) B(.b)"},
        {"across branches", "A(B(E)) C(D)", swap({0, 0}, {1, 0}), "A(D) C(B(E))"},
        {"with itself", "A B", swap({1}, {1}), "A B"},
        {"with its own child", "A(B) C", swap({0}, {0, 0}), "A(B) C"},
        {"with its own parent", "A(B) C", swap({0, 0}, {0}), "A(B) C"},
        {"with a grandchild", "A(B(D)) C", swap({0, 0, 0}, {0}), "A(B(D)) C"},
        {"empty path", "A B", swap({}, {0}), "A B"},
        {"first path stale", "A B", swap({2}, {0}), "A B"},
        {"second path stale", "A B", swap({0}, {1, 0}), "A B"},
    };
    run(cases);
}

TEST(QuillarySectionOperations, DissolveSection) {
    // Children take the place of the dissolved section, so B C D with B dissolved keeps B's
    // children ahead of D. Its entries go to the end of the list above, which at the top level is
    // the document's own.
    const OperationCase cases[] = {
        {"top level with entries and children", ".t A(.x .y B(.z) C) D", dissolve({0}),
         ".t .x .y B(.z) C D"},
        {"nested: children in its place, entries to the parent's end", "A(.a B(.b C) D)",
         dissolve({0, 0}), "A(.a .b C D)"},
        {"empty section just goes", "A B C", dissolve({1}), "A C"},
        {"last of a list", "A(B C(D))", dissolve({0, 1}), "A(B D)"},
        {"children keep their subtrees", "A(B(C(D)))", dissolve({0}), "B(C(D))"},
        {"empty path", ".t A", dissolve({}), ".t A"},
        {"past the end", "A(B)", dissolve({1}), "A(B)"},
        {"bad last index", "A(B)", dissolve({0, 1}), "A(B)"},
        {"bad parent", "A(B)", dissolve({3, 0}), "A(B)"},
    };
    run(cases);
}

TEST(QuillarySectionOperations, DissolvedEntriesAreWrittenBeforeTheFirstHeader) {
    Document d = Document::from_string("title Hello\n# A\nx 1\n## B\nz 2\n# C\n");
    d.dissolve_section({0});
    // Entries belong to the header above them when text is read, so x must come out before "# B"
    // to stay with the document. B itself rises from level 2 to 1.
    EXPECT_EQ(d.to_string(), "title Hello\nx 1\n# B\n\nz 2\n# C\n\n");
}

// --- Very deep trees ---------------------------------------------------------

TEST(QuillarySectionOperations, DeepTreesNeedNoRecursion) {
    // A chain of sections named by their depth, beside one short section.
    constexpr std::size_t depth = 200000;
    Document d;
    d.sections.emplace_back("0");
    d.sections.emplace_back("other");
    Section* at = &d.sections.mut(0);
    // Each section is added to the list of the one before, never to the list that holds it, so the
    // pointer stays good. Section i ends up at a path of i + 1 zeros.
    for (std::size_t i = 1; i < depth; ++i) at = &at->sections.emplace_back(std::to_string(i));
    at->entries.emplace_back("leaf", "");
    const NodePath deepest(depth, 0);

    EXPECT_EQ(d.section_at_mut(deepest), at);
    EXPECT_EQ(d.entries_at_mut(deepest)->front().key(), "leaf");

    // The bottom half moves to the top level, then back under its old parent.
    const NodePath middle(depth / 2, 0);
    d.move_section(middle, {}, 2);
    ASSERT_EQ(d.sections.size(), 3u);
    EXPECT_EQ(d.sections[2].name, std::to_string(depth / 2 - 1));
    // The chain left behind ends at 99998, one level short of this path.
    EXPECT_EQ(d.section_at_mut(middle), nullptr);
    // 99999 zeros lead to section 99998, the old parent, so the chain is whole again.
    d.move_section({2}, NodePath(depth / 2 - 1, 0), 0);
    ASSERT_EQ(d.sections.size(), 2u);
    EXPECT_EQ(d.section_at_mut(deepest)->name, std::to_string(depth - 1));

    // The two are at opposite ends of the document: one under the whole chain, the other at the
    // top level.
    d.swap_sections(deepest, {1});
    EXPECT_EQ(d.section_at_mut({1})->name, std::to_string(depth - 1));
    EXPECT_EQ(d.section_at_mut(deepest)->name, "other");

    d.dissolve_section(NodePath(depth / 3, 0));
    // 66666 zeros led to section 66665. With it dissolved, its only child 66666 is found at the
    // same path, and what lies below has moved up by one, hence depth - 1 in the next check.
    EXPECT_EQ(d.section_at_mut(NodePath(depth / 3, 0))->name, std::to_string(depth / 3));
    EXPECT_EQ(d.section_at_mut(NodePath(depth - 1, 0))->name, "other");

    std::optional<Section> taken = d.take_section({0, 0, 0});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->name, "2");
    EXPECT_EQ(d.section_at_mut({0, 0})->sections.size(), 0u);
    // `taken` goes out of scope holding a very deep chain.
}

// --- No section or entry is ever lost or duplicated --------------------------

using Counts = std::map<std::string, int>;

// Adds to out rather than starting afresh, and keeps its own stack of sections in place of
// recursion. The prefixes keep an entry and a section of the same name apart.
void count(const SharedList<Entry>& entries, const SharedList<Section>& sections, Counts& out) {
    for (const Entry& e : entries) ++out["entry " + std::string(e.key())];
    std::vector<const Section*> work;
    for (const Section& s : sections) work.push_back(&s);
    while (!work.empty()) {
        const Section* s = work.back();
        work.pop_back();
        ++out["section " + s->name];
        for (const Entry& e : s->entries) ++out["entry " + std::string(e.key())];
        for (const Section& child : s->sections) work.push_back(&child);
    }
}

Counts counts(const Document& d) {
    Counts out;
    count(d.entries, d.sections, out);
    return out;
}

// Makes random documents and paths. The fixed seed repeats the same run each time, and serial is
// never reset, so no two names in a run are equal; find and expected_move rely on that.
struct Fuzzer {
    std::mt19937_64 rng{20240611};
    int serial = 0;

    // A number from 0 to n - 1, or 0 for n = 0, where the remainder would be undefined.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : rng() % n; }

    void add_entries(SharedList<Entry>& entries) {
        for (std::size_t i = below(3); i > 0; --i)
            entries.emplace_back("e" + std::to_string(serial++), "");
    }

    Document document() {
        Document d;
        add_entries(d.entries);
        const std::size_t n = 1 + below(25);
        for (std::size_t made = 0; made < n; ++made) {
            // Each new section goes to the end of a random list that exists.
            std::vector<NodePath> lists = all_paths(d);
            // The empty path adds the top-level list, without which the first section would have
            // nowhere to go.
            lists.push_back({});
            SharedList<Section>* list = d.sections_at_mut(lists[below(lists.size())]);
            Section s("s" + std::to_string(serial++));
            add_entries(s.entries);
            list->push_back(std::move(s));
        }
        return d;
    }

    // Lists the path of each section once, without recursion. The order is not that of the
    // document, since the list pushed last is walked first, and the empty path is not among them.
    static std::vector<NodePath> all_paths(const Document& d) {
        std::vector<NodePath> out;
        std::vector<std::pair<const SharedList<Section>*, NodePath>> work{{&d.sections, {}}};
        while (!work.empty()) {
            // Copied out, not bound by reference, because the element is destroyed by the pop that
            // follows.
            auto [list, prefix] = work.back();
            work.pop_back();
            for (std::size_t i = 0; i < list->size(); ++i) {
                NodePath path = prefix;
                path.push_back(i);
                out.push_back(path);
                work.emplace_back(&(*list)[i].sections, path);
            }
        }
        return out;
    }

    // Mostly paths that exist, sometimes the empty path or made-up ones that
    // may or may not resolve (stale commands).
    NodePath path(const Document& d) {
        // Of ten rolls, six pick an existing path, one gives the empty path, one shifts the last
        // index of an existing path, and two make up one to four indexes from 0 to 3. In a
        // document without sections, the rolls that need an existing path make one up as well.
        const std::vector<NodePath> paths = all_paths(d);
        const std::size_t roll = below(10);
        if (roll < 6 && !paths.empty()) return paths[below(paths.size())];
        if (roll == 6) return {};
        if (roll == 7 && !paths.empty()) {
            NodePath p = paths[below(paths.size())];
            // One or two further may be a later sibling or past the end of the list.
            p.back() += 1 + below(2);
            return p;
        }
        NodePath p(1 + below(4));
        for (std::size_t& i : p) i = below(4);
        return p;
    }
};

// Where the section with `name` is, if anywhere.
std::optional<NodePath> find(Document& d, const std::string& name) {
    for (const NodePath& p : Fuzzer::all_paths(d))
        if (d.section_at_mut(p)->name == name) return p;
    return std::nullopt;
}

// What a move must do, worked out by names instead of index arithmetic.
Document expected_move(Document d, const NodePath& from, const NodePath& to, std::size_t index) {
    Section* moving = from.empty() ? nullptr : d.section_at_mut(from);
    SharedList<Section>* list = d.sections_at_mut(to);
    if (moving == nullptr || list == nullptr) return d;
    const std::string name = moving->name;
    Document inside;
    // A copy of the moving section alone in a document, so that finding the target's name there
    // means the target is that section or lies inside it.
    inside.sections.push_back(*moving);
    if (!to.empty() && find(inside, d.section_at_mut(to)->name)) return d; // into itself
    // The new place: after every listed section before the gap except itself.
    index = std::min(index, list->size());
    std::size_t position = 0;
    // In A B C with A going to gap 2, A itself is skipped and B counted, so the position is 1.
    for (std::size_t i = 0; i < index; ++i)
        if ((*list)[i].name != name) ++position;
    // Kept by name because the path may no longer be right once the section is taken out.
    const std::optional<std::string> parent =
        to.empty() ? std::nullopt : std::optional(d.section_at_mut(to)->name);
    Section taken = *d.take_section(from);
    SharedList<Section>* into = parent ? d.sections_at_mut(*find(d, *parent)) : &d.sections;
    into->insert(position, std::move(taken));
    return d;
}

TEST(QuillarySectionOperations, RandomEditsNeverLoseOrDuplicate) {
    Fuzzer fuzz;
    Document d = fuzz.document();
    int applied = 0;
    for (int step = 0; step < 4000; ++step) {
        // A new document now and then, as taking sections wears the old one down.
        if (d.sections.empty() || step % 40 == 0) d = fuzz.document();
        const Document before = d;
        const Counts had = counts(d);
        Counts removed;
        std::string what;
        switch (fuzz.below(4)) {
        case 0: {
            const NodePath from = fuzz.path(d);
            const NodePath to = fuzz.below(4) == 0 ? NodePath{} : fuzz.path(d);
            const std::size_t index = fuzz.below(6);
            what = "move " + ::testing::PrintToString(from) + " " + ::testing::PrintToString(to) +
                   " " + std::to_string(index);
            // Worked out from the copy, so the model and the real move start from the same
            // document.
            const Document expected = expected_move(before, from, to, index);
            d.move_section(from, to, index);
            ASSERT_EQ(outline(d), outline(expected)) << what << " in " << outline(before);
            break;
        }
        case 1: {
            const NodePath a = fuzz.path(d);
            const NodePath b = fuzz.path(d);
            what = "swap " + ::testing::PrintToString(a) + " " + ::testing::PrintToString(b);
            d.swap_sections(a, b);
            break;
        }
        case 2: {
            const NodePath p = fuzz.path(d);
            what = "dissolve " + ::testing::PrintToString(p);
            // Dissolving loses the section's name and nothing else; its entries and children must
            // still be counted afterwards. The name has to be read before the section goes.
            if (Section* s = p.empty() ? nullptr : d.section_at_mut(p))
                ++removed["section " + s->name];
            d.dissolve_section(p);
            break;
        }
        default: {
            const NodePath p = fuzz.path(d);
            what = "take " + ::testing::PrintToString(p);
            if (std::optional<Section> taken = d.take_section(p)) {
                SharedList<Section> one;
                one.push_back(std::move(*taken));
                // All that was below the taken section leaves the document with it, so the whole
                // subtree is subtracted.
                count({}, one, removed);
            }
            break;
        }
        }
        // For moves and swaps nothing was put in removed, so the counts must come out unchanged.
        Counts want = had;
        for (const auto& [name, n] : removed) want[name] -= n;
        // A name that is gone is missing from a fresh count, not present with 0, so zeros have to
        // go before the maps are compared.
        std::erase_if(want, [](const auto& kv) { return kv.second == 0; });
        ASSERT_EQ(counts(d), want) << what << " in " << outline(before);
        // A step that leaves an equal document, such as a move onto its own gap, is not counted as
        // applied.
        if (!(d == before)) ++applied;
        // The copy taken before shares lists with the edited document, and
        // must hold what it held.
        ASSERT_EQ(counts(before), had) << what;
        // The quicker comparison must give the same answer as writing out both texts, whether or
        // not the step changed anything.
        ASSERT_EQ(Document::same_text(before, d), before.to_string() == d.to_string()) << what;
    }
    // The stream must mix operations that apply with ones that are refused.
    EXPECT_GT(applied, 1000);
    EXPECT_LT(applied, 3800);
}

} // namespace
