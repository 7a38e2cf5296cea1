/*
 * Draws the tabs as a single row and returns the index clicked in this frame, if any; the editor
 * is const here, so switching tabs is left to the caller. All titles are measured first, because
 * their total width decides between a plain row and a scrolling one with a list button beside it.
 * The row and the list share the same labels and the same result.
 */
#include "tab_strip.hpp"

#include "toolkit/context.hpp"
#include "toolkit/id.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/scopes.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quillary {

namespace {

// The tab that was active when the strip was last drawn, to bring a newly
// active tab into view.
struct StripShows {
    // Equals no tab index, so the first drawing counts as a change and scrolls to the active tab.
    std::size_t active = SIZE_MAX;
};

} // namespace

std::optional<std::size_t> tab_strip(const EditorApp& app) {
    std::optional<std::size_t> clicked;
    const std::size_t active = app.active_index();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room around each title, so a selected tab's highlight does not touch its text.
    const ImVec2 padding = style.FramePadding;
    const float height = ImGui::GetFontSize() + 2 * padding.y;

    // Both are indexed by tab, and are used again by the drawing loops below.
    std::vector<std::string> labels;
    std::vector<float> widths;
    float row_width = 0.0f;
    for (std::size_t i = 0; i < app.tab_count(); ++i) {
        const Tab& tab = app.tab(i);
        labels.push_back(tab.is_modified() ? tab.title() + " *" : tab.title());
        widths.push_back(std::ceil(ImGui::CalcTextSize(labels.back().c_str()).x + 2 * padding.x));
        row_width += widths.back() + style.ItemSpacing.x;
    }
    const float avail = ImGui::GetContentRegionAvail().x;
    // The sum has one gap too many, after the last tab: three tabs of 100 with a spacing of 8 add
    // up to 324 but need 316, and still fit when exactly 316 is available.
    const bool overflow = row_width - style.ItemSpacing.x > avail;
    const float list_width = ImGui::GetFrameHeight();
    // Room is kept for the list button and the gap before it. The floor of 1 matters in a very
    // narrow window, since ImGui reads a child size of zero or less as measured from the space
    // left.
    const float strip_width = overflow ? std::max(1.0f, avail - list_width - style.ItemSpacing.x) : avail;

    // Derived before the child opens, from the id of the surrounding scope; it names both the
    // child and the remembered StripShows.
    const toolkit::Id strip_id = toolkit::derive_id(toolkit::current_id(), "tab strip");
    {
        toolkit::StyleVars no_padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        const ImGuiWindowFlags flags = overflow ? ImGuiWindowFlags_HorizontalScrollbar |
                                                      ImGuiWindowFlags_AlwaysHorizontalScrollbar
                                                : ImGuiWindowFlags_NoScrollbar;
        // The scrollbar takes its height from inside the child, so that much is added when there
        // is one and the tabs keep their full height.
        toolkit::Child strip(strip_id, ImVec2(strip_width, height + (overflow ? style.ScrollbarSize : 0.0f)),
                             flags);
        if (strip) {
            StripShows& shows = toolkit::memory().get_or_insert(strip_id, StripShows{});
            // True only in the frame where the active index differs from the last one drawn, so
            // the user can scroll away from the active tab afterwards without being pulled back.
            // While the child is not drawn the old index stays, and the scroll happens once it is.
            const bool reveal = shows.active != active;
            shows.active = active;
            for (std::size_t i = 0; i < app.tab_count(); ++i) {
                // Each tab has the same "##tab" label, so its index is what keeps the ids apart.
                toolkit::IdScope id(static_cast<int>(i));
                if (i > 0) ImGui::SameLine();
                // The label is drawn by hand: "##" in a file name is no id marker.
                if (ImGui::Selectable("##tab", i == active, ImGuiSelectableFlags_None, ImVec2(widths[i], height)))
                    clicked = i;
                const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                toolkit::mark("editor.tab", i, rect);
                ImGui::RenderTextClipped(rect.Min, rect.Max, labels[i].c_str(), nullptr, nullptr, ImVec2(0.5f, 0.5f),
                                         &rect);
                if (reveal && i == active)
                    ImGui::ScrollToRect(ImGui::GetCurrentWindow(), rect,
                                        ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_NoScrollParent);
            }
        }
    }
    if (overflow) {
        ImGui::SameLine();
        // The popup is opened and begun in the same id scope, as ImGui needs to match the two by
        // name.
        if (ImGui::ArrowButton("##all tabs", ImGuiDir_Down)) ImGui::OpenPopup("all tabs");
        toolkit::mark("editor.all_tabs");
        toolkit::hover_text("All tabs");
        if (ImGui::BeginPopup("all tabs")) {
            for (std::size_t i = 0; i < app.tab_count(); ++i) {
                toolkit::IdScope id(static_cast<int>(i));
                const float width = ImGui::CalcTextSize(labels[i].c_str()).x;
                if (ImGui::Selectable("##listed", i == active, ImGuiSelectableFlags_None,
                                      ImVec2(width, 0.0f)))
                    clicked = i;
                const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                toolkit::mark("editor.listed_tab", i, rect);
                // With false, "##" and what follows it in a title is drawn too; by default
                // RenderText stops there.
                ImGui::RenderText(rect.Min, labels[i].c_str(), nullptr, false);
            }
            ImGui::EndPopup();
        }
    }
    ImGui::Separator();
    return clicked;
}

} // namespace quillary
