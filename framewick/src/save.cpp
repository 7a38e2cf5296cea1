#include "framewick/save.hpp"

#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"

#include <imgui.h>

#include <string>

namespace framewick::save {

const char* indicator_label(bool modified) { return modified ? "Save \xE2\x80\xA2" : "Save"; }

const char* indicator_hover(bool modified) {
    return modified ? "Unsaved changes\nSave (Ctrl+S)" : "No unsaved changes\nSave (Ctrl+S)";
}

std::optional<SaveRequest> save_indicator(bool modified) {
    std::optional<SaveRequest> request;
    const toolkit::IdScope scope("framewick::save_indicator");
    // The id stays the same when the label changes, so a press survives the
    // document becoming modified under the pointer.
    const std::string label = std::string(indicator_label(modified)) + "###save";
    if (ImGui::Button(label.c_str())) request = SaveRequest::Save;
    toolkit::mark("save_indicator.save");
    toolkit::hover_text(indicator_hover(modified));
    ImGui::SameLine();
    if (ImGui::SmallButton("\xE2\x80\xA6###save-as")) request = SaveRequest::SaveAs;
    toolkit::mark("save_indicator.save_as");
    toolkit::hover_text("Save As (Ctrl+Shift+S)");
    return request;
}

} // namespace framewick::save
