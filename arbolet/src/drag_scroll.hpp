#pragma once
// Carrying a node further than the view shows: while it is dragged, a
// pointer near the top or bottom edge of the scrolling region the tree is
// drawn in scrolls that region towards the edge.

struct ImGuiWindow;

namespace arbolet::detail {

// One frame of a drag in `window`. ImGui keeps whole pixels of scroll, so
// the fraction left over is carried in `carry` from frame to frame.
void scroll_near_edges(ImGuiWindow* window, float& carry);

} // namespace arbolet::detail
