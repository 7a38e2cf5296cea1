#include "framewick/tabs.hpp"

#include "toolkit/scopes.hpp"

#include <toolkit/context.hpp>
#include <toolkit/fonts.hpp>
#include <toolkit/id.hpp>
#include <toolkit/mark.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <vector>

namespace framewick::tabs {
namespace {

constexpr const char* ellipsis = "\xE2\x80\xA6";       // …
constexpr const char* modified_mark = " \xE2\x80\xA2"; // " •"
constexpr const char* close_label = "\xC3\x97";        // ×
constexpr float min_tab_width = 120.0f;

bool continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Byte offsets at which each character of `text` starts, plus the end.
std::vector<std::size_t> char_starts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!continuation(text[i])) starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

std::string label_with(const std::string& title, const std::vector<std::size_t>& starts,
                       std::size_t chars, bool modified) {
    const std::size_t total = starts.size() - 1;
    std::string label = title.substr(0, starts[std::min(chars, total)]);
    if (chars < total) label += ellipsis;
    if (modified) label += modified_mark;
    return label;
}

struct Metrics {
    float row_height;
    float spacing;
    float close_width;
    float close_height;
    float new_width;

    // A tab's whole slot: the tab, its close button and the divider.
    float slot(float tab_width) const { return tab_width + spacing + close_width + spacing + 1.0f + spacing; }
};

Metrics measure() {
    const ImGuiStyle& style = ImGui::GetStyle();
    return {
        ImGui::GetFrameHeight(),
        style.ItemSpacing.x,
        ImGui::CalcTextSize(close_label).x + 2.0f * style.FramePadding.x,
        ImGui::GetFontSize(),
        ImGui::CalcTextSize("+").x + 2.0f * style.FramePadding.x,
    };
}

// Which tab was active last frame, to bring a newly active tab into view.
struct ShownActive {
    std::size_t index = 0;
};

// The tabs inside the scrolling strip.
std::optional<TabAction> strip_ui(std::span<const FileTab> tabs, const std::vector<std::string>& labels,
                                  const std::vector<float>& widths, std::size_t active, toolkit::Id strip_id,
                                  const Metrics& m) {
    std::optional<TabAction> result;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* draw = window->DrawList;

    ShownActive& shown = toolkit::memory().get_or_insert(strip_id, ShownActive{tabs.size()});
    const bool bring_active_into_view = active < tabs.size() && shown.index != active;
    shown.index = active;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float x = origin.x;
    const float y = origin.y;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const FileTab& tab = tabs[i];
        const toolkit::IdScope id(static_cast<int>(i));

        // The tab: a selectable with its label drawn by hand, so a title is
        // shown as it stands ("##" in a file name is no ImGui id marker).
        const ImRect tab_rect(x, y, x + widths[i], y + m.row_height);
        ImGui::SetCursorScreenPos(tab_rect.Min);
        if (ImGui::Selectable("##tab", i == active, ImGuiSelectableFlags_None, tab_rect.GetSize()))
            result = TabAction::select(i);
        toolkit::mark("file_tabs.tab", i, tab_rect);
        toolkit::hover_text(tab.title);
        {
            const toolkit::FontScope italic(tab.muted ? toolkit::oblique_font() : nullptr);
            const toolkit::StyleColors dim(
                ImGuiCol_Text, ImGui::GetStyleColorVec4(tab.muted ? ImGuiCol_TextDisabled : ImGuiCol_Text));
            const ImVec2 text_min(tab_rect.Min.x + style.FramePadding.x, tab_rect.Min.y);
            const ImVec2 text_max(tab_rect.Max.x - style.FramePadding.x, tab_rect.Max.y);
            ImGui::RenderTextClipped(text_min, text_max, labels[i].c_str(), nullptr, nullptr, ImVec2(0.0f, 0.5f),
                                     &tab_rect);
        }
        if (bring_active_into_view && i == active) {
            const ImRect whole(tab_rect.Min, ImVec2(tab_rect.Max.x + m.spacing + m.close_width, tab_rect.Max.y));
            ImGui::ScrollToRect(window, whole,
                                ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY |
                                    ImGuiScrollFlags_NoScrollParent);
        }
        x = tab_rect.Max.x + m.spacing;

        ImGui::SetCursorScreenPos(ImVec2(x, y + std::floor((m.row_height - m.close_height) / 2)));
        if (ImGui::SmallButton(close_label)) result = TabAction::close(i);
        toolkit::mark("file_tabs.close", i, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
        toolkit::hover_text("Close");
        x += m.close_width + m.spacing;

        draw->AddLine(ImVec2(x + 0.5f, y + 2.0f), ImVec2(x + 0.5f, y + m.row_height - 2.0f),
                      ImGui::GetColorU32(ImGuiCol_Separator));
        x += 1.0f + m.spacing;
    }
    return result;
}

} // namespace

std::string tab_label(const FileTab& tab) {
    return label_with(tab.title, char_starts(tab.title), tab.modified ? 15 : 17, tab.modified);
}

std::optional<TabAction> file_tabs(std::span<const FileTab> tabs, std::size_t active) {
    std::optional<TabAction> result;
    if (ImGui::GetCurrentWindow()->SkipItems) return result;
    const ImGuiStyle& style = ImGui::GetStyle();
    const Metrics m = measure();

    // A tab is as wide as its label (at least a minimum), so the label is
    // never cut further than the character rule cuts it. The widths are
    // known before drawing: the scroll bar shows exactly when it is needed
    // and the strip is exactly as high as the row plus that bar.
    std::vector<std::string> labels;
    std::vector<float> widths;
    labels.reserve(tabs.size());
    widths.reserve(tabs.size());
    float row_width = 0.0f;
    for (const FileTab& tab : tabs) {
        const toolkit::FontScope italic(tab.muted ? toolkit::oblique_font() : nullptr);
        labels.push_back(tab_label(tab));
        widths.push_back(std::ceil(std::max(
            min_tab_width, ImGui::CalcTextSize(labels.back().c_str()).x + 2.0f * style.FramePadding.x)));
        row_width += m.slot(widths.back());
    }
    // "+" stays put beside the strip: were it to scroll with the tabs, the
    // new tab brought into view would put its close button under the
    // pointer, and a second click on "+" would close what the first made.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float strip_width = std::max(1.0f, ImGui::GetContentRegionAvail().x - m.new_width);
    const bool scrolls = row_width > strip_width;
    const float height = m.row_height + (scrolls ? style.ScrollbarSize : 0.0f);
    const ImGuiWindowFlags flags =
        scrolls ? ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_AlwaysHorizontalScrollbar
                : ImGuiWindowFlags_NoScrollbar;

    const toolkit::Id strip_id = toolkit::derive_id(toolkit::current_id(), "framewick::file_tabs");
    if (!tabs.empty()) {
        const toolkit::StyleVars no_padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        const toolkit::Child strip(strip_id, ImVec2(scrolls ? strip_width : row_width, height), flags);
        if (strip) {
            if (auto action = strip_ui(tabs, labels, widths, active, strip_id, m)) result = action;
        }
    }

    ImGui::SetCursorScreenPos(ImVec2(origin.x + (scrolls ? strip_width : row_width), origin.y));
    if (ImGui::Button("+", ImVec2(m.new_width, m.row_height))) result = TabAction::create();
    toolkit::mark("file_tabs.new");
    toolkit::hover_text("New");
    return result;
}

} // namespace framewick::tabs
