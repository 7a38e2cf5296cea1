#include "drag_scroll.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace arbolet::detail {
namespace {

// The band along each edge, in rows, never more than a quarter of the view.
constexpr float band_rows = 1.5f;
// Points per second: the least once inside the band, with the pointer on the
// edge, and the most, reached beyond it.
constexpr float slowest = 30.0f;
constexpr float at_edge = 600.0f;
constexpr float fastest = 3000.0f;
// A stalled frame does not make a jump.
constexpr float longest_step = 0.1f;

// How fast to scroll with the pointer `depth` into a band `band` deep: slowly
// where the band begins, faster as the edge nears, faster still past it.
float speed(float depth, float band) {
    if (depth <= 0.0f) return 0.0f;
    const float t = depth / band;
    return std::min(fastest, slowest + (at_edge - slowest) * t * t);
}

} // namespace

void scroll_near_edges(ImGuiWindow* window, float& carry) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 pointer = io.MousePos;
    const ImRect view = window->InnerRect;
    if (!ImGui::IsMousePosValid(&pointer) || pointer.x < window->Pos.x ||
        pointer.x > window->Pos.x + window->Size.x || view.GetHeight() <= 0.0f) {
        carry = 0.0f;
        return;
    }
    const float band = std::min(band_rows * ImGui::GetFrameHeight(), view.GetHeight() * 0.25f);
    // A drag that began inside a band scrolls only once the pointer goes on
    // towards that edge, not as soon as it starts.
    const float pressed_y = io.MouseClickedPos[ImGuiMouseButton_Left].y;
    const float down_from = std::max(view.Max.y - band, pressed_y);
    const float up_from = std::min(view.Min.y + band, pressed_y);
    float velocity = 0.0f;
    if (pointer.y > down_from && window->Scroll.y < window->ScrollMax.y)
        velocity = speed(pointer.y - down_from, band);
    else if (pointer.y < up_from && window->Scroll.y > 0.0f)
        velocity = -speed(up_from - pointer.y, band);
    if (velocity == 0.0f) {
        carry = 0.0f;
        return;
    }
    const float step = velocity * std::clamp(io.DeltaTime, 0.0f, longest_step) + carry;
    const float whole = step < 0.0f ? -std::floor(-step) : std::floor(step);
    carry = step - whole;
    if (whole != 0.0f) ImGui::SetScrollY(window, std::clamp(window->Scroll.y + whole, 0.0f, window->ScrollMax.y));
}

} // namespace arbolet::detail
