#include "toolkit/app.hpp"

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
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const bool open = ImGui::Begin("##toolkit-root", nullptr, flags);
    ImGui::PopStyleVar(2);
    if (open) {
        Frame frame(context);
        app.ui(frame);
    }
    ImGui::End();
}

} // namespace toolkit
