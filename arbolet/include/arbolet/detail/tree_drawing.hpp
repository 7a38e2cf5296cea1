#pragma once
// One drawing pass of a tree, apart from what the public Hierarchy says: the
// layout that lets runs outside the view be stepped over, the node rows, and
// the loops that walk a tree of any node type. Included by hierarchy.hpp,
// whose templates need it.

#include "arbolet/change.hpp"
#include "arbolet/detail/pass.hpp"
#include "arbolet/detail/row.hpp"
#include "arbolet/ids.hpp"
#include "arbolet/node.hpp"
#include "arbolet/path.hpp"

#include "toolkit/id.hpp"
#include "toolkit/rect.hpp"
#include "toolkit/row_skipping.hpp"
#include "toolkit/scopes.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// ImGui's window: only the .cpp sees inside it.
struct ImGuiWindow;

namespace arbolet {
struct Hierarchy;
} // namespace arbolet

namespace arbolet::detail {

// What drawing needs to know about one node, whatever its type.
struct NodeView {
    std::string_view name;
    std::size_t child_count = 0;
    bool accepts_children = false;
};

// The heights of the siblings of one list as last drawn: each from the top
// of the gap before the sibling to the end of its block (children included).
// A sibling never drawn has a guess (estimate_block) until it is, or zero
// before anything was guessed.
struct ListLayout {
    toolkit::RowHeights heights;
    // For siblings whose children were shown: the height up to where the
    // children begin (gap, header row and body).
    std::vector<float> heads;
};

// A node whose header (and body) are drawn; its children may follow.
struct NodeToken {
    toolkit::Id id = 0;
    bool has_toggle = false;
    bool open = false;
    std::size_t child_count = 0;
    bool children_follow = false;
};

// One pass of drawing, apart from walking the tree (which needs the node
// type): layout and clipping, node rows, the end-of-pass rules.
class TreeDrawing {
public:
    explicit TreeDrawing(const Hierarchy& settings);
    ~TreeDrawing();
    TreeDrawing(const TreeDrawing&) = delete;
    TreeDrawing& operator=(const TreeDrawing&) = delete;

    // The hosting window draws nothing this frame (collapsed, hidden).
    bool skipped() const { return skipped_; }
    Pass& pass() { return pass_; }
    const Hierarchy& settings() const { return settings_; }

    bool has_toggle(std::size_t child_count) const;
    // Ids of the root list's parent (the empty path), to walk down from.
    NodeIds root_ids() const { return NodeIds::of(pass_.tree_id()); }
    bool is_open(toolkit::Id node, bool has_toggle) const;

    // Nodes that must be drawn in this pass, wherever they lie.
    void keep(NodePath path);
    const std::vector<NodePath>& kept() const { return kept_; }

    // Stored heights of the child list of the node `owner` (node_id of the
    // empty path for the roots), sized to `count`.
    ListLayout& list_layout(toolkit::Id owner, std::size_t count);
    float cursor_y() const;
    // The clip rectangle's span: blocks wholly outside it are stepped over.
    const toolkit::RowView& view() const { return view_; }
    // Guesses for blocks never drawn: a node's gap, header row and body, as
    // they averaged where drawn (a bare row before anything was); the end of
    // an open list of children.
    float row_estimate() const { return drawn_rows_ > 0.0f ? drawn_height_ / drawn_rows_ : row_estimate_; }
    float list_end_estimate() const { return list_end_estimate_; }
    // A node's gap, header row and body were drawn `height` tall.
    void note_drawn_row(float height);

    void gap(const NodePath& parent, toolkit::Id owner, std::size_t index);
    // Draws the node's header row and, when it is shown, its body. When the
    // token says so, the node's child list follows; end_node closes the node.
    NodeToken node_ui(const NodePath& path, toolkit::Id id, const NodeView& node, Callback prefix,
                      Callback extra, Callback body);
    void end_node(const NodeToken& token);
    // Steps over the header row and body of an open node scrolled above the
    // view (`head` tall), so that only its children are walked.
    NodeToken pass_over_node(const NodePath& path, toolkit::Id id, const NodeView& node, float head);

    // End of the pass: selection rules, keys, disarming. Returns the changes.
    std::vector<Change> finish();

private:
    void draw_background(const toolkit::Rect& rect, bool selected, bool hovered, PremultipliedColor color);
    bool toggle_ui(toolkit::Id id, bool open);
    void close_drawing();

