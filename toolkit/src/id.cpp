#include "toolkit/id.hpp"

#include <imgui_internal.h>

namespace toolkit {

Id current_id() {
    ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    return window ? window->IDStack.back() : 0;
}

Id make_id(std::string_view salt) {
    return derive_id(0, salt);
}

Id derive_id(Id parent, std::string_view salt) {
    // ImHashStr treats a size of 0 as "NUL-terminated"; an empty view need not be.
    if (salt.empty()) return ImHashStr("", 0, parent);
    return ImHashStr(salt.data(), salt.size(), parent);
}

Id derive_id(Id parent, std::string_view salt, std::span<const std::size_t> path) {
    Id id = derive_id(parent, salt);
    const std::uint64_t length = path.size();
    id = ImHashData(&length, sizeof length, id);
    for (std::size_t index : path) {
        const std::uint64_t wide = index;
        id = ImHashData(&wide, sizeof wide, id);
    }
    return id;
}

Id derive_id(Id parent, std::uint64_t salt) {
    return ImHashData(&salt, sizeof salt, parent);
}

} // namespace toolkit
