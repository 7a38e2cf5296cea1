/*
 * Collects raw input as it arrives and deals it out to frames, so that no frame sees the same key
 * or button change twice. The input methods drop changes that alter nothing and append the rest;
 * begin_frame() takes events from the front until one has to wait, then gives FrameInput and ImGui
 * the same resulting state. Two sets of state are kept: key_down_ and button_down_ follow what was
 * queued, while the applied_ members follow what frames have been shown.
 */
#include "toolkit/input_queue.hpp"

#include "linecomb/utf8.hpp"

#include <cfloat>
#include <cmath>

namespace toolkit {
namespace {

constexpr int key_count = static_cast<int>(Key::Count);

bool down_of(const std::array<bool, key_count>& keys, Key a, Key b) {
    return keys[static_cast<int>(a)] || keys[static_cast<int>(b)];
}

} // namespace

InputQueue::InputQueue() = default;

Modifiers InputQueue::modifiers_of(const std::array<bool, key_count>& down) {
    Modifiers m;
    m.ctrl = down_of(down, Key::LeftCtrl, Key::RightCtrl);
    m.shift = down_of(down, Key::LeftShift, Key::RightShift);
    m.alt = down_of(down, Key::LeftAlt, Key::RightAlt);
    m.super = down_of(down, Key::LeftSuper, Key::RightSuper);
    // Command is simply Ctrl here, so a shortcut that asks for command must expect ctrl to be set
    // as well.
    m.command = m.ctrl;
    return m;
}

void InputQueue::key(Key key, bool down, bool repeat) {
    const int i = static_cast<int>(key);
    // Rejects index 0 as well as values out of range, so every index stored in the queue fits the
    // tables.
    if (i <= 0 || i >= key_count) return;
    // A release of a key that is not down (focus came back with it held
    // elsewhere) changes nothing.
    if (!down && !key_down_[i]) return;
    // A second press without a release between is treated as a repeat, which begin_frame does not
    // hold back as a new change.
    if (down && key_down_[i] && !repeat) repeat = true;
    key_down_[i] = down;
    queue_.push_back(KeyChange{key, down, repeat});
}

void InputQueue::text(std::string_view utf8) {
    if (!utf8.empty()) queue_.push_back(Text{std::string(utf8)});
}

void InputQueue::text(char32_t codepoint) {
    // Control characters come as keys; surrogates and out-of-range values are not text.
    if (codepoint < 0x20 || codepoint == 0x7F || (codepoint >= 0xD800 && codepoint <= 0xDFFF) ||
        codepoint > 0x10FFFF)
        return;
    std::string s;
    linecomb::append_utf8(s, codepoint);
    queue_.push_back(Text{std::move(s)});
}

void InputQueue::pointer_move(ImVec2 pos) { queue_.push_back(Move{pos}); }
void InputQueue::pointer_left() { queue_.push_back(Left{}); }

void InputQueue::pointer_button(PointerButton button, bool down) {
    const int i = static_cast<int>(button);
    // A change to the state the button is already in is dropped, so presses and releases alternate
    // in the queue.
    if (i < 0 || i >= pointer_button_count || button_down_[i] == down) return;
    button_down_[i] = down;
    queue_.push_back(Button{button, down});
}

void InputQueue::scroll(ImVec2 delta) { queue_.push_back(Scroll{delta}); }
void InputQueue::close_request() { queue_.push_back(Close{}); }

// Queues ordinary releases for whatever is down, so frames see them in order after the input
// already waiting. key() and pointer_button() clear the state as they go.
void InputQueue::release_all() {
    for (int i = 1; i < key_count; ++i)
        if (key_down_[i]) key(static_cast<Key>(i), false);
    for (int b = 0; b < pointer_button_count; ++b)
        if (button_down_[b]) pointer_button(static_cast<PointerButton>(b), false);
}

// ImGui's KeyMap holds indices into KeysDown, and begin_frame fills KeysDown by Key value, so the
// entry for each ImGui key is that value.
void InputQueue::install_key_map(ImGuiIO& io) {
    auto map = [&](ImGuiKey_ imgui, Key key) { io.KeyMap[imgui] = static_cast<int>(key); };
    map(ImGuiKey_Tab, Key::Tab);
    map(ImGuiKey_LeftArrow, Key::Left);
    map(ImGuiKey_RightArrow, Key::Right);
    map(ImGuiKey_UpArrow, Key::Up);
    map(ImGuiKey_DownArrow, Key::Down);
    map(ImGuiKey_PageUp, Key::PageUp);
    map(ImGuiKey_PageDown, Key::PageDown);
    map(ImGuiKey_Home, Key::Home);
    map(ImGuiKey_End, Key::End);
    map(ImGuiKey_Insert, Key::Insert);
    map(ImGuiKey_Delete, Key::Delete);
    map(ImGuiKey_Backspace, Key::Backspace);
    map(ImGuiKey_Space, Key::Space);
    map(ImGuiKey_Enter, Key::Enter);
    map(ImGuiKey_Escape, Key::Escape);
    map(ImGuiKey_KeyPadEnter, Key::KeypadEnter);
    map(ImGuiKey_A, Key::A);
    map(ImGuiKey_C, Key::C);
    map(ImGuiKey_V, Key::V);
    map(ImGuiKey_X, Key::X);
    map(ImGuiKey_Y, Key::Y);
    map(ImGuiKey_Z, Key::Z);
}

// A `break` in the loop leaves the event at the front for the next frame, and everything behind it
// waits too, which keeps the order of input. A quick press and release of one key thus takes two
// frames. Returns whether any event was taken.
bool InputQueue::begin_frame(ImGuiIO& io, FrameInput& out, double time, std::uint64_t pass_nr,
                             bool suppress_text_undo) {
    out.reset(time, pass_nr);

    // What changed in this frame so far; a second change of the same thing
    // waits for the next frame.
    std::array<bool, key_count> key_changed{};
    std::array<bool, pointer_button_count> button_changed{};
    bool any_button_changed = false;
    // ImGui gets keys as a state and characters as a list, with no order between them. Text that
    // follows an editing key therefore waits a frame, while text ahead of such a key may share one
    // with it.
    bool editing_key_changed = false;
    ImVec2 wheel(0, 0);

    const float threshold = io.MouseDragThreshold;
    bool took_any = false;
    while (!queue_.empty()) {
        Raw& raw = queue_.front();
        if (auto* k = std::get_if<KeyChange>(&raw)) {
            const int i = static_cast<int>(k->key);
            if (k->repeat && !k->down) break; // cannot happen; keeps the cases exhaustive
            // Repeats are exempt, so several may go into one frame, each with its own KeyPress.
            if (!k->repeat && key_changed[i]) break;
            if (!k->repeat) {
                key_changed[i] = true;
                applied_key_[i] = k->down;
                if (is_editing_key(k->key)) editing_key_changed = true;
            }
            // Modifiers are read from the applied state at this point in the queue, so a Ctrl
            // queued after the key does not count for it. Modifier keys themselves give no
            // KeyPress.
            if (k->down && !is_modifier_key(k->key))
                out.push(KeyPress{k->key, modifiers_of(applied_key_), k->repeat});
        } else if (auto* t = std::get_if<Text>(&raw)) {
            if (editing_key_changed) break;
            out.push(TextInput{std::move(t->utf8)});
        } else if (auto* m = std::get_if<Move>(&raw)) {
            // ImGui is told one pointer position per frame, so a move after a button change waits;
            // otherwise the click would seem to happen at the new place.
            if (any_button_changed) break;
            applied_pointer_ = m->pos;
            for (int b = 0; b < pointer_button_count; ++b) {
                if (!applied_button_[b]) continue;
                const float dx = m->pos.x - press_pos_[b].x, dy = m->pos.y - press_pos_[b].y;
                // With a threshold of 6, a press at (10, 10) and a move to (14, 15) give a
                // distance of about 6.4, which is a drag. The flag stays set if the pointer comes
                // back and is cleared by the next press.
                if (std::sqrt(dx * dx + dy * dy) > threshold) dragged_[b] = true;
            }
        } else if (std::get_if<Left>(&raw)) {
            if (any_button_changed) break;
            applied_pointer_.reset();
        } else if (auto* b = std::get_if<Button>(&raw)) {
            const int i = static_cast<int>(b->button);
            // Only the same button has to wait; two different buttons may change in one frame.
            if (button_changed[i]) break;
            button_changed[i] = true;
            any_button_changed = true;
            applied_button_[i] = b->down;
            // Minus FLT_MAX is ImGui's mark for no mouse position, used when the pointer has left.
            const ImVec2 pos = applied_pointer_.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
            PointerButtonEvent event{b->button, b->down, pos, modifiers_of(applied_key_), false};
            if (b->down) {
                press_pos_[i] = pos;
                dragged_[i] = false;
            } else {
                // Decided on release, from the drag flag gathered since the press.
                event.click = !dragged_[i];
            }
            out.push(event);
        } else if (auto* s = std::get_if<Scroll>(&raw)) {
            wheel.x += s->delta.x;
            wheel.y += s->delta.y;
        } else if (std::get_if<Close>(&raw)) {
            out.set_close_requested(true);
        }
        // Popped only after it has been handled, because the cases above refer into the front
        // element.
        queue_.pop_front();
        took_any = true;
    }

    const Modifiers mods = modifiers_of(applied_key_);
    out.set_pointer(applied_pointer_);
    out.set_modifiers(mods);

    // ImGui sees the same state.
    for (int i = 0; i < key_count; ++i) io.KeysDown[i] = applied_key_[i];
    io.KeyCtrl = mods.ctrl;
    io.KeyShift = mods.shift;
    io.KeyAlt = mods.alt;
    io.KeySuper = mods.super;
    for (int b = 0; b < pointer_button_count; ++b) io.MouseDown[b] = applied_button_[b];
    io.MousePos = applied_pointer_.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
    // Added to, not assigned, as ImGui clears the wheel itself at the end of its frame.
    io.MouseWheel += wheel.y;
    io.MouseWheelH += wheel.x;
    for (const Event& e : out.events())
        if (const auto* t = std::get_if<TextInput>(&e)) io.AddInputCharactersUTF8(t->text.c_str());

    // With the command modifier held, ImGui's text fields would run their own
    // undo on Z and Y; unmapping the two keys for this frame stops that.
    const bool hide = suppress_text_undo && mods.command;
    // Both entries are written every frame, so the keys come back as soon as command is let go.
    // FrameInput still reports the presses.
    io.KeyMap[ImGuiKey_Z] = hide ? -1 : static_cast<int>(Key::Z);
    io.KeyMap[ImGuiKey_Y] = hide ? -1 : static_cast<int>(Key::Y);
    return took_any;
}

} // namespace toolkit
