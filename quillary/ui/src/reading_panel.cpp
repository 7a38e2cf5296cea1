/*
 * Draws a title line, a progress bar and a Cancel button as one centred column, at most 420 wide.
 * The tab is only read here; a click is handed back to the caller, which has to stop the reading.
 */
#include "reading_panel.hpp"

#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace quillary {

bool reading_panel(const Tab& tab) {
    const toolkit::IdScope id("quillary::reading");
    const float width = std::min(ImGui::GetContentRegionAvail().x, 420.0f);
    // Half the spare width goes on each side: with 1000 available the column starts 290 in. ImGui
    // returns to the line start after each item, so `left` is set again before each one.
    const float left = ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - width) * 0.5f;

    // A third of the way down: where the document will be, not at its edge.
    ImGui::Dummy(ImVec2(0.0f, ImGui::GetContentRegionAvail().y * 0.3f));
    const std::string what = (tab.is_reading_again() ? "Reading " + tab.title() + " again" : "Reading " + tab.title()) +
                             "\xE2\x80\xA6";
    ImGui::SetCursorPosX(left);
    ImGui::TextUnformatted(what.c_str());

    const float fraction = tab.reading_progress();
    // Rounded down, so a fraction of 0.999 shows 99 %, not 100 %.
    const std::string percent = std::to_string(static_cast<int>(std::floor(fraction * 100.0f))) + " %";
    ImGui::SetCursorPosX(left);
    ImGui::ProgressBar(fraction, ImVec2(width, 0.0f), percent.c_str());

    ImGui::SetCursorPosX(left);
    const bool cancel = ImGui::Button("Cancel");
    if (toolkit::marking()) toolkit::mark("reading.Cancel");
    toolkit::hover_text(tab.is_reading_again() ? "Stop reading: the tab keeps what it showed"
                                               : "Stop reading and close the tab");
    return cancel;
}

} // namespace quillary
