#pragma once
// Raw input as it arrives between frames, turned into frames.
//
// The window shell (from GLFW callbacks) and the test harness (from synthetic
// input) push raw changes here; `Context::begin_frame` then takes one frame's
// worth, fills the `FrameInput` and updates ImGui's io from the same events.
//
// ImGui 1.86 only samples key and button *state* once per frame, so a press
// and its release arriving between the same two frames would be lost. The
// queue therefore never applies two changes of the same key or button in one
// frame: the second change (usually the release) and everything after it wait
// for the next frame. The same holds for a pointer move after a button change
// (the press happens where the pointer was) and for typed text after an
// editing key such as Backspace (ImGui applies text before keys). While
// `pending()` is true the owner must run another frame soon.

#include "toolkit/input.hpp"
#include "toolkit/keys.hpp"

#include <imgui.h>

#include <array>
#include <deque>
#include <string>
#include <variant>

namespace toolkit {

class InputQueue {
public:
    InputQueue();

    void key(Key key, bool down, bool repeat = false);
    void text(std::string_view utf8);
    void text(char32_t codepoint);
    void pointer_move(ImVec2 pos);
    void pointer_left();
    void pointer_button(PointerButton button, bool down);
    void scroll(ImVec2 delta);
    void close_request();
    // Releases every held key and button (window focus lost, a modal dialog
    // swallowed the releases).
    void release_all();

    // Raw events still waiting for a frame.
    bool pending() const { return !queue_.empty(); }

    // Takes one frame's events, fills `out` (reset with `time`/`pass_nr`) and
    // updates ImGui's io. `suppress_text_undo` hides Ctrl+Z/Ctrl+Y from
    // ImGui's text fields (the application owns undo). Returns whether any
    // raw input (pointer moves included) went into this frame.
    bool begin_frame(ImGuiIO& io, FrameInput& out, double time, std::uint64_t pass_nr,
                     bool suppress_text_undo);

    // Current modifier state (after all queued events are applied).
    Modifiers modifiers() const { return modifiers_of(key_down_); }

    // Maps ImGui's named keys onto our Key enum (sets io.KeyMap).
    static void install_key_map(ImGuiIO& io);

private:
    struct KeyChange { Key key; bool down; bool repeat; };
    struct Text { std::string utf8; };
    struct Move { ImVec2 pos; };
    struct Left {};
    struct Button { PointerButton button; bool down; };
    struct Scroll { ImVec2 delta; };
    struct Close {};
    using Raw = std::variant<KeyChange, Text, Move, Left, Button, Scroll, Close>;

    static Modifiers modifiers_of(const std::array<bool, static_cast<int>(Key::Count)>& down);

    std::deque<Raw> queue_;
    // State as of the last raw event pushed (for release_all and modifiers()).
    std::array<bool, static_cast<int>(Key::Count)> key_down_{};
    std::array<bool, pointer_button_count> button_down_{};
    // State as applied to frames so far.
    std::array<bool, static_cast<int>(Key::Count)> applied_key_{};
    std::array<bool, pointer_button_count> applied_button_{};
    std::optional<ImVec2> applied_pointer_;
    std::array<ImVec2, pointer_button_count> press_pos_{};
    std::array<bool, pointer_button_count> dragged_{};
};

} // namespace toolkit