    const Hierarchy& settings_;
    ImGuiWindow* window_ = nullptr;
    bool skipped_ = false;
    Pass pass_;
    ImGuiStorage* open_states_ = nullptr;
    ImDrawList* draw_list_ = nullptr;
    ImDrawListSplitter splitter_;
    std::optional<toolkit::StyleVars> style_vars_;
    bool drawing_open_ = false;
    toolkit::Rect clip_;
    toolkit::RowView view_;
    float top_ = 0.0f;
    float row_estimate_ = 0.0f;
    float list_end_estimate_ = 0.0f;
    float drawn_height_ = 0.0f;
    float drawn_rows_ = 0.0f;
    int reveal_tries_ = 0;
    bool pointer_over_region_ = false;
    std::vector<NodePath> kept_;
    std::optional<NodePath> widget_holder_;
};

// Appends the visible rows of siblings [begin, end) of `list`, whose parent
// has the ids `parent`, with everything shown inside them.
template <TreeNode N>
void list_rows(const TreeDrawing& drawing, const NodeList<N>& list, NodeIds parent, std::size_t depth,
               std::size_t begin, std::size_t end, std::vector<Row>& out) {
    using Traits = NodeTraits<N>;
    struct Level {
        const NodeList<N>* list;
        NodeIds parent;
        std::size_t next;
        std::size_t end;
    };
    std::vector<Level> levels{{&list, parent, begin, end}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.end) {
            levels.pop_back();
            continue;
        }
        const std::size_t i = level.next++;
        const N& node = (*level.list)[i];
        const NodeList<N>& children = Traits::children(node);
        const NodeIds ids = level.parent.child(i);
        const bool toggle = drawing.has_toggle(children.size());
        const bool open = drawing.is_open(ids.id(), toggle);
        out.push_back(Row{depth + levels.size() - 1, i, children.size(), open,
                          static_cast<bool>(Traits::accepts_children(node))});
        if (toggle && open && !children.empty()) levels.push_back({&children, ids, 0, children.size()});
    }
}

// The first selected path in drawing order that is drawn: it exists and every
// node above it is open.
template <TreeNode N>
std::optional<NodePath> first_visible(const TreeDrawing& drawing, const NodeList<N>& roots,
                                      std::vector<NodePath> paths) {
    using Traits = NodeTraits<N>;
    std::sort(paths.begin(), paths.end()); // drawing order: a parent before its children
    for (const NodePath& path : paths) {
        const NodeList<N>* list = &roots;
        NodeIds ids = drawing.root_ids();
        bool visible = !path.empty();
        for (std::size_t k = 0; visible && k < path.size(); ++k) {
            if (path[k] >= list->size()) {
                visible = false;
                break;
            }
            if (k + 1 == path.size()) break;
            const NodeList<N>& children = Traits::children((*list)[path[k]]);
            ids = ids.child(path[k]);
            visible = drawing.is_open(ids.id(), drawing.has_toggle(children.size()));
            list = &children;
        }
        if (visible) return path;
    }
    return std::nullopt;
}

// A guess at the height of the block of a node never drawn (the node, and
// what is shown inside it), so that the first frame need not draw the whole
// tree to know where everything lies.
template <TreeNode N>
float estimate_block(const TreeDrawing& drawing, const N& node, NodeIds ids) {
    using Traits = NodeTraits<N>;
    struct Level {
        const NodeList<N>* list;
        NodeIds parent;
        std::size_t next;
    };
    float height = drawing.row_estimate();
    const auto open_children = [&](const N& n, NodeIds n_ids) -> const NodeList<N>* {
        const NodeList<N>& children = Traits::children(n);
        if (children.empty() || !drawing.is_open(n_ids.id(), drawing.has_toggle(children.size()))) return nullptr;
        return &children;
    };
    std::vector<Level> levels;
    if (const auto* children = open_children(node, ids)) levels.push_back({children, ids, 0});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.list->size()) {
            height += drawing.list_end_estimate();
            levels.pop_back();
            continue;
        }
        const std::size_t i = level.next++;
        const N& child = (*level.list)[i];
        const NodeIds child_ids = level.parent.child(i);
        height += drawing.row_estimate();
        if (const auto* children = open_children(child, child_ids)) levels.push_back({children, child_ids, 0});
    }
    return height;
}

