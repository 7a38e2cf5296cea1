#pragma once
// The one place where GLFW key codes become our keys (target toolkit_shell).

#include "toolkit/keys.hpp"

namespace toolkit::detail {

// Key for a GLFW key code (GLFW_KEY_*); Key::Unknown for keys we do not name.
Key key_from_glfw(int glfw_key);

} // namespace toolkit::detail
