#pragma once
// The program's colours (tintkit) as ImGui takes them: unit components with
// straight alpha, or packed bytes. Components become bytes by
// tintkit::unit_to_byte.

#include "tintkit/color.hpp"
#include "tintkit/premultiplied.hpp"

#include <imgui.h>

namespace toolkit {

tintkit::Color from_imgui(const ImVec4& color);
tintkit::PremultipliedColor premultiplied_from_imgui(const ImVec4& color);

ImVec4 to_vec4(tintkit::Color color);
ImU32 to_imgui(tintkit::Color color);
ImU32 to_imgui(tintkit::PremultipliedColor color);

} // namespace toolkit
