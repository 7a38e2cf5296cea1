#pragma once
// Panels: areas of a window, the docked panels along its edges, and which
// panel the keyboard belongs to.
//
//     framewick::left("outline").show([&] { outline.ui(); });
//     framewick::bottom("status").show([&] { ImGui::TextUnformatted(status); });
//     // the rest of the window is what the panels left over
//
//     if (framewick::is_active()) {                    // in the editor's area
//         if (framewick::command_pressed(toolkit::input(), Key::S, false)) save();
//     }
//
// "The area" is the current ImGui window or child region.

#include <toolkit/id.hpp>
#include <toolkit/input.hpp>
#include <toolkit/keys.hpp>

#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace framewick {

// What a host asks of a panel it lays out.
class Panel {
public:
    virtual ~Panel() = default;
    // Draws this frame's content into the current area.
    virtual void ui() = 0;
    virtual std::string title() const = 0;
};

enum class Side { Top, Bottom, Left, Right };

// A child region along one side of the current area's remaining space. After
// `show`, the area's remaining space excludes the panel: a left panel moves
// later content to its right, a bottom panel shortens the available height.
// Left and right panels can be resized by dragging their inner edge; the size
// is kept in the toolkit's per-id memory under the panel's id. The inner edge
// is marked (toolkit::mark) "docked_panel.edge" followed by the panel's id.
class DockedPanel {
public:
    // The defaults of a side: left and right are resizable, 200 wide and at
    // least 96; top and bottom fit their content and are at least 20 high.
    // All sides draw a separator line on their inner edge.
    DockedPanel(Side side, toolkit::Id id);

    DockedPanel& resizable(bool on) {
        resizable_ = on;
        return *this;
    }
    DockedPanel& show_separator_line(bool on) {
        separator_ = on;
        return *this;
    }
    // Width (left, right) or height (top, bottom) before the user resizes it.
    DockedPanel& default_size(float size) {
        default_size_ = size;
        return *this;
    }
    DockedPanel& size_range(float min, float max) {
        min_size_ = min;
        max_size_ = max;
        return *this;
    }

    Side side() const { return side_; }
    toolkit::Id id() const { return id_; }
    bool is_resizable() const { return resizable_; }
    bool has_separator_line() const { return separator_; }
    // 0 when the panel fits its content.
    float default_size_value() const { return default_size_; }
    float min_size() const { return min_size_; }
    float max_size() const { return max_size_; }

    // Draws the panel with `add_contents` inside it.
    void show(const std::function<void()>& add_contents) const;

private:
    Side side_;
    toolkit::Id id_;
    bool resizable_ = true;
    bool separator_ = true;
    float default_size_ = 0.0f;
    float min_size_ = 0.0f;
    float max_size_ = std::numeric_limits<float>::infinity();
};

// Builders for the four sides; the id is the current id combined with
// `id_salt`. Top and bottom bars have a fixed height (no resizing).
DockedPanel top(std::string_view id_salt);
DockedPanel left(std::string_view id_salt);
DockedPanel right(std::string_view id_salt);
DockedPanel bottom(std::string_view id_salt);

// Whether keyboard commands go to the current area: the area pressed last
// with any pointer button, or, before the first press anywhere, the area
// under the pointer.
bool is_active();

// Whether command+`key` was pressed in this frame with exactly the given
// shift state and without alt. Looks only; nothing is consumed.
bool command_pressed(const toolkit::FrameInput& input, toolkit::Key key, bool shift);

} // namespace framewick
