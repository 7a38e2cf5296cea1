/*
 * Cuts docked strips off the edges of the current ImGui window and leaves the remainder to
 * whatever is laid out next, so panels have to be shown before the content that fills the rest,
 * and earlier ones lie further out. A panel's size lives in toolkit memory under its id; dragging
 * or measuring stores a new size, which takes effect in the next frame. The same memory records
 * which area was pressed last, and is_active answers from it so that one of several areas can
 * claim the keyboard.
 */
#include "framewick/panel.hpp"

#include "toolkit/scopes.hpp"

#include <toolkit/context.hpp>
#include <toolkit/item.hpp>
#include <toolkit/mark.hpp>
#include <toolkit/cursor.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace framewick {
namespace {

// The size a docked panel keeps between frames: the user's width or height
// for resizable panels, the measured content for panels that fit it.
struct PanelSize {
    // Extent along the docking axis: the width for left and right panels, the height for top and
    // bottom ones.
    float value = 0.0f;
};

// Which area was pressed last.
struct ActiveArea {
    // The ImGui window id of the area; a single entry is shared by all areas.
    toolkit::Id id = 0;
};

bool sized_in_x(Side side) { return side == Side::Left || side == Side::Right; }

} // namespace

// Side panels start 200 wide and go no lower than 96. Top and bottom panels leave default_size_ as
// it was initialised, and show() fits a panel to its content when that is zero or less.
DockedPanel::DockedPanel(Side side, toolkit::Id id) : side_(side), id_(id) {
    if (sized_in_x(side)) {
        default_size_ = 200.0f;
        min_size_ = 96.0f;
    } else {
        min_size_ = 20.0f;
    }
}

// Works in a fixed order: settle the size, draw the contents in a child, handle the grip beside
// it, then shrink the parent's layout area. The last step has to come at the end, since the
// earlier ones measure from the untouched start and avail.
void DockedPanel::show(const std::function<void()>& add_contents) const {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool in_x = sized_in_x(side_);
    const ImVec2 start = window->DC.CursorPos;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float gap = in_x ? style.ItemSpacing.x : style.ItemSpacing.y;
    // The gap is set aside first so that panel and grip fit together: 300 available with a gap of
    // 8 leaves 292.
    const float room = std::max(0.0f, (in_x ? avail.x : avail.y) - gap);
    const bool fits_content = default_size_ <= 0.0f;

    // Size: remembered, else the default (or, for content-fitted panels, one
    // row until the content has been measured).
    toolkit::Memory& memory = toolkit::memory();
    float size = fits_content ? ImGui::GetFrameHeight() : default_size_;
    if (const PanelSize* kept = memory.get<PanelSize>(id_)) size = kept->value;
    const float lowest = std::max(0.0f, min_size_);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With a minimum of 96 and room for 50, the size is 96 and the panel exceeds the
    // room.
    size = std::clamp(size, lowest, std::max(lowest, std::min(max_size_, room)));
    // NaN passes through std::clamp, since its comparisons are all false.
    if (std::isnan(size)) size = lowest;

    ImRect rect;
    switch (side_) {
    case Side::Left: rect = ImRect(start, ImVec2(start.x + size, start.y + avail.y)); break;
    case Side::Right:
        rect = ImRect(ImVec2(start.x + avail.x - size, start.y), ImVec2(start.x + avail.x, start.y + avail.y));
        break;
    case Side::Top: rect = ImRect(start, ImVec2(start.x + avail.x, start.y + size)); break;
    case Side::Bottom:
        rect = ImRect(ImVec2(start.x, start.y + avail.y - size), ImVec2(start.x + avail.x, start.y + avail.y));
        break;
    }

    ImGui::SetCursorScreenPos(rect.Min);
    {
        // The block ends the child before the grip is added; the grip belongs to the parent
        // window.
        toolkit::Child child(id_, rect.GetSize(), ImGuiWindowFlags_None);
        if (child && add_contents) add_contents();
        if (fits_content) {
            // The child is still open here, so this is the child and not the parent.
            const ImGuiWindow* inner = ImGui::GetCurrentWindow();
            // Content height plus padding above and below: 40 of content with a padding of 10
            // gives 60. It is stored for the next frame, as this frame's child already has its
            // size.
            const float measured = inner->DC.CursorMaxPos.y - inner->DC.CursorStartPos.y +
                                   2.0f * inner->WindowPadding.y;
            memory.insert(id_, PanelSize{std::max(measured, lowest)});
        }
    }

    // The gap on the inner edge holds the separator line and the resize grip.
    ImRect grip;
    switch (side_) {
    case Side::Left: grip = ImRect(rect.Max.x, rect.Min.y, rect.Max.x + gap, rect.Max.y); break;
    case Side::Right: grip = ImRect(rect.Min.x - gap, rect.Min.y, rect.Min.x, rect.Max.y); break;
    case Side::Top: grip = ImRect(rect.Min.x, rect.Max.y, rect.Max.x, rect.Max.y + gap); break;
    case Side::Bottom: grip = ImRect(rect.Min.x, rect.Min.y - gap, rect.Max.x, rect.Min.y); break;
    }
    toolkit::mark("docked_panel.edge", id_, grip);

    bool hovered = false;
    bool held = false;
    if (resizable_) {
        // A zero id means there is no item to interact with, and hovered and held stay false.
        if (const toolkit::Id grip_id = toolkit::add_item(grip, toolkit::derive_id(id_, "resize"))) {
            ImGui::ButtonBehavior(grip, grip_id, &hovered, &held);
        }
        if (hovered || held) toolkit::set_cursor(in_x ? toolkit::Cursor::ResizeHorizontal
                                                      : toolkit::Cursor::ResizeVertical);
        if (held) {
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            float wanted = 0.0f;
            switch (side_) {
            // Half the gap is taken off so that the line in its middle stays under the pointer:
            // with start 0, gap 8 and the mouse at 254, the panel becomes 250 wide and its gap
            // spans 250 to 258.
            case Side::Left: wanted = mouse.x - start.x - gap / 2; break;
            case Side::Right: wanted = start.x + avail.x - mouse.x - gap / 2; break;
            case Side::Top: wanted = mouse.y - start.y - gap / 2; break;
            case Side::Bottom: wanted = start.y + avail.y - mouse.y - gap / 2; break;
            }
            // Same bounds as for the size above, so a drag past the limits does not store a size
            // that the next frame would have to cut.
            wanted = std::clamp(wanted, lowest, std::max(lowest, std::min(max_size_, room)));
            memory.insert(id_, PanelSize{wanted});
        }
    }
    // Without a separator the line still appears while the grip is hovered or held, to show that
    // the edge can be dragged.
    if (separator_ || hovered || held) {
        const ImU32 color = ImGui::GetColorU32(held      ? ImGuiCol_SeparatorActive
                                               : hovered ? ImGuiCol_SeparatorHovered
                                                         : ImGuiCol_Separator);
        const float thickness = hovered || held ? 2.0f : 1.0f;
        const ImVec2 mid = grip.GetCenter();
        if (in_x) {
            // Half a pixel past a whole coordinate is a pixel's centre, which keeps a line of
            // thickness 1 from blurring over two columns.
            window->DrawList->AddLine(ImVec2(std::floor(mid.x) + 0.5f, grip.Min.y),
                                      ImVec2(std::floor(mid.x) + 0.5f, grip.Max.y), color, thickness);
        } else {
            window->DrawList->AddLine(ImVec2(grip.Min.x, std::floor(mid.y) + 0.5f),
                                      ImVec2(grip.Max.x, std::floor(mid.y) + 0.5f), color, thickness);
        }
    }

    // Hand the rest of the area to whatever comes next.
    switch (side_) {
    // Moving the cursor places only the first line; the indent makes later lines start beside the
    // panel too. ImGui adds the window position and column offset to the indent, so both are
    // subtracted here.
    case Side::Left: {
        const float x = grip.Max.x;
        ImGui::SetCursorScreenPos(ImVec2(x, start.y));
        window->DC.Indent.x = x - window->Pos.x - window->DC.ColumnsOffset.x;
        window->WorkRect.Min.x = std::max(window->WorkRect.Min.x, x);
        break;
    }
    case Side::Right:
        ImGui::SetCursorScreenPos(start);
        // Available width is measured to this edge, so the content that follows stops at the grip.
        // The min keeps a tighter limit set by an earlier panel.
        window->ContentRegionRect.Max.x = std::min(window->ContentRegionRect.Max.x, grip.Min.x);
        window->WorkRect.Max.x = std::min(window->WorkRect.Max.x, grip.Min.x);
        break;
    // Layout runs downwards, so moving the cursor below the grip is enough.
    case Side::Top: ImGui::SetCursorScreenPos(ImVec2(start.x, grip.Max.y)); break;
    case Side::Bottom:
        ImGui::SetCursorScreenPos(start);
        window->ContentRegionRect.Max.y = std::min(window->ContentRegionRect.Max.y, grip.Min.y);
        window->WorkRect.Max.y = std::min(window->WorkRect.Max.y, grip.Min.y);
        break;
    }
}

