#pragma once
// The toolkit context: one ImGui context plus what we keep beside it.
//
// It owns the ImGui context, this frame's input, the per-id memory, the dark
// and light styles, the fonts, repaint requests, window commands, the cursor
// of the frame, the file dialogs and the picture cache. The window shell and
// the test harness each make one and drive it with begin_frame/end_frame;
// code inside a frame reaches it through the free functions below:
//
//     toolkit::input()                    this frame's events (input.hpp)
//     toolkit::memory()                   per-id memory (memory.hpp)
//     toolkit::request_repaint_after(1.0) ask for a frame within a second
//     toolkit::style()                    the current style (style.hpp)
//     toolkit::context().dialogs()        open/save file dialogs (dialogs.hpp)
//
// ImGui's settings file is switched off (io.IniFilename = nullptr): nothing
// is written to disk. The context uses io.UserData to find itself.

#include "toolkit/cursor.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/input.hpp"
#include "toolkit/input_queue.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/style.hpp"

#include <imgui.h>

#include <memory>
#include <optional>
#include <string>

namespace toolkit {

class Dialogs;
class Pictures;
class TextureUploader;

class Context {
public:
    // Creates and makes current a fresh ImGui context with default styles
    // (dark theme) and no fonts yet.
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The toolkit context of the current ImGui context; nullptr if there is
    // none or it was not made by us.
    static Context* current();
    void make_current();

    ImGuiContext* imgui() const { return imgui_; }
    InputQueue& queue() { return queue_; }
    FrameInput& input() { return input_; }
    Memory& memory() { return memory_; }

    // --- frames ---------------------------------------------------------
    // Starts a frame at `now` (seconds, monotonic) on a display of
    // `display_size` logical units: takes one frame of queued input, applies a
    // pending style change and calls ImGui::NewFrame. Fonts must be built.
    void begin_frame(double now, ImVec2 display_size);
    // Ends the frame (ImGui::Render) and settles cursor, repaint and close.
    void end_frame();
    bool in_frame() const { return in_frame_; }

    // --- repaint requests ------------------------------------------------
    void request_repaint() { request_repaint_after(0.0); }
    void request_repaint_after(double seconds);
    // After end_frame: seconds from that frame's time until another frame is
    // wanted (0 = at once), or empty when nothing is pending. Includes the
    // toolkit's own needs: queued input, a couple of frames after input so
    // hover states settle, and the text cursor's blink.
    std::optional<double> repaint_after() const { return repaint_after_; }

    // --- window commands ---------------------------------------------------
    void set_title(std::string title);
    const std::string& title() const { return title_; }
    // True from set_title until the shell has taken it (take_title).
    std::optional<std::string> take_title();
    // Asks the shell to close the window: a close request arrives in a later
    // frame, which the application may still cancel.
    void close();
    // Keeps the window open despite this frame's close request.
    void cancel_close();
    // After end_frame: the window should close now (a close request that was
    // not cancelled).
    bool should_close() const { return should_close_; }

    // --- cursor ------------------------------------------------------------
    void set_cursor(Cursor cursor) { cursor_request_ = cursor; }
    // After end_frame: the cursor of the frame, never Cursor::Default.
    Cursor cursor() const { return cursor_; }

    // --- styles and fonts -------------------------------------------------
    void set_styles(Style dark, Style light);
    void set_theme(Theme theme);
    Theme theme() const { return theme_; }
    const Style& style() const { return theme_ == Theme::Dark ? dark_ : light_; }
    Fonts& fonts() { return fonts_; }
    // The fonts must be rebuilt before the next frame (text sizes of the
    // style or the content scale changed, or none are built yet).
    bool fonts_outdated(float scale) const;

    // --- text fields --------------------------------------------------------
    // Whether ImGui's text fields keep their own Ctrl+Z / Ctrl+Y. Off by
    // default: the application's undo owns those keys.
    void set_text_field_undo(bool enabled) { text_field_undo_ = enabled; }
    bool text_field_undo() const { return text_field_undo_; }

    // --- menus ----------------------------------------------------------------
    // -1 for Left, +1 for Right pressed in this frame in an open menu of a
    // menu bar, else 0. ImGui sees neither key there (it would take the
    // keyboard back to the bar and close the menu); the bar's owner opens the
    // menu beside instead.
    int menu_step() const { return menu_step_; }

    // --- services ------------------------------------------------------------
    // File dialogs; a stand-in that answers "cancelled" until one is set.
    Dialogs& dialogs();
    void set_dialogs(std::unique_ptr<Dialogs> dialogs);
    // The picture cache; nullptr until install_image_loaders (pictures.hpp).
    Pictures* pictures() { return pictures_.get(); }
    void set_pictures(std::unique_ptr<Pictures> pictures);
    // The renderer's texture uploads (set by the shell or the harness).
    TextureUploader* texture_uploader() { return uploader_.get(); }
    void set_texture_uploader(std::unique_ptr<TextureUploader> uploader);

private:
    // Gives the keyboard to an open popup for this frame (begin_frame).
    void keys_to_popup(ImGuiIO& io);

    ImGuiContext* imgui_ = nullptr;
    InputQueue queue_;
    FrameInput input_;
    Memory memory_;
    Style dark_;
    Style light_;
    Theme theme_ = Theme::Dark;
    bool style_dirty_ = true;
    Fonts fonts_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<TextureUploader> uploader_;
    std::unique_ptr<Pictures> pictures_;

    bool in_frame_ = false;
    double start_time_ = -1.0;
    double frame_time_ = 0.0;
    double last_time_ = 0.0;
    std::uint64_t pass_nr_ = 0;
    std::optional<double> repaint_at_;
    std::optional<double> repaint_after_;
    int settle_frames_ = 0;
    bool had_input_ = false;

    std::string title_;
    bool title_pending_ = false;
    bool close_command_ = false;
    bool cancel_close_ = false;
    bool should_close_ = false;

    Cursor cursor_request_ = Cursor::Default;
    Cursor cursor_ = Cursor::Arrow;
    bool text_field_undo_ = false;
    // A key ImGui does not see until it is let go (keys_to_popup).
    std::optional<Key> held_back_;
    int menu_step_ = 0;
};

// The current toolkit context. Calling these outside a context is a
// programming error and aborts.
Context& context();
FrameInput& input();
Memory& memory();
const Style& style();
void request_repaint();
void request_repaint_after(double seconds);

} // namespace toolkit
