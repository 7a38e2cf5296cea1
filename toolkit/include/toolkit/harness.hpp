#pragma once
// Headless test harness for user-interface code (target `toolkit_testing`).
//
// A toolkit context without a window or renderer: frames run your callback
// inside the root area (as the window shell does), and synthetic input goes
// through the same input queue the shell uses. Each input call delivers its
// input and runs the frames needed for it (at least one), so a test reads
// like what a user does:
//
//     std::vector<Change> changes;
//     toolkit::Harness h([&] {
//         auto c = tree.show(roots);
//         changes.insert(changes.end(), c.begin(), c.end());
//         // toolkit::mark("row2") after a widget records its rectangle
//     });
//     h.frame();                                    // lay out once
//     h.drag(h.center("row0"), {h.center("row2").x, h.bottom_left("row2").y - 2});
//     EXPECT_EQ(changes, ...);
//
//     h.click(pos, Modifiers::Ctrl());   h.double_click(pos);
//     h.key(Key::S, Modifiers::Command());   h.type("héllo");
//     h.advance(1.6);                    // time passes, then one frame
//     h.request_close();  h.closed();  h.title();  h.cursor();
//
// Frame time advances by `frame_step` (1/60 s) per frame. Times, positions
// and sizes are logical units (the display is 800 × 600 unless set).
// Fonts: ImGui's built-in font at the style's sizes, or the system fonts with
// `HarnessOptions::system_fonts`.

#include "toolkit/app.hpp"
#include "toolkit/context.hpp"
#include "toolkit/dialogs.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/pictures.hpp"

#include "toolkit/rect.hpp"

#include <imgui.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace toolkit {

// How fast the synthetic user is. A person holds a press for about 100 ms,
// lets the pointer rest after pressing before a drag moves, double-clicks
// with presses about 120 ms apart and types about 15 characters a second;
// between inputs, frames come as the shell would run them (only while
// something asks for one). A machine presses and releases in back-to-back
// frames, as automated input does.
enum class Pace { Person, Machine };

// The person's timings, in seconds.
struct PersonTiming {
    double hold = 0.10;        // press to release of a click, key press to release
    double double_hold = 0.05; // each press of a double click
    double double_gap = 0.07;  // release to the second press
    double drag_rest = 0.30;   // press to the first move of a drag
    double drop_rest = 0.15;   // over the target before letting go
    double keystroke = 1.0 / 15.0;
};

struct HarnessOptions {
    Pace pace = Pace::Person;
    PersonTiming person;
    ImVec2 display_size{800, 600};
    double frame_step = 1.0 / 60.0;
    bool system_fonts = false;
    // Run the callback in a bare frame instead of inside the root area.
    bool bare = false;
};

// Texture uploads in the harness: fake handles, counted.
class CountingUploader final : public TextureUploader {
public:
    ImTextureID upload(int width, int height, const unsigned char* rgba) override;
    void release(ImTextureID texture) override;
    int uploads() const { return uploads_; }
    int live() const { return live_; }
    ImVec2 last_size() const { return last_size_; }

private:
    int uploads_ = 0;
    int live_ = 0;
    std::intptr_t next_ = 1;
    ImVec2 last_size_;
};

class Harness {
public:
    explicit Harness(std::function<void()> ui = {}, HarnessOptions options = {});
    // Drives an application object as the shell would.
    explicit Harness(App& app, HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void set_ui(std::function<void()> ui);

    Context& context() { return context_; }
    ScriptedDialogs& dialogs() { return *dialogs_; }
    CountingUploader& textures() { return *uploader_; }

    // --- frames ---------------------------------------------------------
    void frame();
    void frames(int count);
    // Lets `seconds` pass, then runs one frame.
    void advance(double seconds);
    // Lets `seconds` pass as the shell would: frames run while something
    // asks for one at once (a held button, an open drag), none otherwise.
    void rest(double seconds);
    Pace pace() const { return options_.pace; }
    // The system clipboard as the program sees it: what it copied, or what
    // another program put there.
    const std::string& clipboard() const { return clipboard_; }
    void set_clipboard(std::string text) { clipboard_ = std::move(text); }
    void set_pace(Pace pace) { options_.pace = pace; }
    // Runs frames until no input is queued and no frame is due at once
    // (at most `limit`).
    void settle(int limit = 20);
    double time() const { return time_; }
    std::uint64_t frame_count() const { return frames_; }

    // --- pointer ----------------------------------------------------------
    void move_to(ImVec2 pos);
    void pointer_leave();
    void press(PointerButton button = PointerButton::Primary);
    void release(PointerButton button = PointerButton::Primary);
    // Move there, press, hold, release. Modifiers are held around it. At a
    // machine's pace: three frames.
    void click(ImVec2 pos, Modifiers modifiers = {}, PointerButton button = PointerButton::Primary);
    void double_click(ImVec2 pos, Modifiers modifiers = {});
    // Press at `from`, (a person rests,) move to `to` over `steps` frames,
    // rest there, release. Modifiers are held throughout.
    void drag(ImVec2 from, ImVec2 to, int steps = 6, Modifiers modifiers = {});
    void scroll(ImVec2 delta);

    // --- keyboard -----------------------------------------------------------
    // Presses and releases `key` with `modifiers` held (a person holds it).
    void key(Key key, Modifiers modifiers = {});
    void key_down(Key key);
    void key_up(Key key);
    // Holds or lets go of modifier keys (for clicks with Ctrl held and such).
    void hold(Modifiers modifiers);
    void let_go(Modifiers modifiers);
    // Types UTF-8 text (no key presses): a person one character at a time.
    void type(std::string_view text);

    // --- window -------------------------------------------------------------
    // The user clicks the window's close button.
    void request_close();
    // A frame decided to close the window (a close request nobody
    // cancelled). As in the shell, no frames run after that.
    bool closed() const { return closed_; }
    const std::string& title() const { return context_.title(); }
    Cursor cursor() const { return context_.cursor(); }
    std::optional<double> repaint_after() const { return context_.repaint_after(); }

    // --- marks ----------------------------------------------------------------
    // Rectangle recorded by toolkit::mark(name) in the latest frame that did.
    Rect rect(const std::string& name) const;
    bool has_mark(const std::string& name) const { return marks_.contains(name); }
    ImVec2 center(const std::string& name) const { return rect(name).center(); }
    ImVec2 top_left(const std::string& name) const { return rect(name).min; }
    ImVec2 bottom_right(const std::string& name) const { return rect(name).max; }
    ImVec2 bottom_left(const std::string& name) const { return rect(name).bottom_left(); }
    ImVec2 top_right(const std::string& name) const { return rect(name).top_right(); }

    // Used by toolkit::mark.
    static Harness* running();
    void record_mark(const std::string& name, const Rect& rect) { marks_[name] = rect; }

private:
    void deliver();
    bool person() const { return options_.pace == Pace::Person; }
    // Holds for `seconds` at a person's pace; nothing at a machine's.
    void hold_for(double seconds);
    static void modifier_keys(Modifiers modifiers, bool down, InputQueue& queue);

    HarnessOptions options_;
    Context context_;
    ScriptedDialogs* dialogs_ = nullptr;
    CountingUploader* uploader_ = nullptr;
    std::function<void()> ui_;
    App* app_ = nullptr;
    double time_ = 0.0;
    std::uint64_t frames_ = 0;
    bool closed_ = false;
    std::map<std::string, Rect> marks_;
    std::string clipboard_;
};


} // namespace toolkit
