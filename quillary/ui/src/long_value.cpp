#include "long_value.hpp"

#include "quillary/read_back.hpp"
#include "quillary/render.hpp"
#include "quillary/value.hpp"

#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/item.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace quillary {
namespace {

// The start shown in the row: more than the widest window shows.
constexpr std::size_t preview_bytes = 512;
constexpr int part_rows = 8;

// What an open long value keeps between frames. The value itself stays in
// the document: the parts not changed are read from it, so the value shown
// must still be the one opened; where it lies and a digest of it tell.
struct OpenValue {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t digest = 0;
    std::size_t part = 0;
    std::map<std::size_t, std::string> edits; // by part, as typed
    float left = 0.0f;                        // where the parts are drawn
    toolkit::Id field = 0;                    // the field of the part shown
    bool focus_part = false;
};

// The note of an entry with a long value, and the value it was for.
struct NoteOf {
    std::string key;
    const char* data = nullptr;
    std::size_t size = 0;
    std::optional<std::string> note;
};

std::size_t digest(std::string_view value) {
    return std::hash<std::string_view>{}(value);
}

// The start of a part: a multiple of the part size, moved on past the rest
// of a character that begins before it.
std::size_t part_count(std::string_view value) {
    return (value.size() + long_value_part_bytes - 1) / long_value_part_bytes;
}

std::size_t part_start(std::string_view value, std::size_t part) {
    if (part >= part_count(value)) return value.size();
    std::size_t at = part * long_value_part_bytes;
    while (at < value.size() && (static_cast<unsigned char>(value[at]) & 0xC0) == 0x80) ++at;
    return at;
}

std::string_view part_of(std::string_view value, std::size_t part) {
    const std::size_t start = part_start(value, part);
    return value.substr(start, part_start(value, part + 1) - start);
}

// 104857600 as "104,857,600".
std::string grouped(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool continues_character(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The start of the value as one line `width` wide: whole characters, each NUL
// as a visible mark, and "…" where it goes on.
std::string preview_of(std::string_view value, float width) {
    std::size_t end = std::min(value.size(), preview_bytes);
    while (end > 0 && continues_character(value, end)) --end;
    std::string shown;
    shown.reserve(end + 8);
    for (const char c : value.substr(0, end)) {
        if (c == '\0')
            shown += "\u2400"; // SYMBOL FOR NULL
        else
            shown += c;
    }
    const auto text_width = [&](std::size_t bytes) { return ImGui::CalcTextSize(shown.data(), shown.data() + bytes).x; };
    if (end == value.size() && text_width(shown.size()) <= width) return shown;
    // The longest start that leaves room for the "…".
    const float room = width - ImGui::CalcTextSize("\u2026").x;
    std::size_t fits = 0;
    std::size_t over = shown.size() + 1;
    while (over - fits > 1) {
        std::size_t cut = fits + (over - fits) / 2;
        while (cut > fits && continues_character(shown, cut)) --cut;
        if (cut == fits) {
            over = fits + (over - fits) / 2;
        } else if (text_width(cut) <= room) {
            fits = cut;
        } else {
            over = cut;
        }
    }
    shown.resize(fits);
    return shown + "\u2026";
}

// The whole value with the parts as typed.
std::string with_edits(std::string_view value, const std::map<std::size_t, std::string>& edits) {
    std::size_t size = value.size();
    for (const auto& [part, text] : edits) size = size - part_of(value, part).size() + text.size();
    std::string whole;
    whole.reserve(size);
    std::size_t from = 0;
    for (const auto& [part, text] : edits) {
        const std::size_t start = part_start(value, part);
        whole.append(value.substr(from, start - from));
        whole += text;
        from = part_start(value, part + 1);
    }
    whole.append(value.substr(from));
    return whole;
}

bool changed(std::string_view value, const std::map<std::size_t, std::string>& edits) {
    return std::any_of(edits.begin(), edits.end(),
                       [&](const auto& edit) { return edit.second != part_of(value, edit.first); });
}

toolkit::Id open_key() {
    return toolkit::derive_id(toolkit::current_id(), "quillary::long value");
}

void mark_part(std::string_view part, const arbolet::NodePath& path, std::size_t entry) {
    if (toolkit::marking()) toolkit::mark(entry_mark(part, path, entry));
}

// Keeps the parts drawn at one left edge, line after line.
class Group {
public:
    Group() { ImGui::BeginGroup(); }
    ~Group() { ImGui::EndGroup(); }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
};

// The open value's parts: where one is, a way to the others, its field, and
// Done and Cancel. Returns whether the user is done, and with what.
enum class Close { No, Done, Cancel };

Close parts_ui(std::string_view value, OpenValue& open, const arbolet::NodePath& path, std::size_t entry) {
    const std::size_t parts = part_count(value);
    open.part = std::min(open.part, parts - 1);
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetCursorScreenPos(ImVec2(open.left, ImGui::GetCursorScreenPos().y));
    const Group group;

    const std::size_t start = part_start(value, open.part);
    const std::size_t end = part_start(value, open.part + 1);
    {
        const toolkit::StyleColors dim(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
        const std::string where = "Part " + grouped(open.part + 1) + " of " + grouped(parts) + ": bytes " +
                                  grouped(start + 1) + "\u2013" + grouped(end) + " of " + grouped(value.size()) +
                                  ". Changes reach the value with Done.";
        ImGui::TextUnformatted(where.c_str());
    }
    if (parts > 1) {
        {
            const toolkit::SafeLabels safe("\u25c0 Earlier");
            if (ImGui::Button("\u25c0 Earlier") && open.part > 0) {
                --open.part;
                open.focus_part = true;
            }
        }
        toolkit::hover_text("The part before (Ctrl+Page Up)");
        mark_part("document.long.earlier", path, entry);
        ImGui::SameLine();
        int shown = static_cast<int>(open.part) + 1;
        const int last = static_cast<int>(std::min<std::size_t>(parts, INT_MAX));
        ImGui::SetNextItemWidth(std::max(120.0f, ImGui::GetContentRegionAvail().x * 0.4f));
        {
            const toolkit::SafeLabels safe("##part");
            if (ImGui::SliderInt("##part", &shown, 1, last, "part %d", ImGuiSliderFlags_AlwaysClamp))
                open.part = static_cast<std::size_t>(std::clamp(shown, 1, last) - 1);
        }
        ImGui::SameLine();
        {
            const toolkit::SafeLabels safe("Later \u25b6");
            if (ImGui::Button("Later \u25b6") && open.part + 1 < parts) {
                ++open.part;
                open.focus_part = true;
            }
        }
        toolkit::hover_text("The part after (Ctrl+Page Down)");
        mark_part("document.long.later", path, entry);
    }

    // The part shown may have changed above.
    const std::string_view original = part_of(value, open.part);
    const auto edited = open.edits.find(open.part);
    std::string text = edited != open.edits.end() ? edited->second : std::string(original);
    const ImVec2 size(std::max(value_layout::text_width, ImGui::GetContentRegionAvail().x - value_layout::text_room),
                      ImGui::GetTextLineHeight() * part_rows + style.FramePadding.y * 2.0f);
    {
        // Each part a field of its own, whose cursor starts at its start.
        const toolkit::IdScope scope(static_cast<int>(open.part % INT_MAX));
        if (!editable_in_field(text)) {
            sealed_field("##part text", text, size.x);
        } else {
            if (std::exchange(open.focus_part, false)) ImGui::SetKeyboardFocusHere();
            const toolkit::SafeLabels safe("##part text");
            if (ImGui::InputTextMultiline("##part text", &text, size)) open.edits[open.part] = std::move(text);
        }
        open.field = ImGui::GetItemID();
    }
    mark_part("document.long.part", path, entry);

    Close close = Close::No;
    {
        const toolkit::SafeLabels safe("Done (Ctrl+Return)");
        if (ImGui::Button("Done (Ctrl+Return)")) close = Close::Done;
    }
    mark_part("document.long.done", path, entry);
    ImGui::SameLine();
    {
        const toolkit::SafeLabels safe("Cancel (Esc)");
        if (ImGui::Button("Cancel (Esc)")) close = Close::Cancel;
    }
    mark_part("document.long.cancel", path, entry);
    return close;
}

} // namespace

std::string byte_size(std::size_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    double size = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (size >= 1024.0 && unit + 1 < std::size(units)) {
        size /= 1024.0;
        ++unit;
    }
    // One decimal below ten, where it tells something; none above.
    char text[32];
    const double tenths = std::round(size * 10.0) / 10.0;
    if (tenths < 10.0 && tenths != std::floor(tenths))
        std::snprintf(text, sizeof text, "%.1f %s", tenths, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.0f %s", std::round(size), units[unit]);
    return text;
}

void long_value_row(std::string_view value, const arbolet::NodePath& path, std::size_t entry, bool take_keyboard) {
    toolkit::Memory& memory = toolkit::memory();
    const toolkit::Id key = open_key();
    OpenValue* open = memory.get<OpenValue>(key);
    // A value replaced underneath (undo, a reload, another tab's edit) is no
    // longer the one whose parts were being changed: they are dropped.
    if (open && (open->data != value.data() || open->size != value.size())) {
        if (open->size == value.size() && open->digest == digest(value)) {
            open->data = value.data();
        } else {
            memory.remove<OpenValue>(key);
            open = nullptr;
        }
    }

    const std::string size_text = byte_size(value.size());
    const ImGuiStyle& style = ImGui::GetStyle();
    const float after = ImGui::CalcTextSize(size_text.c_str()).x + ImGui::CalcTextSize("Edit\u2026").x +
                        style.FramePadding.x * 2.0f + style.ItemSpacing.x * 2.0f;
    const float width = std::max(160.0f, ImGui::GetContentRegionAvail().x - after - value_layout::text_room);
    std::string preview = preview_of(value, width - style.FramePadding.x * 2.0f);
    if (take_keyboard) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    bool open_now = false;
    {
        const toolkit::SafeLabels safe("##value");
        open_now = ImGui::InputText("##value", preview.data(), preview.size() + 1,
                                    ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_EnterReturnsTrue);
    }
    const float left = ImGui::GetItemRectMin().x;
    mark_part("document.value", path, entry);
    const std::string about = grouped(value.size()) +
                              " bytes: too long to edit in the row. Edit (or Return here) opens it in parts.";
    toolkit::hover_text(about);
    ImGui::SameLine();
    {
        const toolkit::StyleColors dim(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
        ImGui::TextUnformatted(size_text.c_str());
    }
    toolkit::hover_text(about);
    if (!open) {
        ImGui::SameLine();
        {
            const toolkit::SafeLabels safe("Edit\u2026");
            open_now = ImGui::Button("Edit\u2026") || open_now;
        }
        mark_part("document.edit", path, entry);
        if (open_now) {
            OpenValue opened;
            opened.data = value.data();
            opened.size = value.size();
            opened.digest = digest(value);
            opened.focus_part = true;
            open = &memory.insert(key, std::move(opened));
        }
    }
    if (open) open->left = left;
}

std::optional<std::string> long_value_parts(std::string_view value, const arbolet::NodePath& path,
                                            std::size_t entry) {
    toolkit::Memory& memory = toolkit::memory();
    const toolkit::Id key = open_key();
    OpenValue* open = memory.get<OpenValue>(key);
    if (!open) return std::nullopt;
    // From a part's field: Escape closes the parts unchanged, Ctrl+Return
    // is Done, Ctrl+Page Down and Ctrl+Page Up go to the next or previous part.
    const toolkit::Id part_field = open->field;
    const bool keys = part_field && toolkit::has_keyboard_focus(part_field);
    toolkit::FrameInput& input = toolkit::input();
    Close close = Close::No;
    if (keys && input.key_pressed(toolkit::Key::Escape)) {
        close = Close::Cancel;
    } else {
        const toolkit::Modifiers command = toolkit::Modifiers::Command();
        const bool done = keys && (input.consume_key(command, toolkit::Key::Enter) ||
                                   input.consume_key(command, toolkit::Key::KeypadEnter));
        const bool later = keys && input.consume_key(command, toolkit::Key::PageDown);
        const bool earlier = keys && input.consume_key(command, toolkit::Key::PageUp);
        if (later && open->part + 1 < part_count(value)) {
            ++open->part;
            open->focus_part = true;
        }
        if (earlier && open->part > 0) {
            --open->part;
            open->focus_part = true;
        }
        close = parts_ui(value, *open, path, entry);
        if (done) close = Close::Done;
    }
    if (close == Close::No) return std::nullopt;
    std::optional<OpenValue> done = memory.remove<OpenValue>(key);
    toolkit::end_text_edit(part_field);
    if (close == Close::Cancel || !changed(value, done->edits)) return std::nullopt;
    return with_edits(value, done->edits);
}

const std::optional<std::string>& long_entry_reads_back_as(const Entry& entry) {
    NoteOf& note = toolkit::memory().get_or_insert<NoteOf>(toolkit::derive_id(toolkit::current_id(), "quillary::note"));
    const auto [key, value] = entry.parts();
    if (note.key != key || note.data != value.data() || note.size != value.size())
        note = NoteOf{std::string(key), value.data(), value.size(), entry_reads_back_as(entry)};
    return note.note;
}

} // namespace quillary
