#include "framewick/save.hpp"

#include "scopes.hpp"

#include <imgui.h>

namespace framewick::save {

std::optional<SaveRequest> save_indicator(bool modified) {
    std::optional<SaveRequest> request;
    const detail::IdScope scope("framewick::save_indicator");
    // The id stays the same when the label changes, so a press survives the
    // document becoming modified under the pointer.
    if (ImGui::Button(modified ? "Save \xE2\x80\xA2###save" : "Save###save")) request = SaveRequest::Save;
    detail::hover_text(modified ? "Unsaved changes\nSave (Ctrl+S)" : "No unsaved changes\nSave (Ctrl+S)");
    ImGui::SameLine();
    if (ImGui::SmallButton("\xE2\x80\xA6###save-as")) request = SaveRequest::SaveAs;
    detail::hover_text("Save As (Ctrl+Shift+S)");
    return request;
}

} // namespace framewick::save
