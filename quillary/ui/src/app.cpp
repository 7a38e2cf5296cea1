#include "quillary/app.hpp"

#include "quillary/editor.hpp"

#include "framewick/accent.hpp"

namespace quillary {

void App::ui(toolkit::Frame& frame) {
    editor_ui(editor);

    std::string title = editor.title(app_name);
    if (title != last_title) {
        frame.set_title(title);
        last_title = std::move(title);
    }

    if (frame.close_requested() && !close_allowed) {
        if (editor.is_modified()) {
            frame.cancel_close();
            editor.pending = confirm::Quit{};
        } else {
            close_allowed = true;
        }
    }

    if (editor.quit) {
        editor.quit = false;
        close_allowed = true;
        frame.close();
    }
}

void configure_style(toolkit::Context& context) { framewick::accent::dress(context, 1.0f); }

} // namespace quillary
