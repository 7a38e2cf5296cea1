#include "toolkit/row_skipping.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace toolkit {
namespace {

bool active_alive() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveIdIsAlive == g.ActiveId;
}

// Popups submitted so far in this frame (a row's open picker shows as one).
int popups_drawn() {
    const ImGuiContext& g = *GImGui;
    int drawn = 0;
    for (const ImGuiPopupData& popup : g.OpenPopupStack)
        if (popup.Window && popup.Window->LastFrameActive == g.FrameCount) ++drawn;
    return drawn;
}

} // namespace

RowView RowView::current(float margin) {
    const ImRect& clip = ImGui::GetCurrentWindowRead()->ClipRect;
    RowView view;
    view.shown_top_ = clip.Min.y;
    view.shown_bottom_ = clip.Max.y;
    view.top_ = clip.Min.y - margin;
    view.bottom_ = clip.Max.y + margin;
    return view;
}

void RowHeights::resize(std::size_t count) {
    if (count == heights_.size()) return;
    heights_.resize(count, 0.0f);
    const std::size_t blocks = (count + block - 1) / block;
    known_.assign(blocks, 0.0f);
    unknown_.assign(blocks, 0);
    for (std::size_t b = 0; b < blocks; ++b) recount(b);
}

void RowHeights::set(std::size_t row, float height) {
    const float before = heights_[row];
    if (before == height) return;
    heights_[row] = height;
    const std::size_t b = row / block;
    if (!(before > 0.0f) && height > 0.0f) {
        // A row's first height only adds to the block's sum; changes sum the
        // block afresh (recount).
        known_[b] += height;
        --unknown_[b];
    } else {
        recount(b);
    }
}

void RowHeights::recount(std::size_t b) {
    // Summed afresh, not adjusted, so that no rounding builds up.
    float known = 0.0f;
    std::uint32_t unknown = 0;
    const std::size_t end = std::min(heights_.size(), (b + 1) * block);
    for (std::size_t i = b * block; i < end; ++i) {
        if (heights_[i] > 0.0f)
            known += heights_[i];
        else
            ++unknown;
    }
    known_[b] = known;
    unknown_[b] = unknown;
}

void step_over(float height) {
    ImGui::ItemSize(ImVec2(0.0f, std::max(0.0f, height - ImGui::GetStyle().ItemSpacing.y)));
}

RowWatch::RowWatch() : active_before_(active_alive()), popups_before_(popups_drawn()) {}

bool RowWatch::took_widget() const {
    return (!active_before_ && active_alive()) || popups_drawn() > popups_before_;
}

bool RowWatch::just_took_widget() const {
    return GImGui->ActiveIdIsJustActivated && took_widget();
}

void scroll_into_view(float top, float bottom) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float left = window->ClipRect.Min.x;
    ImGui::ScrollToRect(window, ImRect(left, top, left, bottom));
}

} // namespace toolkit
