#pragma once
// The native window shell: a GLFW window with an OpenGL 3 renderer that
// drives an App once per frame (target toolkit_shell).
//
//     int main() {
//         auto error = toolkit::run_shell("quillary", {}, [](toolkit::CreationContext& cc) {
//             toolkit::install_image_loaders(cc.context);
//             return std::make_unique<MyApp>();
//         });
//         if (error) { std::fprintf(stderr, "%s\n", error->text.c_str()); return 1; }
//     }
//
// The application name is the window's title until the app sets one, and its
// X11 class. Frames run only when something happened (input, a resize, a
// repaint request that is due); in between the shell sleeps in
// glfwWaitEventsTimeout, so an idle window costs nothing but the repaints it
// asks for. A close request from the window system reaches the app as
// `Frame::close_requested()` and closes the window after that frame unless the
// app calls `cancel_close()`. Nothing is written to disk.
//
// Text and widgets are laid out in logical units; on a HiDPI screen (content
// scale > 1) the shell scales the framebuffer and rasterises fonts to match.

#include "toolkit/app.hpp"
#include "toolkit/context.hpp"
#include "toolkit/dialogs.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace toolkit {

struct CreationContext {
    Context& context;
};

using AppFactory = std::function<std::unique_ptr<App>(CreationContext&)>;

struct ShellOptions {
    // Initial window size in logical units.
    int width = 1024;
    int height = 720;
    // File dialogs; the GTK ones when empty.
    std::unique_ptr<Dialogs> dialogs;
};

// Why the shell could not run, one line of text.
struct ShellError {
    std::string text;
};

// Opens the window, runs until it closes, and returns nothing after a normal
// close, or an error when no window could be made (no display, no OpenGL 3).
std::optional<ShellError> run_shell(const std::string& app_name, ShellOptions options, const AppFactory& factory);

} // namespace toolkit
