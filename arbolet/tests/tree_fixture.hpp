#pragma once
// A small node type and a harness around one tree, for the widget's tests.

#include "arbolet/hierarchy.hpp"
#include "arbolet/ids.hpp"

#include "toolkit/harness.hpp"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arbolet_test {

using arbolet::Change;
using arbolet::NodePath;
namespace change = arbolet::change;

struct Item {
    std::string name;
    std::vector<Item> children;
    bool accepts = true;
};

inline Item leaf(std::string name) {
    return {std::move(name), {}, true};
}
inline Item node(std::string name, std::vector<Item> children) {
    return {std::move(name), std::move(children), true};
}

} // namespace arbolet_test

namespace arbolet::change {
inline void PrintTo(const Insert& c, std::ostream* os) {
    *os << "Insert{" << ::testing::PrintToString(c.parent) << ", " << c.index << "}";
}
inline void PrintTo(const Move& c, std::ostream* os) {
    *os << "Move{" << ::testing::PrintToString(c.from) << ", " << ::testing::PrintToString(c.to) << ", "
        << c.index << "}";
}
inline void PrintTo(const Swap& c, std::ostream* os) {
    *os << "Swap{" << ::testing::PrintToString(c.a) << ", " << ::testing::PrintToString(c.b) << "}";
}
inline void PrintTo(const Remove& c, std::ostream* os) {
    *os << "Remove{" << ::testing::PrintToString(c.path) << "}";
}
inline void PrintTo(const Dissolve& c, std::ostream* os) {
    *os << "Dissolve{" << ::testing::PrintToString(c.path) << "}";
}
inline void PrintTo(const Rename& c, std::ostream* os) {
    *os << "Rename{" << ::testing::PrintToString(c.path) << ", \"" << c.name << "\"}";
}
} // namespace arbolet::change

template <>
struct arbolet::NodeTraits<arbolet_test::Item> {
    static const std::string& name(const arbolet_test::Item& i) { return i.name; }
    static const std::vector<arbolet_test::Item>& children(const arbolet_test::Item& i) { return i.children; }
    static std::vector<arbolet_test::Item>& children_mut(arbolet_test::Item& i) { return i.children; }
    static bool accepts_children(const arbolet_test::Item& i) { return i.accepts; }
};

namespace arbolet_test {

// Three roots, the last with two children: a, b, c (c0, c1).
inline std::vector<Item> three_roots() {
    return {leaf("alpha"), leaf("beta"), node("gamma", {leaf("gamma0"), leaf("gamma1")})};
}

struct FixtureOptions {
    // Draw the tree inside a scrolling child region this tall (0: in the
    // root area).
    float region_height = 0.0f;
    ImVec2 display{800, 600};
};

// One tree drawn every frame; changes are collected, not applied.
class TreeFixture {
public:
    explicit TreeFixture(std::vector<Item> items, FixtureOptions options = {})
        : roots(std::move(items)),
          options_(options),
          harness([this] { draw(); }, toolkit::HarnessOptions{.display_size = options.display}) {
        settings.id = toolkit::make_id("tree under test");
        settings.row_spacing = 4.0f;
        settings.depth_colors = {{108, 182, 255}, {141, 219, 140}};
    }

    std::vector<Item> roots;
    arbolet::Hierarchy settings;
    arbolet::Selection selection;
    bool lend_selection = false;
    // Drawn into each node's body, after counting the call.
    std::function<void(const Item&, const NodePath&)> body;
    // Drawn after the tree in the same frame (e.g. a second tree).
    std::function<void()> after;
    std::map<NodePath, int> body_calls;
    bool count_bodies = true;
    std::vector<Change> changes;
    // The region's scroll position, its limit and its visible rectangle.
    float scroll_y = 0.0f;
    float scroll_max_y = 0.0f;
    toolkit::Rect clip;
    std::optional<float> set_scroll;

private:
    FixtureOptions options_;

public:
    toolkit::Harness harness;

    toolkit::Id tree() const { return *settings.id; }

    // A drag that ImGui cannot take for the second half of a double click.
    void drag(ImVec2 from, ImVec2 to) {
        harness.advance(1.0);
        harness.drag(from, to);
    }

    int calls(const NodePath& path) const {
        auto it = body_calls.find(path);
        return it == body_calls.end() ? 0 : it->second;
    }

    std::vector<Change> take() { return std::exchange(changes, {}); }

