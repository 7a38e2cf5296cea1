/*
 * Draws one frame of an App inside a single undecorated root window that fills the main viewport's
 * work area.
 */
#include "toolkit/app.hpp"

#include "toolkit/scopes.hpp"

#include <optional>

namespace toolkit {

ImVec4 root_clear_color() {
    return ImVec4(12 / 255.f, 12 / 255.f, 12 / 255.f, 180 / 255.f);
}

void run_app_frame(App& app, Context& context) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus |
                                       ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoScrollbar;
    // Square and borderless, without passing that on to the windows inside.
    std::optional<Window> root;
    {
        StyleVars flat(ImGuiStyleVar_WindowRounding, 0.0f);
        flat.push(ImGuiStyleVar_WindowBorderSize, 0.0f);
        // Begin() picks up rounding and border size as it runs, so both are pushed before it. The
        // optional lets the window outlive the block whose end pops them.
        root.emplace("##toolkit-root", flags);
    }
    // Frame ends before root, whose destructor calls End() even when the app is skipped.
    if (*root) {
        Frame frame(context);
        app.ui(frame);
    }
}

} // namespace toolkit
