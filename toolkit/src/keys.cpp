#include "toolkit/keys.hpp"

#include <array>

namespace toolkit {
namespace {

constexpr std::array<std::string_view, static_cast<int>(Key::Count)> names = {
    "",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Escape", "Enter", "KeypadEnter", "Tab", "Backspace", "Insert", "Delete", "Space",
    "Left", "Right", "Up", "Down", "PageUp", "PageDown", "Home", "End",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Apostrophe",
    "Comma", "Period", "Slash", "GraveAccent",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "LeftSuper", "RightSuper",
};

} // namespace

std::string_view key_name(Key key) {
    auto i = static_cast<std::size_t>(key);
    return i < names.size() ? names[i] : std::string_view();
}

std::optional<Key> key_from_name(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

bool is_modifier_key(Key key) {
    return key >= Key::LeftShift && key <= Key::RightSuper;
}

bool is_editing_key(Key key) {
    switch (key) {
    case Key::Escape: case Key::Enter: case Key::KeypadEnter: case Key::Tab:
    case Key::Backspace: case Key::Insert: case Key::Delete:
    case Key::Left: case Key::Right: case Key::Up: case Key::Down:
    case Key::PageUp: case Key::PageDown: case Key::Home: case Key::End:
        return true;
    default:
        return false;
    }
}

} // namespace toolkit
