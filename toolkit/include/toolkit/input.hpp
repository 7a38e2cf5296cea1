#pragma once
// The input of one frame: what happened since the previous frame, in order.
//
// Read it inside a frame with `toolkit::input()` (context.hpp). Widgets look at
// the events and may *consume* key presses; a consumed press is gone for every
// reader later in the same frame, which is how a focused tree keeps Up/Down
// from also reaching the editor's shortcuts:
//
//     auto& in = toolkit::input();
//     if (in.consume_key(Modifiers::Command(), Key::S)) save();
//     if (in.key_pressed(Key::Escape)) ...;            // look without consuming
//     in.consume_keys([](const KeyPress& k) { ... });  // consume by rule
//
// The same events also reach ImGui (its text fields, focus and buttons keep
// working); consuming only affects readers of this object.

#include "toolkit/keys.hpp"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace toolkit {

// A key went down (or auto-repeated while held). Modifier keys alone never
// produce one.
struct KeyPress {
    Key key = Key::Unknown;
    Modifiers modifiers;
    bool repeat = false;
};

// Text typed by the user, UTF-8 (usually one character).
struct TextInput {
    std::string text;
};

// A pointer button went down or up at `pos`. `click` is set on a release that
// ends a press without the pointer having moved beyond the drag threshold.
struct PointerButtonEvent {
    PointerButton button = PointerButton::Primary;
    bool pressed = false;
    ImVec2 pos;
    Modifiers modifiers;
    bool click = false;
};

using Event = std::variant<KeyPress, TextInput, PointerButtonEvent>;

class FrameInput {
public:
    // The events of this frame in the order they happened (consumed key
    // presses removed).
    const std::vector<Event>& events() const { return events_; }

    // Pointer position in window coordinates; empty while the pointer is
    // outside the window.
    std::optional<ImVec2> pointer() const { return pointer_; }
    // Modifiers held at the end of this frame's events.
    Modifiers modifiers() const { return modifiers_; }
    // Input time of this frame, seconds since the context started.
    double time() const { return time_; }
    // Frames run so far in this context, this one included (1 in the first).
    std::uint64_t pass_nr() const { return pass_nr_; }
    // The user (or the system) asked to close the window in this frame.
    bool close_requested() const { return close_requested_; }

    // Whether `key` was pressed (with any modifiers) in this frame and not
    // consumed yet.
    bool key_pressed(Key key) const;
    // Consumes the first press of `key` whose modifiers match `modifiers`
    // exactly (Modifiers::matches_exactly) and tells whether there was one.
    bool consume_key(Modifiers modifiers, Key key);
    // Consumes every key press for which `match(const KeyPress&)` is true;
    // returns how many it consumed.
    template <class Pred>
    std::size_t consume_keys(Pred match) {
        std::size_t removed = 0;
        std::erase_if(events_, [&](const Event& e) {
            const auto* press = std::get_if<KeyPress>(&e);
            if (press && match(*press)) {
                ++removed;
                return true;
            }
            return false;
        });
        return removed;
    }

    // Pointer button helpers over this frame's events.
    bool pointer_pressed(PointerButton button) const;
    bool any_pointer_pressed() const;
    bool pointer_released(PointerButton button) const;
    // A release that completed a click (no drag) of any button.
    bool any_click() const;

    // All text typed in this frame, concatenated.
    std::string text() const;

    // Filled by the input queue at the start of a frame.
    void reset(double time, std::uint64_t pass_nr);
    void push(const KeyPress& press) { events_.emplace_back(std::in_place_type<KeyPress>, press); }
    void push(TextInput text) { events_.emplace_back(std::in_place_type<TextInput>, std::move(text)); }
    void push(const PointerButtonEvent& button) {
        events_.emplace_back(std::in_place_type<PointerButtonEvent>, button);
    }
    void set_pointer(std::optional<ImVec2> pos) { pointer_ = pos; }
    void set_modifiers(Modifiers modifiers) { modifiers_ = modifiers; }
    void set_close_requested(bool requested) { close_requested_ = requested; }

private:
    std::vector<Event> events_;
    std::optional<ImVec2> pointer_;
    Modifiers modifiers_;
    double time_ = 0.0;
    std::uint64_t pass_nr_ = 0;
    bool close_requested_ = false;
};

} // namespace toolkit