// The id mixes the salt with the current id scope: panels with the same salt in different scopes
// keep separate sizes, while two in one scope would share an entry.
DockedPanel top(std::string_view id_salt) {
    return DockedPanel(Side::Top, toolkit::derive_id(toolkit::current_id(), id_salt)).resizable(false);
}

DockedPanel left(std::string_view id_salt) {
    return DockedPanel(Side::Left, toolkit::derive_id(toolkit::current_id(), id_salt));
}

DockedPanel right(std::string_view id_salt) {
    return DockedPanel(Side::Right, toolkit::derive_id(toolkit::current_id(), id_salt));
}

// Like top(), not resizable, so its grip takes no input and only the separator line is drawn.
DockedPanel bottom(std::string_view id_salt) {
    return DockedPanel(Side::Bottom, toolkit::derive_id(toolkit::current_id(), id_salt))
        .resizable(false);
}

bool is_active() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The pointer is over the area's rectangle (clipped) and no other window
    // lies in front of it; child regions and popups opened from the area
    // count as the area.
    const bool hovered =
        ImGui::IsMouseHoveringRect(window->Rect().Min, window->Rect().Max) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                               ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

    toolkit::Memory& memory = toolkit::memory();
    const toolkit::Id key = toolkit::make_id("framewick::is_active");
    // A press that hits none of the asking areas changes nothing, so the last one pressed stays
    // active. The press is recorded before the lookup, so the area already counts as active in the
    // same frame.
    if (hovered && toolkit::input().any_pointer_pressed()) memory.insert(key, ActiveArea{window->ID});
    // Until the first press there is no entry, and the hovered area counts as active.
    if (const ActiveArea* pressed = memory.get<ActiveArea>(key)) return pressed->id == window->ID;
    return hovered;
}

// Only looks at the events and consumes none. Modifiers have to match exactly, so Command+Shift+S
// does not pass for Command+S; repeats of a held key count as presses.
bool command_pressed(const toolkit::FrameInput& input, toolkit::Key key, bool shift) {
    const toolkit::Modifiers wanted{.shift = shift, .command = true};
    for (const toolkit::Event& event : input.events()) {
        const auto* press = std::get_if<toolkit::KeyPress>(&event);
        if (press && press->key == key && press->modifiers.matches_exactly(wanted)) return true;
    }
    return false;
}

} // namespace framewick
