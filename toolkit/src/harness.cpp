/*
 * Runs a user interface without a window, on a simulated clock, with scripted dialogs, counted
 * textures and a private clipboard. Input methods put events in the context's queue and call
 * deliver(), which runs frames until the queue is empty. frame() is the one place where the
 * interface is drawn; while it runs, marks are routed to this harness, and rect() looks them up by
 * name. With person() on, gestures also let simulated time pass between their steps.
 */
#include "toolkit/harness.hpp"

#include <algorithm>

namespace toolkit {
namespace {

// The harness whose frame is being run, or null between frames. It is one variable for the whole
// process, not one per thread.
Harness* running_harness = nullptr;

class CallbackApp final : public App {
public:
    // Keeps a reference, not a copy, so the function must outlive this object; frame() makes one
    // per frame around its own ui_.
    explicit CallbackApp(const std::function<void()>& ui) : ui_(ui) {}
    void ui(Frame&) override {
        if (ui_) ui_();
    }

private:
    const std::function<void()>& ui_;
};

// While a harness runs a frame, marks land in it.
struct Running {
    // Saves the current harness and mark sink before replacing them, so a harness run inside
    // another's frame hands both back on leaving, even when the interface throws.
    explicit Running(Harness* h)
        : previous(running_harness),
          previous_sink(set_mark_sink([h](const std::string& name, const Rect& rect) { h->record_mark(name, rect); })) {
        running_harness = h;
    }
    ~Running() {
        running_harness = previous;
        set_mark_sink(std::move(previous_sink));
    }
    Harness* previous;
    MarkSink previous_sink;
};

} // namespace

// Ignores the pixels and hands out a running number as the texture id, so the id must not be
// followed as a pointer.
ImTextureID CountingUploader::upload(int width, int height, const unsigned char*) {
    ++uploads_;
    ++live_;
    last_size_ = ImVec2(static_cast<float>(width), static_cast<float>(height));
    return reinterpret_cast<ImTextureID>(next_++);
}

void CountingUploader::release(ImTextureID) {
    --live_;
}

Harness::Harness(std::function<void()> ui, HarnessOptions options)
    : options_(options), ui_(std::move(ui)) {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer is taken before ownership moves to the context; it is good only while the
    // context keeps that object. The uploader below is handled the same way.
    dialogs_ = dialogs.get();
    context_.set_dialogs(std::move(dialogs));
    auto uploader = std::make_unique<CountingUploader>();
    uploader_ = uploader.get();
    context_.set_texture_uploader(std::move(uploader));
    const auto files = options_.system_fonts ? find_system_fonts() : std::nullopt;
    context_.fonts().build(*ImGui::GetIO().Fonts, files, context_.style().text_sizes, 1.0f);
    // A clipboard of the harness's own stands in for the system's.
    ImGuiIO& io = ImGui::GetIO();
    // ImGui takes plain function pointers, which cannot capture, so the harness travels as user
    // data. Its address must therefore stay the same for as long as ImGui may call these.
    io.ClipboardUserData = this;
    io.GetClipboardTextFn = [](void* harness) { return static_cast<Harness*>(harness)->clipboard_.c_str(); };
    io.SetClipboardTextFn = [](void* harness, const char* text) {
        static_cast<Harness*>(harness)->clipboard_ = text ? text : "";
    };
}

// The app is borrowed and must outlive the harness. Once app_ is set, frame() runs it and ignores
// ui_.
Harness::Harness(App& app, HarnessOptions options) : Harness(std::function<void()>{}, options) {
    app_ = &app;
}

Harness::~Harness() = default;

Harness* Harness::running() {
    return running_harness;
}

void Harness::set_ui(std::function<void()> ui) {
    ui_ = std::move(ui);
}

// Does nothing once closed. The clock moves first, so the frame sees the new time, and whether to
// close is read after the frame has ended.
void Harness::frame() {
    if (closed_) return;
    Running running(this);
    time_ += options_.frame_step;
    // Fonts are rebuilt before begin_frame because ImGui locks the atlas during a frame.
    // make_current comes before GetIO, since another harness may have left its own ImGui context
    // current.
    if (context_.fonts_outdated(1.0f)) {
        const auto files = options_.system_fonts ? find_system_fonts() : std::nullopt;
        context_.make_current();
        context_.fonts().build(*ImGui::GetIO().Fonts, files, context_.style().text_sizes, 1.0f);
    }
    context_.begin_frame(time_, options_.display_size);
    if (app_) {
        run_app_frame(*app_, context_);
    } else if (options_.bare) {
        // A bare harness calls the function directly, without the App machinery of run_app_frame.
        if (ui_) ui_();
    } else {
        CallbackApp app(ui_);
        run_app_frame(app, context_);
    }
    context_.end_frame();
    ++frames_;
    closed_ = context_.should_close();
}

void Harness::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

// Runs one frame that lands `seconds` later, as frame() adds the last step itself: with a step of
// 0.02, advance(0.5) adds 0.48 and then 0.02. Anything shorter than a step still costs a full
// step.
void Harness::advance(double seconds) {
    time_ += std::max(0.0, seconds - options_.frame_step);
    frame();
}

void Harness::rest(double seconds) {
    const double step = options_.frame_step;
    const double end = time_ + seconds;
    while (!closed_) {
        const auto after = context_.repaint_after();
        if (!after) break;
        // A repaint wanted at once still waits one step, so the loop moves forward.
        const double at = time_ + std::max(*after, step);
        // The small margin keeps a frame due exactly at the end from being lost to rounding.
        if (at > end + 1e-9) break;
        time_ = at - step;
        frame();
    }
    // The next input's frame comes at the end of the rest.
    time_ = std::max(time_, end - step);
}

void Harness::hold_for(double seconds) {
    if (person()) rest(seconds);
}

// Stops when no input is waiting and no repaint is wanted at once; a repaint due later counts as
// settled. `limit` ends the loop for an interface that keeps asking.
void Harness::settle(int limit) {
    for (int i = 0; i < limit && !closed_; ++i) {
        frame();
        const auto after = context_.repaint_after();
        if (!context_.queue().pending() && !(after && *after <= 0.0)) return;
    }
}

// One frame may not be enough, as the queue holds back a second change of the same key or button.
// The test of closed_ is essential: a closed harness runs no frames, so the queue would never
// empty.
void Harness::deliver() {
    do frame();
    while (context_.queue().pending() && !closed_);
}

void Harness::move_to(ImVec2 pos) {
    context_.queue().pointer_move(pos);
    deliver();
}

void Harness::pointer_leave() {
    context_.queue().pointer_left();
    deliver();
}

void Harness::press(PointerButton button) {
    context_.queue().pointer_button(button, true);
    deliver();
}

void Harness::release(PointerButton button) {
    context_.queue().pointer_button(button, false);
    deliver();
}

void Harness::modifier_keys(Modifiers modifiers, bool down, InputQueue& queue) {
    // Command is sent as Ctrl because InputQueue derives command from the Ctrl keys. Asking for
    // both gives a single key.
    if (modifiers.ctrl || modifiers.command) queue.key(Key::LeftCtrl, down);
    if (modifiers.shift) queue.key(Key::LeftShift, down);
    if (modifiers.alt) queue.key(Key::LeftAlt, down);
    if (modifiers.super) queue.key(Key::LeftSuper, down);
}

void Harness::hold(Modifiers modifiers) {
    modifier_keys(modifiers, true, context_.queue());
    deliver();
}

void Harness::let_go(Modifiers modifiers) {
    modifier_keys(modifiers, false, context_.queue());
    deliver();
}

// Each step is delivered on its own, so the pointer is in place before the press and the modifiers
// cover both press and release.
void Harness::click(ImVec2 pos, Modifiers modifiers, PointerButton button) {
    if (modifiers.any()) hold(modifiers);
    move_to(pos);
    press(button);
    hold_for(options_.person.hold);
    release(button);
    if (modifiers.any()) let_go(modifiers);
}

void Harness::double_click(ImVec2 pos, Modifiers modifiers) {
    if (modifiers.any()) hold(modifiers);
    move_to(pos);
    press();
    hold_for(options_.person.double_hold);
    release();
    hold_for(options_.person.double_gap);
    press();
    hold_for(options_.person.double_hold);
    release();
    if (modifiers.any()) let_go(modifiers);
}

void Harness::drag(ImVec2 from, ImVec2 to, int steps, Modifiers modifiers) {
    if (modifiers.any()) hold(modifiers);
    move_to(from);
    press();
    hold_for(options_.person.drag_rest);
    steps = std::max(steps, 1);
    // The pointer passes through every intermediate point: from x 0 to 100 in 4 steps it visits
    // 25, 50, 75 and 100. Passing ImGui's drag threshold on the way is what makes the release not
    // count as a click.
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        move_to(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    frame(); // rest over the target so it can show itself
    hold_for(options_.person.drop_rest);
    release();
    if (modifiers.any()) let_go(modifiers);
}

void Harness::scroll(ImVec2 delta) {
    context_.queue().scroll(delta);
    deliver();
}

// Modifiers go down before the key and up after it, so the key press carries them. Without
// person(), all changes are queued together and the queue splits them: Ctrl and Z go down in one
// frame and up in the next.
void Harness::key(Key key, Modifiers modifiers) {
    modifier_keys(modifiers, true, context_.queue());
    context_.queue().key(key, true);
    if (person()) {
        deliver();
        rest(options_.person.hold);
    }
    context_.queue().key(key, false);
    modifier_keys(modifiers, false, context_.queue());
    deliver();
}

void Harness::key_down(Key key) {
    context_.queue().key(key, true);
    deliver();
}

void Harness::key_up(Key key) {
    context_.queue().key(key, false);
    deliver();
}

void Harness::type(std::string_view text) {
    // Without person() the whole text arrives as one event; otherwise each code point gets frames
    // of its own and a pause after it.
    if (!person()) {
        context_.queue().text(text);
        deliver();
        return;
    }
    // One code point at a time; continuation bytes stay with their lead byte.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        context_.queue().text(text.substr(start, end - start));
        deliver();
        rest(options_.person.keystroke);
        start = end;
    }
}

void Harness::request_close() {
    context_.queue().close_request();
    deliver();
}

// An unknown name gives a default Rect, not an error.
Rect Harness::rect(const std::string& name) const {
    auto it = marks_.find(name);
    return it == marks_.end() ? Rect() : it->second;
}


} // namespace toolkit
