#include "toolkit/context.hpp"

#include "toolkit/dialogs.hpp"
#include "toolkit/pictures.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace toolkit {
namespace {

// Frames drawn after input so that hover states and sizes that ImGui takes
// from the previous frame catch up.
constexpr int settle_after_input = 2;

// ImGui blinks the text cursor with a 1.2 s period, visible for the first 0.8 s.
constexpr float blink_period = 1.2f;
constexpr float blink_visible = 0.8f;

[[noreturn]] void no_context(const char* what) {
    std::fprintf(stderr, "toolkit: %s called without a toolkit context\n", what);
    std::abort();
}

} // namespace

Context::Context() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    (void)previous;
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.UserData = this;
    io.ConfigInputTextCursorBlink = true;
    InputQueue::install_key_map(io);
    dark_ = default_style(Theme::Dark);
    light_ = default_style(Theme::Light);
    dialogs_ = std::make_unique<ScriptedDialogs>();
}

Context::~Context() {
    pictures_.reset();
    if (ImGui::GetCurrentContext() == imgui_) ImGui::SetCurrentContext(nullptr);
    ImGui::DestroyContext(imgui_);
}

Context* Context::current() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    return static_cast<Context*>(ImGui::GetIO().UserData);
}

void Context::make_current() {
    ImGui::SetCurrentContext(imgui_);
}

void Context::begin_frame(double now, ImVec2 display_size) {
    make_current();
    ImGuiIO& io = ImGui::GetIO();
    if (start_time_ < 0.0) {
        start_time_ = now;
        last_time_ = now - 1.0 / 60.0;
    }
    // ImGui asserts on a zero or negative step.
    const double t = std::max(now, last_time_ + 1e-4);
    io.DeltaTime = static_cast<float>(t - last_time_);
    last_time_ = t;
    frame_time_ = t - start_time_;
    io.DisplaySize = ImVec2(std::max(display_size.x, 1.0f), std::max(display_size.y, 1.0f));

    if (style_dirty_) {
        ImGui::GetStyle() = style().imgui;
        style_dirty_ = false;
    }
    if (ImFont* body = fonts_.get(TextStyle::Body)) io.FontDefault = body;

    ++pass_nr_;
    had_input_ = queue_.begin_frame(io, input_, frame_time_, pass_nr_, !text_field_undo_);
    keys_to_popup(io);
    cursor_request_ = Cursor::Default;
    cancel_close_ = false;
    should_close_ = false;
    if (repaint_at_ && *repaint_at_ <= frame_time_) repaint_at_.reset();
    in_frame_ = true;
    ImGui::NewFrame();
}

// While a popup is open (a menu, a colour picker, a list) it has the
// keyboard, as a person expects of one: the arrows walk it, Return picks,
// Escape closes the innermost. ImGui's keyboard navigation does that; it is
// on only then, so that everywhere else the keys stay the application's, and
// the plain keys it takes reach no other reader of this frame's input.
void Context::keys_to_popup(ImGuiIO& io) {
    const ImGuiContext& g = *imgui_;
    menu_step_ = 0;
    const ImGuiWindow* top = g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
    const bool popup = g.OpenPopupStack.Size > 0 && !(top && (top->Flags & ImGuiWindowFlags_Modal));
    if (!popup) {
        held_back_.reset();
        if (io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) {
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
            // No keyboard highlight left behind on what the popup returned to.
            imgui_->NavDisableHighlight = true;
        }
        return;
    }
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // A popup opened by the pointer has its first item under the keyboard,
    // not shown yet: the first Down shows it instead of going past it, and
    // ImGui sees nothing of that Down until it is let go.
    if (held_back_ && !io.KeysDown[static_cast<int>(*held_back_)]) held_back_.reset();
    const bool fresh_down = input_.consume_keys([](const KeyPress& press) {
        return press.key == Key::Down && !press.repeat && !press.modifiers.any();
    }) > 0;
    if (fresh_down && g.NavDisableHighlight && g.NavId != 0 && g.NavWindow &&
        (g.NavWindow->Flags & ImGuiWindowFlags_Popup)) {
        imgui_->NavDisableHighlight = false;
        held_back_ = Key::Down;
    }
    if (held_back_) io.KeysDown[static_cast<int>(*held_back_)] = false;
    // Left and Right would take a menu's keyboard back to the menu bar and
    // close the menu under it; they walk to the menu beside (menu_step).
    if (g.NavWindow && (g.NavWindow->Flags & ImGuiWindowFlags_ChildMenu)) {
        io.KeysDown[static_cast<int>(Key::Left)] = false;
        io.KeysDown[static_cast<int>(Key::Right)] = false;
        for (const Event& event : input_.events()) {
            const auto* press = std::get_if<KeyPress>(&event);
            if (!press || press->modifiers.any()) continue;
            if (press->key == Key::Left) menu_step_ = -1;
            if (press->key == Key::Right) menu_step_ = +1;
        }
        // The pointer resting over the bar would take the menu back.
        if (menu_step_ != 0) imgui_->NavDisableMouseHover = true;
    }
    // ImGui picks with Space; in a menu a person presses Return.
    if (io.KeysDown[static_cast<int>(Key::Enter)] || io.KeysDown[static_cast<int>(Key::KeypadEnter)])
        io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    input_.consume_keys([](const KeyPress& press) { return !press.modifiers.command && !press.modifiers.alt; });
}

