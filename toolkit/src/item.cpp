#include "toolkit/item.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace toolkit {

Id item_id(Id id) {
    const ImGuiWindow* window = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindowRead() : nullptr;
    const Id window_id = window ? window->ID : 0;
    std::uint64_t attempt = 0;
    while (id == 0 || id == window_id) id = derive_id(id, ++attempt);
    return id;
}

Id add_item(const Rect& bb, Id id) {
    id = item_id(id);
    ImGui::KeepAliveID(id);
    return ImGui::ItemAdd(ImRect(bb.min, bb.max), id) ? id : 0;
}

namespace {

bool lands_safely(Id seed, std::initializer_list<SafeLabels::Path> labels, Id window_id) {
    for (const SafeLabels::Path& path : labels) {
        Id id = seed;
        for (const char* part : path) id = ImHashStr(part, 0, id);
        if (id == 0 || id == window_id) return false;
    }
    return true;
}

} // namespace

SafeLabels::SafeLabels(std::initializer_list<Path> labels) {
    const ImGuiWindow* window = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindowRead() : nullptr;
    const Id window_id = window ? window->ID : 0;
    const Id seed = current_id();
    if (lands_safely(seed, labels, window_id)) return;
    // Each label lands on a given id from exactly one seed, so one of the
    // first few derived seeds always does.
    Id other = seed;
    for (std::uint64_t attempt = 1; !lands_safely(other = derive_id(seed, attempt), labels, window_id); ++attempt) {
    }
    ImGui::PushOverrideID(other);
    pushed_ = true;
}

SafeLabels::~SafeLabels() {
    if (pushed_) ImGui::PopID();
}

} // namespace toolkit
