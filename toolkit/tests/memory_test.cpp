/*
 * Checks the store that keeps widget state between frames and the ids used to find entries in it.
 * An entry is found by id and type together, and ids are derived from a parent id plus a salt and
 * optional path. The later tests join the two inside Harness frames, where memory() and
 * current_id() refer to the context whose frame is running.
 */
#include "toolkit/harness.hpp"
#include "toolkit/id.hpp"
#include "toolkit/memory.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace toolkit {
namespace {

TEST(ToolkitMemory, TypedEntriesUnderOneIdDoNotClash) {
    Memory mem;
    mem.insert<int>(7, 42);
    mem.insert<std::string>(7, "seven");
    EXPECT_EQ(*mem.get<int>(7), 42);
    EXPECT_EQ(*mem.get<std::string>(7), "seven");
    EXPECT_EQ(mem.get<float>(7), nullptr);
    EXPECT_EQ(mem.get<int>(8), nullptr);

    EXPECT_EQ(mem.remove<int>(7), 42);
    EXPECT_FALSE(mem.contains<int>(7));
    EXPECT_TRUE(mem.contains<std::string>(7));
    EXPECT_EQ(mem.remove<int>(7), std::nullopt);
}

TEST(ToolkitMemory, GetOrInsertKeepsExistingAndReplaceOverwrites) {
    Memory mem;
    // The reference points at the stored string, so the appended "!" is still there on the next
    // lookup and the second default is ignored.
    std::string& buffer = mem.get_or_insert<std::string>(1, "first");
    buffer += "!";
    EXPECT_EQ(mem.get_or_insert<std::string>(1, "second"), "first!");
    int made = 0;
    // The maker runs only when the entry is absent, so the second call leaves `made` at 1.
    mem.get_or_insert_with<int>(2, [&] { return ++made; });
    mem.get_or_insert_with<int>(2, [&] { return ++made; });
    EXPECT_EQ(made, 1);
    mem.insert<std::string>(1, "replaced");
    EXPECT_EQ(*mem.get<std::string>(1), "replaced");
}

TEST(ToolkitMemory, HoldsMoveOnlyValuesAndEmptyMarkers) {
    struct Marker {};
    Memory mem;
    mem.insert(3, std::make_unique<int>(5));
    EXPECT_EQ(**mem.get<std::unique_ptr<int>>(3), 5);
    // Same id, different type: the marker sits beside the pointer instead of replacing it, and the
    // pointer can still be moved out below.
    mem.insert(3, Marker{});
    EXPECT_TRUE(mem.contains<Marker>(3));
    auto taken = mem.remove<std::unique_ptr<int>>(3);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(**taken, 5);
}

TEST(ToolkitIds, DerivationIsStableAndSeparatesPaths) {
    const Id tree = make_id("tree");
    using Path = std::vector<std::size_t>;
    // Paths chosen to collide under a careless hash: {0, 1} and {1, 0} differ only in order, {12}
    // and {1, 2} have the same digits, and the runs of zeros differ only in length. Any collision
    // makes the set smaller than the list.
    const std::vector<Path> paths = {{}, {0}, {1}, {0, 1}, {1, 0}, {12}, {1, 2}, {0, 0}, {0, 0, 0}};
    std::set<Id> seen;
    for (const Path& p : paths) {
        EXPECT_EQ(derive_id(tree, "node", p), derive_id(tree, "node", p));
        seen.insert(derive_id(tree, "node", p));
    }
    EXPECT_EQ(seen.size(), paths.size());
    EXPECT_NE(derive_id(tree, "node", Path{0}), derive_id(tree, "other", Path{0}));
    EXPECT_NE(derive_id(tree, "node", Path{0}), derive_id(make_id("tree2"), "node", Path{0}));
    EXPECT_NE(derive_id(tree, std::uint64_t{1}), derive_id(tree, std::uint64_t{2}));
    EXPECT_EQ(make_id(""), make_id(""));
}

TEST(ToolkitIds, TextSaltMatchesImGuisOwnIdInTheSameScope) {
    Id ours = 0, imguis = 0;
    Harness h([&] {
        // Comparing inside a pushed scope shows that current_id follows ImGui's id stack; the ids
        // would differ if it ignored the scope.
        ImGui::PushID("scope");
        ours = derive_id(current_id(), "button");
        imguis = ImGui::GetID("button");
        ImGui::PopID();
    });
    h.frame();
    EXPECT_NE(ours, 0u);
    EXPECT_EQ(ours, imguis);
}

TEST(ToolkitMemory, SurvivesFramesAndSeparatesIds) {
    std::vector<int> counts(2);
    Harness h([&] {
        for (int i = 0; i < 2; ++i) {
            const Id id = derive_id(current_id(), "counter", std::vector<std::size_t>{std::size_t(i)});
            // The start value is used in the first frame only, so three frames give 0 + 3 and 100
            // + 3. Entries lost between frames would end at 1 and 101, and a shared id would mix
            // the two counts.
            int& n = memory().get_or_insert<int>(id, i * 100);
            ++n;
            counts[i] = n;
        }
    });
    h.frames(3);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], 103);
}

TEST(ToolkitMemory, EachContextHasItsOwn) {
    Harness a([] { memory().get_or_insert<int>(1, 0)++; });
    Harness b([] { memory().get_or_insert<int>(1, 0) += 10; });
    a.frames(2);
    b.frame();
    // Both callbacks use id 1. Separate stores give 1 + 1 = 2 and 10, while a shared one would
    // hold 12.
    EXPECT_EQ(*a.context().memory().get<int>(1), 2);
    EXPECT_EQ(*b.context().memory().get<int>(1), 10);
}

} // namespace
} // namespace toolkit
