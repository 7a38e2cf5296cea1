#pragma once
// The tree widget.
//
// Draws any tree whose node type fulfils TreeNode (node.hpp) as rows with
// collapsible bodies, insertion gaps, drag and drop, in-place renaming and a
// two-click remove button, and with a lent Selection also keys. It never
// changes the tree: it returns the edits the user asked for in this frame,
// with paths as drawn, and the host applies them after drawing.
//
//     arbolet::Hierarchy tree;
//     tree.id = toolkit::derive_id(toolkit::current_id(), "sections");
//     tree.depth_colors = {{108, 182, 255}, {141, 219, 140}};
//     auto changes = tree.show(roots, [&](const Folder& f, const arbolet::NodePath& path) {
//         ImGui::TextUnformatted(f.note.c_str());        // the node's body
//     });
//     for (const arbolet::Change& c : changes) apply(roots, c);
//
// Cost follows what is visible: a run of rows outside the clip rectangle is
// not drawn but stepped over by the heights it had when last drawn (rows
// never drawn are guessed as tall as the rows drawn lately, bodies included,
// and measured once they come into view), and its rows are listed only when
// keys or a Shift-click need them. Rows that must
// stay alive are drawn wherever they are: the node whose header or body holds
// a widget in use (an active widget, an open popup), a node asked to start
// renaming, and the selected row that is to be scrolled into view.
//
// For whoever watches the frames (toolkit::mark), the parts of a row are
// marked "hierarchy.toggle", "hierarchy.name" and "hierarchy.remove" followed
// by the node's id (node_id), and each gap "hierarchy.gap" followed by its
// gap_id (ids.hpp).

#include "arbolet/change.hpp"
#include "arbolet/detail/tree_drawing.hpp"
#include "arbolet/node.hpp"
#include "arbolet/path.hpp"
#include "arbolet/selection.hpp"

#include "tintkit/color.hpp"
#include "toolkit/id.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace arbolet {

// How far the structure may be edited.
enum class Editing {
    Full,     // drag, drop into and swap, gaps, remove buttons, structural keys
    NoSwap,   // as Full, but rows are only targets for moving into them
    ReadOnly, // none of it: no drag, no drop targets, no gaps, no remove buttons
};

// The settings of a tree, built by the caller for each frame.
struct Hierarchy {
    // Replaces the vertical spacing between widgets while the tree draws.
    std::optional<float> row_spacing;
    // The colour of depth d is entry d modulo the list's length; with no
    // entries, the theme's text colour.
    std::vector<tintkit::Color> depth_colors;
    // How long an armed remove button stays armed, in seconds.
    double confirm_timeout = 1.5;
    // The caller's selection, lent for the call: highlights and keys.
    Selection* selection = nullptr;
    // The tree id; the id of the hosting window or scope when absent.
    std::optional<toolkit::Id> id;
    // Indentation per depth level, also the width of the open/close toggle.
    float indent = 24.0f;
    // The open state of a node with no stored state.
    bool default_open = true;
    // Every node gets a toggle and a collapsible body; otherwise only nodes
    // with children do.
    bool always_collapsible = true;
    // Gaps offer click-to-insert when nothing is dragged.
    bool insert_gaps = true;
    bool renamable = true;
    // Ctrl- and Shift-clicks and the Shift keys extend the selection.
    bool multi_select = false;
    Editing editing = Editing::Full;

    // Draws the tree over `roots` and returns this frame's changes. The
    // callbacks are called as f(node, path): `prefix` and `extra` draw into the
    // header row before and after the name, `body` below the header row of a
    // node whose body is shown, above its children.
    template <NodeListOf L, class Prefix, class Extra, class Body>
    std::vector<Change> show_with_header(const L& roots, Prefix&& prefix, Extra&& extra,
                                         Body&& body) const;

    // show_with_header with nothing before or after the names.
    template <NodeListOf L, class Body>
    std::vector<Change> show(const L& roots, Body&& body) const;
};

template <NodeListOf L, class Prefix, class Extra, class Body>
std::vector<Change> Hierarchy::show_with_header(const L& roots, Prefix&& prefix,
                                                Extra&& extra, Body&& body) const {
    detail::TreeDrawing drawing(*this);
    if (drawing.skipped()) return {};
    if (selection && selection->reveal && !selection->empty()) {
        if (auto target = detail::first_visible<ListElement<L>>(drawing, roots, selection->selected_paths()))
            drawing.keep(std::move(*target));
    }
    detail::nodes_ui<ListElement<L>>(drawing, roots, prefix, extra, body);
    return drawing.finish();
}

template <NodeListOf L, class Body>
std::vector<Change> Hierarchy::show(const L& roots, Body&& body) const {
    auto nothing = [](const ListElement<L>&, const NodePath&) {};
    return show_with_header(roots, nothing, nothing, body);
}

} // namespace arbolet
