/*
 * Checks key_from_glfw() against a table of GLFW codes and the toolkit keys they should become,
 * printing the GLFW code when a row fails.
 */
#include "toolkit/detail/glfw_keys.hpp"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitGlfwKeys, MapsTheKeysWeName) {
    struct Case {
        int glfw;
        Key key;
    };
    // Keypad digits share the Key of the main row, so KP_7 gives Num7, while keypad Enter has a
    // Key of its own. Codes without a Key, such as F13, give Unknown.
    const Case cases[] = {
        {GLFW_KEY_A, Key::A},           {GLFW_KEY_S, Key::S},           {GLFW_KEY_Z, Key::Z},
        {GLFW_KEY_0, Key::Num0},        {GLFW_KEY_9, Key::Num9},        {GLFW_KEY_KP_7, Key::Num7},
        {GLFW_KEY_F1, Key::F1},         {GLFW_KEY_F2, Key::F2},         {GLFW_KEY_F12, Key::F12},
        {GLFW_KEY_ENTER, Key::Enter},   {GLFW_KEY_KP_ENTER, Key::KeypadEnter},
        {GLFW_KEY_ESCAPE, Key::Escape}, {GLFW_KEY_DELETE, Key::Delete}, {GLFW_KEY_PAGE_DOWN, Key::PageDown},
        {GLFW_KEY_UP, Key::Up},         {GLFW_KEY_HOME, Key::Home},     {GLFW_KEY_LEFT_CONTROL, Key::LeftCtrl},
        {GLFW_KEY_RIGHT_ALT, Key::RightAlt}, {GLFW_KEY_LEFT_SUPER, Key::LeftSuper},
        {GLFW_KEY_F13, Key::Unknown},   {GLFW_KEY_UNKNOWN, Key::Unknown}, {GLFW_KEY_MENU, Key::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::key_from_glfw(c.glfw), c.key) << c.glfw;
}

} // namespace
} // namespace toolkit
