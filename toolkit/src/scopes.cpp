#include "toolkit/scopes.hpp"

#include <imgui_internal.h>

#include <cstdint>

namespace toolkit {

IdScope::IdScope(int id) {
    ImGui::PushOverrideID(derive_id(current_id(), static_cast<std::uint64_t>(id)));
}

OverrideIdScope::OverrideIdScope(Id id) {
    ImGui::PushOverrideID(id);
}

} // namespace toolkit
