/*
 * Translates GLFW key codes into the toolkit's own Key values. Letters, digits and function keys
 * are mapped by their offset within a run, the rest one by one in a switch, and a code found in
 * neither becomes Key::Unknown. The function keeps no state.
 */
#include "toolkit/detail/glfw_keys.hpp"

#include <GLFW/glfw3.h>

namespace toolkit::detail {

// The offsets work only while Key lists A to Z, Num0 to Num9 and F1 to F12 without gaps and in
// GLFW's order. GLFW_KEY_C, for example, is 2 past GLFW_KEY_A and so gives the value 2 past
// Key::A. Inserting an enumerator inside a run would shift the keys after it.
Key key_from_glfw(int k) {
    if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) return static_cast<Key>(static_cast<int>(Key::A) + (k - GLFW_KEY_A));
    if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - GLFW_KEY_0));
    // Keypad digits share the values of the main row, so code that tracks keys by Key cannot tell
    // the two apart.
    if (k >= GLFW_KEY_KP_0 && k <= GLFW_KEY_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - GLFW_KEY_KP_0));
    if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - GLFW_KEY_F1));
    switch (k) {
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_ENTER: return Key::Enter;
    // Enter is kept apart on the keypad, unlike the minus, equals, period and slash keys below,
    // which merge with their main-row twins.
    case GLFW_KEY_KP_ENTER: return Key::KeypadEnter;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_INSERT: return Key::Insert;
    case GLFW_KEY_DELETE: return Key::Delete;
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_LEFT: return Key::Left;
    case GLFW_KEY_RIGHT: return Key::Right;
    case GLFW_KEY_UP: return Key::Up;
    case GLFW_KEY_DOWN: return Key::Down;
    case GLFW_KEY_PAGE_UP: return Key::PageUp;
    case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
    case GLFW_KEY_HOME: return Key::Home;
    case GLFW_KEY_END: return Key::End;
    case GLFW_KEY_MINUS: case GLFW_KEY_KP_SUBTRACT: return Key::Minus;
    case GLFW_KEY_EQUAL: case GLFW_KEY_KP_EQUAL: return Key::Equals;
    case GLFW_KEY_LEFT_BRACKET: return Key::LeftBracket;
    case GLFW_KEY_RIGHT_BRACKET: return Key::RightBracket;
    case GLFW_KEY_BACKSLASH: return Key::Backslash;
    case GLFW_KEY_SEMICOLON: return Key::Semicolon;
    case GLFW_KEY_APOSTROPHE: return Key::Apostrophe;
    case GLFW_KEY_COMMA: return Key::Comma;
    case GLFW_KEY_PERIOD: case GLFW_KEY_KP_DECIMAL: return Key::Period;
    case GLFW_KEY_SLASH: case GLFW_KEY_KP_DIVIDE: return Key::Slash;
    case GLFW_KEY_GRAVE_ACCENT: return Key::GraveAccent;
    case GLFW_KEY_LEFT_SHIFT: return Key::LeftShift;
    case GLFW_KEY_RIGHT_SHIFT: return Key::RightShift;
    case GLFW_KEY_LEFT_CONTROL: return Key::LeftCtrl;
    case GLFW_KEY_RIGHT_CONTROL: return Key::RightCtrl;
    case GLFW_KEY_LEFT_ALT: return Key::LeftAlt;
    case GLFW_KEY_RIGHT_ALT: return Key::RightAlt;
    case GLFW_KEY_LEFT_SUPER: return Key::LeftSuper;
    case GLFW_KEY_RIGHT_SUPER: return Key::RightSuper;
    // Keypad plus and multiply, and function keys past F12, also end here.
    default: return Key::Unknown;
    }
}

} // namespace toolkit::detail
