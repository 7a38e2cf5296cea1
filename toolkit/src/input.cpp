/*
 * Answers questions about one frame's input by scanning an ordered list of events.
 * InputQueue::begin_frame resets the object, then fills in the events, pointer and modifiers. The
 * queries leave the list alone except consume_key(), which removes what it finds, so the order in
 * which callers ask matters.
 */
#include "toolkit/input.hpp"

namespace toolkit {

// Counts repeats and ignores modifiers; a press already consumed is no longer seen.
bool FrameInput::key_pressed(Key key) const {
    for (const Event& e : events_)
        if (const auto* press = std::get_if<KeyPress>(&e); press && press->key == key) return true;
    return false;
}

// Takes only the first press whose modifiers match exactly, so a second press of the same key
// stays for another caller. Returning right after the erase avoids using the invalidated iterator.
bool FrameInput::consume_key(Modifiers modifiers, Key key) {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        const auto* press = std::get_if<KeyPress>(&*it);
        if (press && press->key == key && press->modifiers.matches_exactly(modifiers)) {
            events_.erase(it);
            return true;
        }
    }
    return false;
}

bool FrameInput::pointer_pressed(PointerButton button) const {
    for (const Event& e : events_)
        if (const auto* b = std::get_if<PointerButtonEvent>(&e); b && b->pressed && b->button == button)
            return true;
    return false;
}

bool FrameInput::any_pointer_pressed() const {
    for (const Event& e : events_)
        if (const auto* b = std::get_if<PointerButtonEvent>(&e); b && b->pressed) return true;
    return false;
}

bool FrameInput::pointer_released(PointerButton button) const {
    for (const Event& e : events_)
        if (const auto* b = std::get_if<PointerButtonEvent>(&e); b && !b->pressed && b->button == button)
            return true;
    return false;
}

// A click is a release whose press was not dragged; the queue sets that flag.
bool FrameInput::any_click() const {
    for (const Event& e : events_)
        if (const auto* b = std::get_if<PointerButtonEvent>(&e); b && !b->pressed && b->click) return true;
    return false;
}

std::string FrameInput::text() const {
    std::string all;
    for (const Event& e : events_)
        if (const auto* t = std::get_if<TextInput>(&e)) all += t->text;
    return all;
}

// Pointer and modifiers are not cleared here, as begin_frame sets both anew.
void FrameInput::reset(double time, std::uint64_t pass_nr) {
    events_.clear();
    time_ = time;
    pass_nr_ = pass_nr;
    close_requested_ = false;
}

} // namespace toolkit
