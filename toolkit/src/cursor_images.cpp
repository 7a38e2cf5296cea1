/*
 * Paints two mouse cursors into RGBA memory at 1 to 4 times their base size. cursor_image() limits
 * the scale and picks the painter: the closed hand is enlarged from a character grid, the crossed
 * ring is computed from a distance function. Other cursors yield nullopt. Both painters start from
 * fully transparent pixels and skip those they don't cover.
 */
#include "toolkit/detail/cursor_images.hpp"

#include "tintkit/channel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace toolkit::detail {
namespace {

// A closed hand seen from above: '#' outline, 'o' fill, ' ' transparent.
constexpr std::array<std::string_view, 16> grabbing_art = {
    "                ",
    "                ",
    "                ",
    "    ## ## ##    ",
    "   #oo#oo#oo##  ",
    "   #oo#oo#oo#o# ",
    "  ##oooooooooo# ",
    " #o#oooooooooo# ",
    " #oooooooooooo# ",
    " #ooooooooooo#  ",
    "  #oooooooooo#  ",
    "   #ooooooooo#  ",
    "    #oooooooo#  ",
    "    #ooooooo#   ",
    "    #########   ",
    "                ",
};

CursorImage from_art(const std::array<std::string_view, 16>& art, int scale, int hot_x, int hot_y) {
    CursorImage image;
    image.width = image.height = 16 * scale;
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Integer division repeats each cell as a square block: at scale 2, pixels 6 and 7
            // both read column 3.
            const char c = art[y / scale][x / scale];
            if (c == ' ') continue;
            unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            const unsigned char v = c == '#' ? 0 : 255;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    image.hot_x = hot_x * scale;
    image.hot_y = hot_y * scale;
    return image;
}

// A red ring with a slash, outlined in white, antialiased.
CursorImage not_allowed(int scale) {
    CursorImage image;
    const int size = 20 * scale;
    image.width = image.height = size;
    image.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    const float c = size / 2.0f;
    const float outer = 8.5f * scale, inner = 5.5f * scale, bar = 1.6f * scale, edge = 1.2f * scale;
    // Signed distance to the red shape (ring plus a diagonal bar inside it).
    auto distance = [&](float x, float y) {
        const float dx = x - c, dy = y - c;
        const float r = std::sqrt(dx * dx + dy * dy);
        // Negative between the two radii. At scale 1, r = 7 gives -1.5 (inside) and r = 9 gives
        // 0.5 (outside).
        const float ring = std::max(r - outer, inner - r);
        // Distance from the line dx = dy, which falls from top left to bottom right because y
        // grows downwards.
        const float along = std::fabs(dx - dy) / std::sqrt(2.0f);
        // The bar reaches half a unit past the inner radius, so it overlaps the ring and leaves no
        // seam.
        const float slash = std::max(along - bar, r - inner - 0.5f * scale);
        return std::min(ring, slash);
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = distance(x + 0.5f, y + 0.5f);
            // Fades over one pixel across the edge: d = -0.5 gives 1, 0 gives 0.5, 0.5 gives 0.
            const float red = std::clamp(0.5f - d, 0.0f, 1.0f);
            // Same fade for the shape grown by `edge`, which adds the white rim.
            const float cover = std::clamp(0.5f - (d - edge), 0.0f, 1.0f);
            unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            if (cover <= 0.0f) continue;
            // Red over a white outline.
            const float r = red * 220 + (1 - red) * 255;
            const float g = red * 30 + (1 - red) * 255;
            const float b = red * 30 + (1 - red) * 255;
            p[0] = static_cast<unsigned char>(r);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(b);
            // Coverage goes into alpha alone; the colour bytes are not multiplied by it.
            p[3] = tintkit::unit_to_byte(cover);
        }
    image.hot_x = image.hot_y = size / 2;
    return image;
}

} // namespace

std::optional<CursorImage> cursor_image(Cursor cursor, int scale) {
    scale = std::clamp(scale, 1, 4);
    switch (cursor) {
    case Cursor::Grabbing: return from_art(grabbing_art, scale, 8, 8);
    case Cursor::NotAllowed: return not_allowed(scale);
    default: return std::nullopt;
    }
}

} // namespace toolkit::detail
