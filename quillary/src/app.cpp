/*
 * Runs one editor frame, then acts on the state it left: the window title is sent only when it
 * changed, and a close request is held back while there are unsaved edits.
 */
#include "quillary/app.hpp"

#include "quillary/editor.hpp"

#include "framewick/accent.hpp"
#include "toolkit/pictures.hpp"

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
            // Leaves the question to the editor, which draws it in a later frame.
            editor.pending = confirm::Quit{};
        } else {
            close_allowed = true;
        }
    }

    if (editor.quit) {
        editor.quit = false;
        // Must be set before close(), so that the resulting request isn't stopped by the check
        // above.
        close_allowed = true;
        frame.close();
    }
}

void configure_style(toolkit::Context& context) { framewick::accent::dress(context, 1.0f); }

std::unique_ptr<toolkit::App> make_app(toolkit::CreationContext& creation,
                                       const std::vector<std::filesystem::path>& paths) {
    toolkit::install_image_loaders(creation.context);
    configure_style(creation.context);
    return std::make_unique<App>(EditorApp(paths, toolkit_save_dialog()));
}

} // namespace quillary