void Context::end_frame() {
    ImGui::Render();
    in_frame_ = false;

    cursor_ = cursor_request_;
    if (cursor_ == Cursor::Default) {
        switch (ImGui::GetMouseCursor()) {
        case ImGuiMouseCursor_None: cursor_ = Cursor::Hidden; break;
        case ImGuiMouseCursor_TextInput: cursor_ = Cursor::TextInput; break;
        case ImGuiMouseCursor_ResizeEW: cursor_ = Cursor::ResizeHorizontal; break;
        case ImGuiMouseCursor_ResizeNS: cursor_ = Cursor::ResizeVertical; break;
        case ImGuiMouseCursor_Hand: cursor_ = Cursor::Hand; break;
        case ImGuiMouseCursor_NotAllowed: cursor_ = Cursor::NotAllowed; break;
        default: cursor_ = Cursor::Arrow; break;
        }
    }

    if (input_.close_requested() && !cancel_close_) should_close_ = true;
    if (close_command_) {
        close_command_ = false;
        queue_.close_request();
    }

    // When is the next frame wanted?
    if (had_input_) settle_frames_ = settle_after_input;
    std::optional<double> next = repaint_at_;
    auto at = [&](double t) { next = next ? std::min(*next, t) : t; };
    if (queue_.pending()) at(frame_time_);
    if (settle_frames_ > 0) {
        --settle_frames_;
        at(frame_time_);
    }
    const ImGuiContext& g = *imgui_;
    if (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID && g.IO.ConfigInputTextCursorBlink) {
        // Wake up when the blinking cursor changes from shown to hidden or back.
        const float phase = std::fmod(std::max(g.InputTextState.CursorAnim, 0.0f), blink_period);
        const float until = phase < blink_visible ? blink_visible - phase : blink_period - phase;
        at(frame_time_ + until + 0.01);
    }
    // ImGui's own activity: a held button (drags, scroll bars), an open
    // drag and drop, or windows whose size settles over two frames.
    if (g.ActiveId != 0 && g.ActiveId != g.InputTextState.ID) at(frame_time_);
    if (g.DragDropActive) at(frame_time_);
    // A window that fits its content is measured in its first frame and
    // shown in the next; make sure that next frame comes without input.
    for (const ImGuiWindow* window : g.Windows)
        if (window->Active && (window->HiddenFramesCanSkipItems > 0 || window->HiddenFramesCannotSkipItems > 0)) {
            at(frame_time_);
            break;
        }
    if (next)
        repaint_after_ = std::max(0.0, *next - frame_time_);
    else
        repaint_after_.reset();
}

void Context::request_repaint_after(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    const double at = frame_time_ + seconds;
    if (!repaint_at_ || at < *repaint_at_) repaint_at_ = at;
}

void Context::set_title(std::string title) {
    if (title == title_ && !title_pending_) return;
    title_ = std::move(title);
    title_pending_ = true;
}

std::optional<std::string> Context::take_title() {
    if (!title_pending_) return std::nullopt;
    title_pending_ = false;
    return title_;
}

void Context::close() {
    close_command_ = true;
}

void Context::cancel_close() {
    cancel_close_ = true;
}

void Context::set_styles(Style dark, Style light) {
    dark_ = std::move(dark);
    light_ = std::move(light);
    style_dirty_ = true;
}

void Context::set_theme(Theme theme) {
    if (theme_ == theme) return;
    theme_ = theme;
    style_dirty_ = true;
}

bool Context::fonts_outdated(float scale) const {
    return !fonts_.built() || fonts_.sizes() != style().text_sizes || fonts_.scale() != scale;
}

Dialogs& Context::dialogs() {
    return *dialogs_;
}

void Context::set_dialogs(std::unique_ptr<Dialogs> dialogs) {
    dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<ScriptedDialogs>();
}

void Context::set_pictures(std::unique_ptr<Pictures> pictures) {
    pictures_ = std::move(pictures);
}

void Context::set_texture_uploader(std::unique_ptr<TextureUploader> uploader) {
    pictures_.reset();
    uploader_ = std::move(uploader);
}

Context& context() {
    Context* c = Context::current();
    if (!c) no_context("toolkit::context()");
    return *c;
}

FrameInput& input() { return context().input(); }
Memory& memory() { return context().memory(); }
const Style& style() { return context().style(); }
void request_repaint() { context().request_repaint(); }
void request_repaint_after(double seconds) { context().request_repaint_after(seconds); }

} // namespace toolkit
