#pragma once
// The keyboard among the document view's fields. The view notes which field
// holds the keyboard as it draws, and gives it to a field asked for when that
// field is next drawn: Tab and Shift+Tab walk the fields of one entry list
// (from the tree into the selected section's and back out), Return on a
// selected section goes to its first field, and a new entry's key takes the
// keyboard.

#include "quillary/document.hpp"

#include "arbolet/path.hpp"
#include "arbolet/selection.hpp"
#include "toolkit/id.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillary {

// One field of the view: the key or the value of an entry of the list at
// `path` (empty for the document's own entries).
struct FieldSpot {
    arbolet::NodePath path;
    std::size_t entry = 0;
    bool value = false;
    friend bool operator==(const FieldSpot&, const FieldSpot&) = default;
};

class FieldFocus {
public:
    // The record of the view drawn in the current id scope, kept in the
    // toolkit's memory.
    static FieldFocus& current();

    // Asks `spot` to take the keyboard when it is next drawn, which the
    // view makes sure of within a few frames (its section is opened and
    // scrolled to); the tree `tree` shows it.
    void ask(FieldSpot spot, toolkit::Id tree, arbolet::Selection* selection);
    // The field asked for, while the request stands.
    const std::optional<FieldSpot>& asked() const { return asked_; }

    // --- for the view, while it draws ------------------------------------
    // At the start of a pass: Tab, Shift+Tab and Return on `document`.
    void walk(const Document& document, toolkit::Id tree, arbolet::Selection* selection);
    // Whether `spot` is to take the keyboard now; the request is then taken.
    bool take(const FieldSpot& spot);
    // `spot` holds the keyboard in this pass, as the field `field`.
    void held(FieldSpot spot, toolkit::Id field) { holder_now_ = Holder{std::move(spot), field}; }

private:
    struct Holder {
        FieldSpot spot;
        toolkit::Id field = 0;
    };
    void leave(const FieldSpot& from, arbolet::Selection* selection);

    std::optional<FieldSpot> asked_;
    std::uint64_t asked_at_ = 0; // the pass of the request
    std::optional<Holder> holder_;     // as of the last pass
    std::optional<Holder> holder_now_; // found in this pass
};

} // namespace quillary
