#include "toolkit/item.hpp"

namespace toolkit {

Id item_id(Id id) {
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    const Id window_id = window ? window->ID : 0;
    std::uint64_t attempt = 0;
    while (id == 0 || id == window_id) id = derive_id(id, ++attempt);
    return id;
}

Id add_item(const ImRect& bb, Id id) {
    id = item_id(id);
    ImGui::KeepAliveID(id);
    return ImGui::ItemAdd(bb, id) ? id : 0;
}

} // namespace toolkit
