/*
 * Converts colours between ImGui's unit floats or packed 32-bit values and tintkit's types.
 */
#include "toolkit/color.hpp"

#include "tintkit/channel.hpp"

namespace toolkit {

tintkit::Color from_imgui(const ImVec4& color) {
    using tintkit::unit_to_byte;
    return {unit_to_byte(color.x), unit_to_byte(color.y), unit_to_byte(color.z), unit_to_byte(color.w)};
}

tintkit::PremultipliedColor premultiplied_from_imgui(const ImVec4& color) {
    return tintkit::PremultipliedColor::from_unit(color.x, color.y, color.z, color.w);
}

ImVec4 to_vec4(tintkit::Color color) {
    // Bytes map onto 0 to 1: 255 gives 1.0 and 51 gives 0.2.
    return {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
}

ImU32 to_imgui(tintkit::Color color) {
    return IM_COL32(color.r, color.g, color.b, color.a);
}

ImU32 to_imgui(tintkit::PremultipliedColor color) {
    // ImGui's packed colours carry straight alpha, so the premultiplication is undone first.
    return to_imgui(tintkit::unpremultiply(color));
}

} // namespace toolkit
