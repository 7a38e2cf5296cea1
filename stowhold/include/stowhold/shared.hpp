#pragma once
// One holder's view of a file that several holders (tabs) may show. Each has
// its own lifecycle document; they share the file's record in the store. A
// holder publishes its text after every operation while others hold the
// record; they see the new version and take it when they have nothing
// unsaved, or are told that the file changed elsewhere. A holder alone on the
// record publishes only a text it has rendered anyway (at a commit or a save)
// and otherwise leaves the record behind, to be caught up before anyone else
// reads it: a keystroke in a large document then costs what it changes.
// Formats whose values share structure between copies publish the value
// itself, which the others take without reading any text.

#include "stowhold/lifecycle.hpp"
#include "stowhold/store.hpp"
#include "stowhold/utf8.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace stowhold {

enum class SyncOutcome {
    NothingNew,
    Taken,            // the holder had nothing unsaved and took the newer text
    ChangedElsewhere, // a newer text waits; the holder must take it or keep its own
};

template <FileFormat T>
class SharedDocument {
public:
    // A document that shares nothing (untitled, or not backed by the store).
    explicit SharedDocument(Document<T> document) : document_(std::move(document)) {}

    // The record knows its holder by address, so moves hand over the place.
    SharedDocument(SharedDocument&& other) noexcept(std::is_nothrow_move_constructible_v<Document<T>>)
        : document_(std::move(other.document_)), handle_(std::exchange(other.handle_, std::nullopt)),
          seen_version_(other.seen_version_), taken_(std::move(other.taken_)),
          taken_value_(std::move(other.taken_value_)), behind_(std::exchange(other.behind_, false)) {
        if (behind_) handle_->leave_behind(this, &catch_up);
    }
    SharedDocument& operator=(SharedDocument&& other) noexcept(std::is_nothrow_move_assignable_v<Document<T>>) {
        if (this == &other) return *this;
        document_ = std::move(other.document_);
        let_go();
        handle_ = std::exchange(other.handle_, std::nullopt);
        seen_version_ = other.seen_version_;
        taken_ = std::move(other.taken_);
        taken_value_ = std::move(other.taken_value_);
        behind_ = std::exchange(other.behind_, false);
        if (behind_) handle_->leave_behind(this, &catch_up);
        return *this;
    }
    SharedDocument(const SharedDocument&) = delete;
    SharedDocument& operator=(const SharedDocument&) = delete;
    // Edits never published go with their holder.
    ~SharedDocument() { let_go(); }

    // A document of the record's text, tied to its file and watching it.
    static Result<SharedDocument, ParseError<T>> open(DocHandle handle) {
        handle.catch_up();
        const std::uint64_t version = handle.version();
        if constexpr (shares_values) {
            if (const auto value = handle.read_value(&render_value)) {
                Document<T> document(*static_cast<const T*>(value.get()));
                document.set_path(handle.path());
                return SharedDocument(std::move(document), std::move(handle), version);
            }
        }
        auto loaded = T::load(*handle.read_shared());
        if (!loaded) return failure(loaded.error());
        Document<T> document(std::move(loaded).value());
        if constexpr (shares_values) handle.offer_value(std::make_shared<const T>(document.value()), &render_value, version);
        document.set_path(handle.path());
        return SharedDocument(std::move(document), std::move(handle), version);
    }

    const Document<T>& document() const { return document_; }
    const std::optional<DocHandle>& handle() const { return handle_; }
    std::uint64_t seen_version() const { return seen_version_; }

    // Runs an operation on the document, then publishes its text, so that the
    // other holders learn of every change in the same frame.
    template <class Op>
    std::invoke_result_t<Op, Document<T>&> edit(Op&& op) {
        if constexpr (std::is_void_v<std::invoke_result_t<Op, Document<T>&>>) {
            std::invoke(std::forward<Op>(op), document_);
            publish_changes();
        } else {
            decltype(auto) result = std::invoke(std::forward<Op>(op), document_);
            publish_changes();
            return result;
        }
    }

    // Writes the document's text into the record when this holder changed
    // it. Nothing is published while a newer version from another holder
    // waits, nor a text that is not UTF-8. A text taken from the record is
    // not this holder's change, even where it renders differently from what
    // was read (a value with a line break reads back as two entries):
    // publishing that would hand another holder's edit back to it as someone
    // else's, and round and round. Alone on the record, a text yet to be
    // rendered is left for whoever comes to read it.
    void publish_changes() {
        if (!handle_ || handle_->version() != seen_version_) return;
        if (handle_->holders() <= 1 && !document_.value_text_at_hand()) {
            if (!behind_) handle_->leave_behind(this, &catch_up);
            behind_ = true;
            return;
        }
        publish_text();
    }

