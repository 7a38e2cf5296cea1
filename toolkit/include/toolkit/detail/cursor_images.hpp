#pragma once
// Our own cursor images for the shapes GLFW 3.3 lacks: the grabbing (closed)
// hand and the not-allowed sign. The shell turns them into GLFW cursors.

#include "toolkit/cursor.hpp"

#include <optional>
#include <vector>

namespace toolkit::detail {

struct CursorImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // width × height × 4, not premultiplied
    int hot_x = 0;                   // the pixel that points
    int hot_y = 0;
};

// The image of `cursor` at an integer `scale` (1 for ordinary screens, 2 for
// HiDPI), or nothing for the shapes that GLFW draws itself.
std::optional<CursorImage> cursor_image(Cursor cursor, int scale);

} // namespace toolkit::detail
