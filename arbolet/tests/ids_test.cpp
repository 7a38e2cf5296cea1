/*
 * Checks the ids derived from a tree id and a node path, and the state filed under them. Row and
 * rename buffer keys are built on the node id and the rename request key on the rename id, so a
 * clash anywhere would let two pieces of state overwrite each other. The later tests follow that
 * state: a row rectangle kept in the context's memory, and open flags in an ImGui storage of their
 * own, which a scope swaps in while a frame is drawn and puts back afterwards.
 */
#include "arbolet/ids.hpp"

#include "toolkit/harness.hpp"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <set>

using arbolet::NodePath;

namespace {

TEST(ArboletTreeIds, StableAndDistinct) {
    const toolkit::Id tree = toolkit::make_id("tree");
    const toolkit::Id other_tree = toolkit::make_id("other tree");
    // Paths such as [1,2,3], [12,3], [1,23] and [123] read the same once their digits are run
    // together, and [], [0] and [0,0] differ only in length, so an id that ignored separators or
    // depth would repeat here.
    const std::vector<NodePath> paths = {{},     {0},    {1},      {0, 1},    {1, 0},
                                         {12},   {1, 2}, {0, 0},   {0, 0, 0}, {2, 1},
                                         {1, 2, 3}, {123}, {12, 3}, {1, 23}};
    // One set spans the whole test: 14 paths times 6 derived ids plus 4 standalone ones makes 88
    // values, with no repeat allowed even between unlike kinds of key.
    std::set<toolkit::Id> seen;
    for (const NodePath& p : paths) {
        const toolkit::Id node = arbolet::node_id(tree, p);
        EXPECT_EQ(node, arbolet::node_id(tree, NodePath(p))) << ::testing::PrintToString(p);
        const toolkit::Id rename = arbolet::rename_id(tree, p);
        const toolkit::Id derived[] = {node,
                                       rename,
                                       arbolet::node_id(other_tree, p),
                                       arbolet::row_key(node),
                                       arbolet::rename_buffer_key(node),
                                       arbolet::rename_request_key(rename)};
        for (toolkit::Id id : derived)
            EXPECT_TRUE(seen.insert(id).second) << ::testing::PrintToString(p);
    }
    for (toolkit::Id id : {arbolet::active_tree_key(), arbolet::armed_key(), tree, other_tree})
        EXPECT_TRUE(seen.insert(id).second);
    EXPECT_EQ(arbolet::active_tree_key(), arbolet::active_tree_key());
}

TEST(ArboletTreeIds, RowRectIsWhatTheLastFrameStored) {
    toolkit::Context context;
    const toolkit::Id tree = toolkit::make_id("tree");
    EXPECT_FALSE(arbolet::row_rect(context, tree, NodePath{1, 0}));

    const toolkit::Rect drawn({10, 20}, {300, 44});
    // No frame runs here, so the rectangle is stored by hand under the row's key. The lookup must
    // build the same key from tree and path, and find nothing for the parent [1].
    context.memory().insert(arbolet::row_key(arbolet::node_id(tree, NodePath{1, 0})), drawn);
    const std::optional<toolkit::Rect> rect = arbolet::row_rect(context, tree, NodePath{1, 0});
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->min.y, 20);
    EXPECT_EQ(rect->max.x, 300);
    EXPECT_FALSE(arbolet::row_rect(context, tree, NodePath{1}));
    EXPECT_FALSE(arbolet::row_rect(context, toolkit::make_id("other tree"), NodePath{1, 0}));
}

TEST(ArboletTreeIds, SetOpenDrivesTheToolkitsCollapsibleState) {
    // Two trees in one window: opening a node of one leaves the other alone.
    toolkit::Id first = 0;
    toolkit::Id second = 0;
    bool first_open = false;
    bool second_open = false;
    toolkit::Harness harness([&] {
        // Ids depend on the id scope of the running frame, so they are derived in here and carried
        // out by reference for the set_open calls made between frames.
        first = toolkit::derive_id(toolkit::current_id(), "first");
        second = toolkit::derive_id(toolkit::current_id(), "second");
        arbolet::OpenStatesScope scope(toolkit::context());
        // The same read a collapsible header does, defaulting to open.
        first_open = ImGui::TreeNodeBehaviorIsOpen(arbolet::node_id(first, NodePath{2}),
                                                   ImGuiTreeNodeFlags_DefaultOpen);
        second_open = ImGui::TreeNodeBehaviorIsOpen(arbolet::node_id(second, NodePath{2}),
                                                    ImGuiTreeNodeFlags_DefaultOpen);
    });
    harness.frame();
    EXPECT_TRUE(first_open);
    EXPECT_TRUE(second_open);

    // Between frames, as a host would.
    arbolet::set_open(harness.context(), first, NodePath{2}, false);
    harness.frame();
    EXPECT_FALSE(first_open);
    EXPECT_TRUE(second_open);

    arbolet::set_open(harness.context(), first, NodePath{2}, true);
    arbolet::set_open(harness.context(), second, NodePath{2}, false);
    harness.frame();
    EXPECT_TRUE(first_open);
    EXPECT_FALSE(second_open);
}

TEST(ArboletTreeIds, OpenStatesScopeRestoresTheWindowsStorage) {
    ImGuiStorage* inside = nullptr;
    ImGuiStorage* before = nullptr;
    ImGuiStorage* after = nullptr;
    toolkit::Harness harness([&] {
        before = ImGui::GetStateStorage();
        {
            arbolet::OpenStatesScope scope(toolkit::context());
            inside = ImGui::GetStateStorage();
        }
        after = ImGui::GetStateStorage();
    });
    harness.frame();
    EXPECT_EQ(inside, &arbolet::open_states(harness.context()));
    EXPECT_NE(before, inside);
    EXPECT_EQ(after, before);
}

} // namespace
