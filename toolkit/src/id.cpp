#include "toolkit/id.hpp"

#include <imgui_internal.h>

namespace toolkit {
namespace {

// ImGui's hash is a CRC, so ids chained over indices are affine in the
// indices: a document's shape could steer one onto a chosen value (its
// window's id, say). A multiplicative finaliser breaks that; it is a
// bijection, so distinct inputs stay distinct.
Id mix(Id h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

} // namespace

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
    return mix(id);
}

Id derive_id(Id parent, std::uint64_t salt) {
    return mix(ImHashData(&salt, sizeof salt, parent));
}

} // namespace toolkit
