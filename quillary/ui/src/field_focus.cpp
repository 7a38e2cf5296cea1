#include "quillary/field_focus.hpp"

#include "arbolet/ids.hpp"
#include "arbolet/node.hpp"
#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/memory.hpp"
#include "toolkit/text_edit.hpp"

#include <variant>

namespace quillary {

namespace {

// A request not honoured by then was for a field that is gone.
constexpr std::uint64_t request_frames = 30;

const SharedList<Entry>* entries_at(const Document& document, const arbolet::NodePath& path) {
    if (path.empty()) return &document.entries;
    const Section* section = arbolet::node_at(document.sections, path);
    return section != nullptr ? &section->entries : nullptr;
}

// +1 for Tab, -1 for Shift+Tab, taken from this frame's input; 0 for none.
int tab_pressed() {
    int step = 0;
    toolkit::input().consume_keys([&](const toolkit::KeyPress& press) {
        if (press.key != toolkit::Key::Tab || press.modifiers.command || press.modifiers.alt) return false;
        step = press.modifiers.shift ? -1 : +1;
        return true;
    });
    return step;
}

} // namespace

FieldFocus& FieldFocus::current() {
    return toolkit::memory().get_or_insert<FieldFocus>(toolkit::derive_id(toolkit::current_id(), "quillary::fields"));
}

void FieldFocus::ask(FieldSpot spot, toolkit::Id tree, arbolet::Selection* selection) {
    if (!spot.path.empty()) {
        arbolet::set_open(toolkit::context(), tree, spot.path, true);
        // The tree draws the selected row wherever it is and scrolls to it,
        // so that the section's entries are drawn.
        if (selection && selection->primary() != spot.path) selection->select(spot.path);
        if (selection) selection->reveal = true;
    }
    asked_ = std::move(spot);
    asked_at_ = toolkit::input().pass_nr();
}

bool FieldFocus::take(const FieldSpot& spot) {
    if (asked_ != spot) return false;
    asked_.reset();
    return true;
}

void FieldFocus::leave(const FieldSpot& from, arbolet::Selection* selection) {
    toolkit::end_text_edit();
    if (selection && !from.path.empty()) selection->select(from.path);
}

void FieldFocus::walk(const Document& document, toolkit::Id tree, arbolet::Selection* selection) {
    holder_ = std::exchange(holder_now_, std::nullopt);
    if (asked_ && toolkit::input().pass_nr() - asked_at_ > request_frames) asked_.reset();

    // The field that holds the keyboard, if it is one of the view's.
    const std::optional<toolkit::Id> focus = toolkit::keyboard_focus();
    const bool own_field = focus && holder_ && holder_->field == *focus;
    if (focus && !own_field) return; // another field's keys (find, rename)

    // Return on a selected section: to its first field.
    if (selection && selection->activated) {
        selection->activated = false;
        if (!focus && selection->primary()) {
            const SharedList<Entry>* entries = entries_at(document, *selection->primary());
            if (entries && !entries->empty()) ask({*selection->primary(), 0, false}, tree, selection);
        }
    }

    const int step = tab_pressed();
    if (step == 0) return;
    if (own_field) {
        const FieldSpot& at = holder_->spot;
        const SharedList<Entry>* entries = entries_at(document, at.path);
        const std::size_t count = entries ? entries->size() : 0;
        if (step > 0) {
            if (!at.value)
                ask({at.path, at.entry, true}, tree, selection);
            else if (at.entry + 1 < count)
                ask({at.path, at.entry + 1, false}, tree, selection);
            else
                leave(at, selection);
        } else {
            if (at.value)
                ask({at.path, at.entry, false}, tree, selection);
            else if (at.entry > 0 && at.entry - 1 < count)
                ask({at.path, at.entry - 1, true}, tree, selection);
            else
                leave(at, selection);
        }
        return;
    }
    // From the tree into the selected section's fields, or with nothing
    // selected into the document's own; a document without any of those
    // selects its first section.
    const arbolet::NodePath path =
        selection && selection->primary() ? *selection->primary() : arbolet::NodePath{};
    const SharedList<Entry>* entries = entries_at(document, path);
    if (entries && !entries->empty()) {
        ask(step > 0 ? FieldSpot{path, 0, false} : FieldSpot{path, entries->size() - 1, true}, tree, selection);
    } else if (path.empty() && selection && !document.sections.empty()) {
        selection->select({0});
    }
}

} // namespace quillary
