#pragma once
// Keys, modifiers and pointer buttons as the toolkit names them.
//
// `Key` is our own key enumeration; the window shell maps GLFW key codes onto
// it in one place (glfw_keys.cpp) and the test harness uses it directly. The
// enum values double as indices into ImGui's `io.KeysDown`, so
// `ImGui::IsKeyPressed(static_cast<int>(Key::S))` works as well.
//
// The command modifier is the platform's shortcut modifier: Ctrl on Linux and
// Windows. Test shortcuts with `Modifiers::command`, not `ctrl`, so a Mac port
// only changes where `command` comes from.

#include <cstdint>
#include <optional>
#include <string_view>

namespace toolkit {

enum class Key : std::uint16_t {
    Unknown = 0,
    // Letters and digits.
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    // Editing and navigation.
    Escape, Enter, KeypadEnter, Tab, Backspace, Insert, Delete, Space,
    Left, Right, Up, Down, PageUp, PageDown, Home, End,
    // Punctuation (US layout positions).
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe,
    Comma, Period, Slash, GraveAccent,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // Modifier keys. They update `Modifiers`; they never appear as key presses.
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, LeftSuper, RightSuper,
    Count
};

// Display name of a key ("A", "F2", "PageDown", ...); "" for Unknown.
std::string_view key_name(Key key);
// The key named `name` (as key_name spells it), if any.
std::optional<Key> key_from_name(std::string_view name);

bool is_modifier_key(Key key);

// Keys that move the text cursor or edit text without typing a character.
// A text field must see these in the order they were pressed relative to
// typed characters (see input_queue.hpp).
bool is_editing_key(Key key);

// Modifier state at the time of an event.
struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;   // the Windows/Super key
    bool command = false; // the shortcut modifier: equals ctrl on Linux and Windows

    // Builders for tests and shortcut tables: `Modifiers::Command() | Modifiers::Shift()`.
    static Modifiers None() { return {}; }
    static Modifiers Ctrl() { return {.ctrl = true, .command = true}; }
    static Modifiers Command() { return Ctrl(); }
    static Modifiers Shift() { return {.shift = true}; }
    static Modifiers Alt() { return {.alt = true}; }

    Modifiers operator|(Modifiers other) const {
        return {ctrl || other.ctrl, shift || other.shift, alt || other.alt, super || other.super,
                command || other.command};
    }
    bool any() const { return ctrl || shift || alt || super || command; }
    bool operator==(const Modifiers&) const = default;

    // Shortcut matching: the command modifier, Shift and Alt exactly as in
    // `wanted`; Super is ignored. Ctrl+Shift+S does not match Ctrl+S.
    bool matches_exactly(Modifiers wanted) const {
        return command == wanted.command && shift == wanted.shift && alt == wanted.alt;
    }
};

enum class PointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2, Extra1 = 3, Extra2 = 4 };
inline constexpr int pointer_button_count = 5;

} // namespace toolkit