// Every sibling list of the tree with its gaps, each node through node_ui;
// a loop with its own stack rather than recursion, so that deep trees cannot
// exhaust the call stack.
template <TreeNode N, class Prefix, class Extra, class Body>
void nodes_ui(TreeDrawing& drawing, const NodeList<N>& roots, Prefix& prefix, Extra& extra, Body& body) {
    using Traits = NodeTraits<N>;
    struct Level {
        const NodeList<N>* list;
        NodeIds ids; // of the list's parent
        toolkit::Id owner_id;
        ListLayout* layout;
        // Kept nodes inside this list, deeper than its parent.
        std::vector<const NodePath*> kept;
        std::size_t next = 0;
        float top = 0.0f;  // where the sibling being drawn began
        NodeToken owner{}; // the node whose children these are
    };
    NodePath path;
    std::vector<Level> levels;
    auto enter = [&](const NodeList<N>& list, NodeIds ids, std::vector<const NodePath*> kept,
                     const NodeToken& owner) {
        const toolkit::Id owner_id = ids.id();
        levels.push_back(Level{&list, ids, owner_id, &drawing.list_layout(owner_id, list.size()), std::move(kept),
                               0, 0.0f, owner});
    };
    {
        std::vector<const NodePath*> kept;
        for (const NodePath& k : drawing.kept())
            if (!k.empty()) kept.push_back(&k);
        enter(roots, drawing.root_ids(), std::move(kept), NodeToken{});
    }

    while (!levels.empty()) {
        Level& level = levels.back();
        const NodeList<N>& list = *level.list;
        const std::size_t count = list.size();
        const std::size_t depth = path.size();

        if (level.next < count) {
            // Step over the run of siblings that lie outside the view.
            const float top = drawing.cursor_y();
            toolkit::RowHeights& heights = level.layout->heights;
            const auto guess = [&](std::size_t i) {
                // Kept until the sibling is drawn, so that what lies below
                // stays put while the average of drawn rows moves.
                const float height = estimate_block(drawing, list[i], level.ids.child(i));
                heights.set(i, height);
                return height;
            };
            const auto kept_in = [&](std::size_t begin, std::size_t end) {
                return std::any_of(level.kept.begin(), level.kept.end(),
                                   [&](const NodePath* k) { return (*k)[depth] >= begin && (*k)[depth] < end; });
            };
            const toolkit::RowRun run = heights.run_out_of_view(level.next, top, drawing.view(), guess, kept_in);
            if (run.end > level.next) {
                toolkit::step_over(run.height);
                drawing.pass().defer_rows([&drawing, &list, ids = level.ids, depth, begin = level.next,
                                           end = run.end](std::vector<Row>& out) {
                    list_rows<N>(drawing, list, ids, depth, begin, end, out);
                });
                level.next = run.end;
                continue;
            }

            const std::size_t i = level.next;
            level.top = top;
            const N& node = list[i];
            const NodeList<N>& children = Traits::children(node);
            const NodeIds ids = level.ids.child(i);
            const NodeView view{std::string_view(Traits::name(node)), children.size(),
                                static_cast<bool>(Traits::accepts_children(node))};
            const bool self_kept = std::any_of(level.kept.begin(), level.kept.end(), [&](const NodePath* k) {
                return k->size() == depth + 1 && (*k)[depth] == i;
            });
            const float head = level.layout->heads[i];
            NodeToken token;
            if (!self_kept && head > 0.0f && drawing.view().above(top + head) &&
                drawing.has_toggle(children.size()) && drawing.is_open(ids.id(), true)) {
                // Only the children of this node can be in view.
                path.push_back(i);
                token = drawing.pass_over_node(path, ids.id(), view, head);
            } else {
                drawing.gap(path, level.owner_id, i);
                path.push_back(i);
                auto call_prefix = [&] { prefix(node, std::as_const(path)); };
                auto call_extra = [&] { extra(node, std::as_const(path)); };
                auto call_body = [&] { body(node, std::as_const(path)); };
                token = drawing.node_ui(path, ids.id(), view, call_prefix, call_extra, call_body);
                if (token.children_follow) {
                    level.layout->heads[i] = drawing.cursor_y() - level.top;
                    drawing.note_drawn_row(level.layout->heads[i]);
                } else {
                    drawing.note_drawn_row(drawing.cursor_y() - level.top);
                }
            }
            if (token.children_follow) {
                std::vector<const NodePath*> kept;
                for (const NodePath* k : level.kept)
                    if ((*k)[depth] == i && k->size() > depth + 1) kept.push_back(k);
                enter(children, ids, std::move(kept), token); // invalidates `level`
                continue;
            }
            drawing.end_node(token);
            path.pop_back();
            level.layout->heights.set(i, drawing.cursor_y() - level.top);
            ++level.next;
            continue;
        }

        // The gap after the last child closes the list, then its node.
        drawing.gap(path, level.owner_id, count);
        const NodeToken owner = level.owner;
        levels.pop_back();
        if (levels.empty()) break;
        drawing.end_node(owner);
        path.pop_back();
        Level& parent = levels.back();
        parent.layout->heights.set(parent.next, drawing.cursor_y() - parent.top);
        ++parent.next;
    }
}

} // namespace arbolet::detail