    // Keeps this holder's version against a newer one published elsewhere.
    void publish_over() {
        if (handle_) seen_version_ = handle_->version();
        forget_taken();
        publish_text();
    }

    // Takes the record's text as a fresh, clean state. False (and nothing
    // changes) without a handle or when the text does not parse.
    bool take_handle_version() {
        if (!handle_) return false;
        handle_->catch_up(this);
        const std::uint64_t version = handle_->version();
        if constexpr (shares_values) {
            if (auto value = handle_->read_value(&render_value)) {
                auto taken = std::static_pointer_cast<const T>(std::move(value));
                seen_version_ = version;
                document_.adopt_shared(*taken);
                taken_value_ = std::move(taken);
                settle();
                return true;
            }
        }
        auto loaded = T::load(*handle_->read_shared());
        if (!loaded) return false;
        seen_version_ = version;
        document_.adopt(std::move(loaded).value());
        remember_taken();
        settle();
        return true;
    }

    // Catches up with the other holders, once per frame.
    SyncOutcome sync() {
        if (!handle_) return SyncOutcome::NothingNew;
        handle_->catch_up(this);
        if (handle_->version() == seen_version_) return SyncOutcome::NothingNew;
        if (!document_.is_modified())
            return take_handle_version() ? SyncOutcome::Taken : SyncOutcome::ChangedElsewhere;
        return SyncOutcome::ChangedElsewhere;
    }

    // Moves onto another file's record (after saving under a new path).
    void attach(DocHandle handle) {
        handle.catch_up();
        document_.set_path(handle.path());
        let_go();
        handle_ = std::move(handle);
        handle_->add_holder();
        seen_version_ = handle_->version();
        // The text is this holder's to publish, whatever the record held.
        forget_taken();
        publish_changes();
    }

private:
    SharedDocument(Document<T> document, DocHandle handle, std::uint64_t version)
        : document_(std::move(document)), handle_(std::move(handle)), seen_version_(version) {
        remember_taken();
        handle_->add_holder();
    }

    // Formats whose copies share structure publish their values: another
    // holder takes one as it is, and its text is rendered only when someone
    // reads the record's text (a save, a holder of another kind).
    static constexpr bool shares_values = Document<T>::compares_without_text;

    static std::shared_ptr<const std::string> render_value(const void* value) {
        return std::make_shared<const std::string>(static_cast<const T*>(value)->store());
    }

    void remember_taken() {
        if constexpr (shares_values)
            taken_value_ = std::make_shared<const T>(document_.value());
        else
            taken_ = document_.shared_value_text();
    }
    void forget_taken() {
        taken_ = {};
        taken_value_.reset();
    }

    static void catch_up(void* holder) {
        auto* self = static_cast<SharedDocument*>(holder);
        self->behind_ = false;
        if (self->handle_ && self->handle_->version() == self->seen_version_) self->publish_text();
    }

    // The record no longer waits on this holder.
    void settle() {
        if (behind_ && handle_) handle_->drop_behind(this);
        behind_ = false;
    }

    void let_go() {
        if (!handle_) return;
        settle();
        handle_->remove_holder();
        handle_.reset();
    }

    void publish_text() {
        if (!handle_ || handle_->version() != seen_version_) return;
        if constexpr (shares_values) {
            // Values come from text that was UTF-8 and from the interface's
            // own UTF-8 input, so their text needs no check here.
            const T& value = document_.value();
            if (taken_value_ && T::same_text(value, *taken_value_)) {
                settle();
                return;
            }
            auto published = std::make_shared<const T>(value);
            handle_->write_value(published, &render_value);
            taken_value_ = std::move(published);
            seen_version_ = handle_->version();
            settle();
            return;
        }
        const auto text = document_.shared_value_text();
        if (text == taken_ || (taken_ && *text == *taken_)) {
            settle();
            return;
        }
        const auto current = handle_->read_shared();
        if (current != text) {
            if (!is_valid_utf8(*text)) return;
            if (*current != *text) handle_->write_shared(text);
        }
        taken_ = text;
        seen_version_ = handle_->version();
        settle();
    }

    using Text = decltype(std::declval<const Document<T>&>().shared_value_text());

    Document<T> document_;
    std::optional<DocHandle> handle_;
    std::uint64_t seen_version_ = 0;
    // The text as it stood when this holder last took or published the
    // record's: only a change from it is this holder's own.
    Text taken_;
    // The same for formats that publish values.
    std::shared_ptr<const T> taken_value_;
    // The record is behind this holder's text, and knows how to catch up.
    bool behind_ = false;
};

} // namespace stowhold
