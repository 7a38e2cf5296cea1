#pragma once
// A rectangle in screen coordinates: the toolkit's own, so that ImGui's
// internal one stays out of every public header. An ImRect converts to it
// implicitly; the other way is ImRect(r.min, r.max), in .cpp files.

#include <imgui.h>

#include <concepts>

namespace toolkit {

// ImGui's internal rectangle, or anything else with Min and Max corners.
template <class R>
concept MinMaxRect = requires(const R& r) {
    { r.Min } -> std::convertible_to<ImVec2>;
    { r.Max } -> std::convertible_to<ImVec2>;
};

struct Rect {
    ImVec2 min;
    ImVec2 max;

    Rect() = default;
    Rect(ImVec2 min_corner, ImVec2 max_corner) : min(min_corner), max(max_corner) {}
    Rect(float x1, float y1, float x2, float y2) : min(x1, y1), max(x2, y2) {}
    // Implicit, so that widgets hand their ImRects to toolkit calls as they are.
    template <MinMaxRect R>
    Rect(const R& r) : min(r.Min), max(r.Max) {} // NOLINT(google-explicit-constructor)

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    ImVec2 top_right() const { return {max.x, min.y}; }
    ImVec2 bottom_left() const { return {min.x, max.y}; }

    // Edges on the minimum side are inside, those on the maximum side not.
    bool contains(ImVec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
    bool overlaps(const Rect& r) const {
        return r.min.y < max.y && r.max.y > min.y && r.min.x < max.x && r.max.x > min.x;
    }
};

} // namespace toolkit