    // The header row as drawn last frame (the row rectangle without its
    // 2.0 margins).
    toolkit::Rect row(const NodePath& path, std::optional<toolkit::Id> in = {}) {
        const std::optional<toolkit::Rect> rect = arbolet::row_rect(harness.context(), in.value_or(tree()), path);
        EXPECT_TRUE(rect.has_value()) << "row not drawn: " << ::testing::PrintToString(path);
        if (!rect) return toolkit::Rect();
        return toolkit::Rect(rect->min.x, rect->min.y + 2.0f, rect->max.x, rect->max.y - 2.0f);
    }
    bool drawn(const NodePath& path) { return arbolet::row_rect(harness.context(), tree(), path).has_value(); }

    // A part of a row ("hierarchy.name", ...) as the tree `in` marked it.
    toolkit::Rect part(std::string_view kind, const NodePath& path, toolkit::Id in) {
        const std::string mark = std::string(kind) + std::to_string(arbolet::node_id(in, path));
        EXPECT_TRUE(harness.has_mark(mark)) << kind << " not drawn: " << ::testing::PrintToString(path);
        return harness.rect(mark);
    }
    ImVec2 name(const NodePath& path, std::optional<toolkit::Id> in = {}) {
        return part("hierarchy.name", path, in.value_or(tree())).center();
    }
    ImVec2 toggle(const NodePath& path) { return part("hierarchy.toggle", path, tree()).center(); }
    ImVec2 remove_button(const NodePath& path, std::optional<toolkit::Id> in = {}) {
        return part("hierarchy.remove", path, in.value_or(tree())).center();
    }
    // On the row, between the name and the remove button (or the row's end).
    ImVec2 blank(const NodePath& path, std::optional<toolkit::Id> in = {}) {
        const toolkit::Id id = in.value_or(tree());
        const toolkit::Rect name_rect = part("hierarchy.name", path, id);
        const float right = settings.editing == arbolet::Editing::ReadOnly
                                ? row(path, id).max.x
                                : part("hierarchy.remove", path, id).min.x;
        return {(name_rect.max.x + right) / 2.0f, row(path, id).center().y};
    }
    // The gap before child `index` of the list at `parent`.
    toolkit::Rect gap(const NodePath& parent, std::size_t index) {
        const std::string mark = "hierarchy.gap" + std::to_string(arbolet::gap_id(tree(), parent, index));
        EXPECT_TRUE(harness.has_mark(mark)) << "gap not drawn: " << ::testing::PrintToString(parent) << " " << index;
        return harness.rect(mark);
    }
    ImVec2 gap_before(const NodePath& path) {
        return gap(NodePath(path.begin(), path.end() - 1), path.back()).center();
    }
    // The gap after a node, in its own list.
    ImVec2 gap_after(const NodePath& path) {
        return gap(NodePath(path.begin(), path.end() - 1), path.back() + 1).center();
    }
    // The lower 6.0 of the row: dropping here moves into the node.
    ImVec2 lower_edge(const NodePath& path) {
        const toolkit::Rect r = row(path);
        return {r.center().x, r.max.y - 2.0f};
    }
    ImVec2 upper_part(const NodePath& path) {
        const toolkit::Rect r = row(path);
        return {r.center().x, r.min.y + 3.0f};
    }

private:
    void draw() {
        auto body_ui = [this](const Item& item, const NodePath& path) {
            if (count_bodies) ++body_calls[path];
            if (body) body(item, path);
        };
        arbolet::Hierarchy frame_settings = settings;
        frame_settings.selection = lend_selection ? &selection : nullptr;
        if (options_.region_height > 0.0f) {
            if (set_scroll) {
                ImGui::SetNextWindowScroll(ImVec2(0.0f, *set_scroll));
                set_scroll.reset();
            }
            ImGui::BeginChild("region", ImVec2(0.0f, options_.region_height));
            auto c = frame_settings.show(roots, body_ui);
            changes.insert(changes.end(), c.begin(), c.end());
            scroll_y = ImGui::GetScrollY();
            scroll_max_y = ImGui::GetScrollMaxY();
            clip = ImGui::GetCurrentWindow()->ClipRect;
            ImGui::EndChild();
        } else {
            auto c = frame_settings.show(roots, body_ui);
            changes.insert(changes.end(), c.begin(), c.end());
        }
        if (after) after();
    }
};

} // namespace arbolet_test
