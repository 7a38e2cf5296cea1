#include "quillary/render.hpp"

#include "long_value.hpp"

#include "quillary/read_back.hpp"
#include "quillary/value.hpp"

#include "arbolet/hierarchy.hpp"
#include "toolkit/context.hpp"
#include "toolkit/id.hpp"
#include "toolkit/item.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/row_skipping.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace quillary {

namespace {

constexpr float key_width = 140.0f;

// Depth colours of the section rows, in turn by depth.
const std::vector<tintkit::Color>& depth_colors() {
    static const std::vector<tintkit::Color> colors = {
        {108, 182, 255}, {141, 219, 140}, {240, 183, 47}, {210, 168, 255}, {118, 227, 234},
    };
    return colors;
}

// A mark beside something that will not read back as it stands, with what
// the file will hold instead under the pointer.
void read_back_mark(const std::string& reads_back_as) {
    {
        toolkit::StyleColors warning(ImGuiCol_Text, toolkit::style().warning_text);
        ImGui::TextUnformatted("!");
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The text format has no escapes: saved and opened again, this reads back as\n%s",
                          reads_back_as.c_str());
}

} // namespace

bool small_action_button(const char* label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    toolkit::StyleColors colors(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
    // No frame at rest; the hovered and pressed colours still show one.
    colors.push(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    colors.push(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    toolkit::SafeLabels safe(label);
    return ImGui::SmallButton(label);
}

std::string entry_mark(std::string_view part, const arbolet::NodePath& path, std::size_t entry) {
    std::string name(part);
    for (const std::size_t i : path) name += "/" + std::to_string(i);
    name += "#" + std::to_string(entry);
    return name;
}

namespace {

void mark_entry_part(std::string_view part, const arbolet::NodePath& path, std::size_t entry) {
    if (toolkit::marking()) toolkit::mark(entry_mark(part, path, entry));
}

// Hits sort as the rows they are in: by section, then name before entries.
bool hit_before(const FindHit& hit, const arbolet::NodePath& path, std::size_t entry) {
    if (hit.section != path) return hit.section < path;
    return hit.part == FindHit::Part::Name || hit.entry < entry;
}

// Tints the row about to be drawn when a match is in it; returns whether the
// current match is.
bool find_row_tint(const FindView* find, const arbolet::NodePath& path, std::size_t entry) {
    if (find == nullptr || find->hits == nullptr) return false;
    const bool current = find->current && find->current->part != FindHit::Part::Name &&
                         find->current->section == path && find->current->entry == entry;
    const auto& hits = *find->hits;
    const auto at = std::partition_point(hits.begin(), hits.end(),
                                         [&](const FindHit& hit) { return hit_before(hit, path, entry); });
    const bool any = at != hits.end() && at->section == path && at->part != FindHit::Part::Name && at->entry == entry;
    if (!any && !current) return false;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + ImGui::GetContentRegionAvail().x, min.y + ImGui::GetFrameHeight());
    // A faint fill for every match, and for the current one a bar in the
    // notices' colour down its left edge as well.
    const ImVec4 warning = toolkit::style().warning_text;
    ImVec4 tint = warning;
    tint.w = current ? 0.22f : 0.10f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, ImGui::ColorConvertFloat4ToU32(tint), 3.0f);
    if (current) draw->AddRectFilled(min, ImVec2(min.x + 3.0f, max.y), ImGui::ColorConvertFloat4ToU32(warning));
    return current;
}

} // namespace

namespace {

// What one entry list remembers between frames: its rows' heights as last
// drawn, so rows out of view can be stepped over at their true extent, and
// the row holding a widget in use, which must be drawn wherever it lies or
// ImGui would drop the edit.
struct EntryRows {
    toolkit::RowHeights heights;
    toolkit::HeldRow<std::size_t> held;
};

void entry_row_ui(const Entry& entry, const arbolet::NodePath& path, std::size_t i, const ViewContext& context,
                  std::vector<Command>& commands) {
    // A row's widgets belong to its position in the list.
    toolkit::IdScope row(static_cast<int>(i));
    const bool current_match = find_row_tint(context.find, path, i);

    if (small_action_button("\u00d7")) commands.push_back(command::RemoveEntry{path, i});
    mark_entry_part("document.remove", path, i);

    ImGui::SameLine();
    FieldFocus* fields = context.fields;
    const Entry::Parts stored = entry.parts();
    const FieldSpot key_spot{path, i, false};
    if (fields && fields->take(key_spot)) ImGui::SetKeyboardFocusHere();
    // Stored text in the normal colour; only the hint is dim.
    if (!editable_in_field(stored.key)) {
        sealed_field("##key", stored.key, key_width);
    } else {
        std::string key(stored.key);
        ImGui::SetNextItemWidth(key_width);
        toolkit::SafeLabels safe("##key");
        if (ImGui::InputTextWithHint("##key", "key", &key))
            commands.push_back(command::SetKey{path, i, std::move(key)});
    }
    if (fields && ImGui::IsItemActive() && toolkit::keyboard_focus())
        fields->held(key_spot, *toolkit::keyboard_focus());
    mark_entry_part("document.key", path, i);

    ImGui::SameLine();
    const FieldSpot value_spot{path, i, true};
    const bool take_keyboard = fields && fields->take(value_spot);
    const toolkit::RowWatch value_watch;
    if (is_long_value(stored.value)) {
        // Neither copied nor read whole in a frame that does not change it.
        long_value_row(stored.value, path, i, take_keyboard);
        if (current_match && context.find->scroll_to_current) ImGui::SetScrollHereY(0.4f);
        if (const auto& note = long_entry_reads_back_as(entry)) {
            ImGui::SameLine();
            read_back_mark(*note);
        }
        if (auto value = long_value_parts(stored.value, path, i))
            commands.push_back(command::SetValue{path, i, std::move(*value)});
    } else {
        // The type follows the key as stored, not as typed in this frame.
        std::string value(stored.value);
        if (value_widget(value, context.schema.value_type(stored.key), context.base_directory, take_keyboard))
            commands.push_back(command::SetValue{path, i, std::move(value)});
        mark_entry_part("document.value", path, i);
        if (current_match && context.find->scroll_to_current) ImGui::SetScrollHereY(0.4f);
        if (const auto note = entry_reads_back_as(entry)) {
            ImGui::SameLine();
            read_back_mark(*note);
        }
    }
    if (fields && value_watch.took_widget() && toolkit::keyboard_focus())
        fields->held(value_spot, *toolkit::keyboard_focus());
}

} // namespace

void entries_ui(const SharedList<Entry>& entries, const arbolet::NodePath& path,
                const ViewContext& context, std::vector<Command>& commands) {
    const toolkit::Id rows_key = toolkit::derive_id(toolkit::current_id(), "entry rows");
    EntryRows& rows = toolkit::memory().get_or_insert<EntryRows>(rows_key);
    const std::size_t count = entries.size();
    toolkit::RowHeights& heights = rows.heights;
    heights.resize(count);
    std::optional<std::size_t> held = rows.held.take();
    if (held && *held >= count) held.reset();
    // The row of the match being brought into view is drawn wherever it is.
    std::optional<std::size_t> wanted;
    if (const FindView* find = context.find; find && find->scroll_to_current && find->current &&
                                             find->current->part != FindHit::Part::Name &&
                                             find->current->section == path && find->current->entry < count)
        wanted = find->current->entry;
    // So is the row of a field asked to take the keyboard.
    std::optional<std::size_t> asked;
    if (context.fields && context.fields->asked() && context.fields->asked()->path == path &&
        context.fields->asked()->entry < count)
        asked = context.fields->asked()->entry;
    const auto kept_in = [&](std::size_t first, std::size_t end) {
        const auto in = [&](const std::optional<std::size_t>& row) { return row && *row >= first && *row < end; };
        return in(held) || in(wanted) || in(asked);
    };

    // Rows never drawn are taken for one line. A line beyond each edge of
    // the view is drawn too, so that Tab and Shift+Tab find the next field.
    const float estimate = ImGui::GetFrameHeightWithSpacing();
    const toolkit::RowView view = toolkit::RowView::current(estimate);
    std::size_t i = 0;
    while (i < count) {
        const float top = ImGui::GetCursorScreenPos().y;
        const toolkit::RowRun run = heights.run_out_of_view(i, top, view, estimate, kept_in);
        if (run.end > i) {
            toolkit::step_over(run.height);
            i = run.end;
            continue;
        }
        const toolkit::RowWatch watch;
        entry_row_ui(entries[i], path, i, context, commands);
        const float bottom = ImGui::GetCursorScreenPos().y;
        if (watch.took_widget()) {
            rows.held.hold(i);
            // A field reached by Tab beyond the edge is brought into view.
            if (watch.just_took_widget() && view.cut_off(top, bottom)) toolkit::scroll_into_view(top, bottom);
        }
        heights.set(i, bottom - top);
        ++i;
    }
    if (small_action_button("+ entry")) commands.push_back(command::AddEntry{path});
    mark_entry_part("document.add", path, 0);
}

std::vector<Command> document_ui(const Document& document, const Schema& schema,
                                 const std::optional<std::filesystem::path>& base_directory,
                                 arbolet::Selection* selection, const FindView* find) {
    std::vector<Command> commands;
    const toolkit::Id tree_id = toolkit::derive_id(toolkit::current_id(), "sections");
    const bool narrowed = find != nullptr && find->narrowed;
    // The narrowed copy's paths are not the document's: there ImGui's own
    // Tab walks the fields.
    FieldFocus* fields = narrowed ? nullptr : &FieldFocus::current();
    if (fields) fields->walk(document, tree_id, selection);

    // A thin grey border on fields and framed buttons at rest, in both themes.
    toolkit::StyleColors border(ImGuiCol_Border, ImVec4(60 / 255.0f, 60 / 255.0f, 60 / 255.0f, 1.0f));
    toolkit::StyleVars frame(ImGuiStyleVar_FrameBorderSize, 1.0f);

    toolkit::Child scroll(ImGui::GetID("document"), ImVec2(0, 0), ImGuiWindowFlags_None);
    if (!scroll) return commands;
    toolkit::StyleVars spacing(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 1.0f));
    const toolkit::KeyboardFocus own_tab(fields == nullptr);

    const ViewContext context{schema, base_directory, find, fields};
    entries_ui(document.entries, {}, context, commands);

    arbolet::Hierarchy tree;
    tree.depth_colors = depth_colors();
    tree.confirm_timeout = 1.5;
    tree.id = tree_id;
    tree.indent = 24.0f;
    tree.default_open = true;
    tree.always_collapsible = true;
    tree.insert_gaps = !narrowed;
    tree.renamable = true;
    tree.selection = selection;
    tree.multi_select = selection != nullptr;
    tree.editing = narrowed ? arbolet::Editing::ReadOnly : arbolet::Editing::Full;
    const auto nothing = [](const Section&, const arbolet::NodePath&) {};
    const auto name_note = [](const Section& section, const arbolet::NodePath& path) {
        if (const auto note = name_reads_back_as(section.name, path.size())) read_back_mark(*note);
    };
    const auto changes = tree.show_with_header(document.sections, nothing, name_note,
                                               [&](const Section& section, const arbolet::NodePath& path) {
                                                   entries_ui(section.entries, path, context, commands);
                                               });
    for (const auto& change : changes) commands.push_back(command_for(change));
    return commands;
}

Command command_for(const arbolet::Change& change) {
    return std::visit(
        [](const auto& c) -> Command {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, arbolet::change::Insert>)
                return command::InsertSection{c.parent, c.index};
            else if constexpr (std::is_same_v<C, arbolet::change::Move>)
                return command::MoveSection{c.from, c.to, c.index};
            else if constexpr (std::is_same_v<C, arbolet::change::Swap>)
                return command::SwapSections{c.a, c.b};
            else if constexpr (std::is_same_v<C, arbolet::change::Remove>)
                return command::RemoveSection{c.path};
            else if constexpr (std::is_same_v<C, arbolet::change::Dissolve>)
                return command::DissolveSection{c.path};
            else
                return command::RenameSection{c.path, c.name};
        },
        change);
}

} // namespace quillary
