#include "quillary/value.hpp"

#include "quillary/value_text.hpp"

#include "linecomb/white_space.hpp"
#include "tintkit/channel.hpp"
#include "toolkit/item.hpp"
#include "toolkit/pictures.hpp"
#include "toolkit/context.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace quillary {
namespace {

// --- numbers -----------------------------------------------------------------

// Blanks around the number are allowed; anything that does not read is 0.
double read_number_double(std::string_view text) {
    return read_double(linecomb::trim_white_space(text)).value_or(0.0);
}
float read_number_float(std::string_view text) {
    return read_float(linecomb::trim_white_space(text)).value_or(0.0f);
}

// Writes the number the user set; a change that leaves the text as it was
// (a slider held still, a drag that rounds back) is no change.
bool write_number(std::string& value, double number) {
    // Typed input such as 1e999 reads as infinity: no number to write.
    if (!std::isfinite(number)) return false;
    std::string text = format_number(number);
    // A drag down to zero ends a hair below it; "-0" would only puzzle.
    if (text == "-0") text = "0";
    if (text == value) return false;
    value = std::move(text);
    return true;
}

// ImGui shows a number through a printf format; a format without a
// conversion shows itself, so the field shows the number as it would be written.
std::string literal_format(std::string_view text) {
    std::string format;
    format.reserve(text.size());
    for (const char c : text) {
        if (c == '%') format += '%';
        format += c;
    }
    return format;
}

// A number or slider value that is no number is shown as it stands, with a
// mark that says so, and edited as text; it is one again once it reads as a
// number and its field has let go of the keyboard.
constexpr const char* not_a_number_id = "##not a number";

bool single_line(const char* id, const char* hint, std::string& text, float width);

bool edited_as_text(std::string_view value) {
    return !read_double(linecomb::trim_white_space(value)) ||
           toolkit::has_keyboard_focus(ImGui::GetID(not_a_number_id));
}

bool not_a_number_field(std::string& value) {
    const float width = ImGui::CalcTextSize(value.c_str()).x + ImGui::GetStyle().FramePadding.x * 4.0f;
    const bool changed =
        single_line(not_a_number_id, "number", value, std::max(value_layout::number_min_width, width));
    ImGui::SameLine();
    {
        toolkit::StyleColors warning(ImGuiCol_Text, toolkit::style().warning_text);
        ImGui::TextUnformatted("!");
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Not a number: kept as it stands, and edited as text until it reads as one.");
    return changed;
}

// Whole numbers stay whole when dragged.
bool whole_number(std::string_view text) {
    text = linecomb::trim_white_space(text);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A drag moves a number by an amount that suits its size: a five-hundredth
// of it per point, and never less than the least step.
float drag_speed(double number) {
    return static_cast<float>(std::max<double>(value_layout::drag_speed, std::abs(number) / 500.0));
}

// Whether the number dragged is a whole one, as it was when the drag began.
struct WholeDrag {
    ImGuiID id = 0;
    bool whole = false;
};

bool whole_while_dragged(ImGuiID id, std::string_view value) {
    WholeDrag& drag = toolkit::memory().get_or_insert<WholeDrag>(toolkit::make_id("quillary::whole drag"));
    if (ImGui::GetActiveID() == id && drag.id == id) return drag.whole;
    drag = {id, whole_number(value)};
    return drag.whole;
}

bool number_field(std::string& value) {
    if (edited_as_text(value)) return not_a_number_field(value);
    double number = read_number_double(value);
    const std::string shown = format_number(number);
    // A whole number is shown by a format that rounds what a drag adds to
    // whole steps (ImGui keeps the rest for the next step).
    const bool whole = whole_while_dragged(ImGui::GetID("##number"), value);
    const std::string format = whole ? std::string("%.0f") : literal_format(shown);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::CalcTextSize(shown.c_str()).x + style.FramePadding.x * 4.0f;
    ImGui::SetNextItemWidth(std::max(value_layout::number_min_width, width));
    toolkit::SafeLabels safe("##number");
    if (!ImGui::DragScalar("##number", ImGuiDataType_Double, &number, drag_speed(number), nullptr, nullptr,
                           format.c_str()))
        return false;
    return write_number(value, number);
}

bool slider(std::string& value, const ValueType& type) {
    if (edited_as_text(value)) return not_a_number_field(value);
    float number = read_number_float(value);
    // ImGui aborts on float bounds beyond half the float range; a schema file
    // may well ask for them.
    constexpr float limit = FLT_MAX / 2.0f;
    const float min = std::clamp(type.min, -limit, limit);
    const float max = std::clamp(type.max, -limit, limit);
    const std::string format = literal_format(format_number(number));
    ImGui::SetNextItemWidth(value_layout::slider_width);
    toolkit::SafeLabels safe("##slider");
    if (!ImGui::SliderScalar("##slider", ImGuiDataType_Float, &number, &min, &max, format.c_str()))
        return false;
    return write_number(value, static_cast<double>(number));
}

// --- text ----------------------------------------------------------------------

int grow_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// A text field on a std::string, with a hint shown while it is empty (also
// for multi-line fields, which ImGui's public calls offer no hint for).
bool text_field(const char* id, const char* hint, std::string& text, ImVec2 size,
                ImGuiInputTextFlags flags = 0) {
    toolkit::SafeLabels safe(id);
    return ImGui::InputTextEx(id, hint, text.data(), static_cast<int>(text.capacity()) + 1, size,
                              flags | ImGuiInputTextFlags_CallbackResize, grow_string, &text);
}

bool single_line(const char* id, const char* hint, std::string& text, float width) {
    return text_field(id, hint, text, ImVec2(width, 0.0f));
}

// Text fields grow with the window, leaving room for a mark after them.
float text_width() {
    return std::max(value_layout::text_width, ImGui::GetContentRegionAvail().x - value_layout::text_room);
}

bool multi_line(std::string& text) {
    const float height =
        ImGui::GetFontSize() * value_layout::multiline_rows + ImGui::GetStyle().FramePadding.y * 2.0f;
    return text_field("##multiline", "value", text, ImVec2(text_width(), height), ImGuiInputTextFlags_Multiline);
}

// --- colours ---------------------------------------------------------------------

float unit(std::uint8_t component) {
    return static_cast<float>(component) / 255.0f;
}

std::uint8_t component(float unit_value) {
    return tintkit::unit_to_byte(unit_value);
}

// The forms that can write alpha: four or eight hex digits (and the
// four-letter names, which write back as four digits).
bool carries_alpha(const ColorForm& form) {
    return form.kind == ColorForm::Kind::Hex && (form.length == 4 || form.length == 8);
}

bool color_swatch(std::string& value) {
    const auto parsed = parse_color(value);
    if (!parsed) return false;
    const bool alpha = carries_alpha(parsed->form);
    const tintkit::Color old = parsed->color;
    float rgba[4] = {unit(old.r), unit(old.g), unit(old.b), unit(old.a)};
    ImGuiColorEditFlags flags = ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel;
    flags |= alpha ? ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf
                   : ImGuiColorEditFlags_NoAlpha;
    bool picked = false;
    {
        toolkit::SafeLabels safe({{"##swatch"}, {"##swatch", "##ColorButton"}});
        picked = ImGui::ColorEdit4("##swatch", rgba, flags);
    }
    ImGui::SameLine();
    if (!picked) return false;
    const tintkit::Color color{component(rgba[0]), component(rgba[1]), component(rgba[2]),
                               alpha ? component(rgba[3]) : old.a};
    std::string text = format_color(color, parsed->form);
    if (text == value) return false;
    value = std::move(text);
    return true;
}

bool color_editor(std::string& value, bool take_keyboard) {
    const bool picked = color_swatch(value);
    if (take_keyboard) ImGui::SetKeyboardFocusHere();
    const bool typed = single_line("##value", "#rrggbb", value, value_layout::color_text_width);
    return picked || typed;
}

// --- paths -------------------------------------------------------------------------

// The file a path value names, whatever is there.
std::optional<std::filesystem::path> named_file(std::string_view value,
                                                const std::optional<std::filesystem::path>& base_directory) {
    // A NUL would cut the name short when it reaches the system.
    if (!base_directory || value.find('\0') != std::string_view::npos) return std::nullopt;
    return *base_directory / std::filesystem::path(value);
}

bool path_editor(std::string& value, const std::optional<std::filesystem::path>& base_directory) {
    const bool changed = single_line("##value", "path", value, value_layout::path_width);
    // Drawn every frame: the file system is asked through the pictures'
    // cache, not for every row each time.
    if (const auto file = named_file(value, base_directory); file && toolkit::regular_file(*file)) {
        ImGui::SameLine();
        const float room = std::max(ImGui::GetContentRegionAvail().x, value_layout::preview_height);
        toolkit::image(file_address(*file), ImVec2(room, value_layout::preview_height));
    }
    return changed;
}

} // namespace

bool editable_in_field(std::string_view text) {
    return text.find('\0') == std::string_view::npos;
}

void sealed_field(const char* id, std::string_view text, float width) {
    std::string shown;
    shown.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\0')
            shown += "\u2400"; // SYMBOL FOR NULL
        else
            shown += c;
    }
    ImGui::SetNextItemWidth(width);
    {
        toolkit::SafeLabels safe(id);
        ImGui::InputText(id, shown.data(), shown.size() + 1, ImGuiInputTextFlags_ReadOnly);
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("This text holds NUL characters (shown as \u2400), which a field cannot edit.\n"
                          "It is kept as it is and saved whole.");
}

bool value_widget(std::string& value, const ValueType& type,
                  const std::optional<std::filesystem::path>& base_directory, bool take_keyboard) {
    // A colour's swatch comes first; its field is the text after it.
    if (take_keyboard && !(type.kind == ValueType::Kind::Color && editable_in_field(value)))
        ImGui::SetKeyboardFocusHere();
    if (!editable_in_field(value)) {
        sealed_field("##value", value, value_layout::text_width);
        return false;
    }
    switch (type.kind) {
    case ValueType::Kind::Text: return single_line("##value", "value", value, text_width());
    case ValueType::Kind::Multiline: return multi_line(value);
    case ValueType::Kind::Number: return number_field(value);
    case ValueType::Kind::Slider: return slider(value, type);
    case ValueType::Kind::Color: return color_editor(value, take_keyboard);
    case ValueType::Kind::Path: return path_editor(value, base_directory);
    }
    return false;
}

std::optional<std::filesystem::path> path_preview_file(
    std::string_view value, const std::optional<std::filesystem::path>& base_directory) {
    auto file = named_file(value, base_directory);
    std::error_code error;
    if (!file || !std::filesystem::is_regular_file(*file, error)) return std::nullopt;
    return file;
}

std::string file_address(const std::filesystem::path& path) {
    // Relative paths would read as a host name after "file://".
    std::error_code error;
    std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, error);
    if (error) absolute = path;
    std::string address = "file://";
    // "file:///C:/a/b" on Windows: the drive after a slash, slashes between names.
    if (absolute.has_root_name()) address += '/';
    for (const char8_t c : absolute.generic_u8string()) {
        if (c == '%')
            address += "%25";
        else
            address += static_cast<char>(c);
    }
    return address;
}

} // namespace quillary
