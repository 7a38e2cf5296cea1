#pragma once
// One holder's view of a file that several holders (tabs) may show. Each has
// its own lifecycle document; they share the file's record in the store. A
// holder publishes its value after every operation while others hold the
// record; they see the new version and take the value as it is (its text is
// rendered only should someone read it) when they have nothing unsaved, or
// are told that the file changed elsewhere. A holder alone on the record
// publishes only a value whose text it has rendered anyway (at a save) and
// otherwise leaves the record behind, to be caught up before anyone else
// reads it: a keystroke in a large document then costs what it changes.

#include "stowhold/lifecycle.hpp"
#include "stowhold/store.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace stowhold {

enum class SyncOutcome {
    NothingNew,
    Taken,            // the holder had nothing unsaved and took the newer value
    ChangedElsewhere, // a newer value waits; the holder must take it or keep its own
};

template <FileFormat T>
class SharedDocument final : private Holder {
public:
    // A document that shares nothing (untitled, or not backed by the store).
    explicit SharedDocument(Document<T> document) : document_(std::move(document)) {}

    // The record knows its holder by address, so moves hand over the place.
    SharedDocument(SharedDocument&& other) noexcept(std::is_nothrow_move_constructible_v<Document<T>>)
        : document_(std::move(other.document_)), handle_(std::exchange(other.handle_, std::nullopt)),
          seen_version_(other.seen_version_), taken_(std::move(other.taken_)),
          behind_(std::exchange(other.behind_, false)) {
        if (behind_) handle_->leave_behind(*this);
    }
    SharedDocument& operator=(SharedDocument&& other) noexcept(std::is_nothrow_move_assignable_v<Document<T>>) {
        if (this == &other) return *this;
        document_ = std::move(other.document_);
        let_go();
        handle_ = std::exchange(other.handle_, std::nullopt);
        seen_version_ = other.seen_version_;
        taken_ = std::move(other.taken_);
        behind_ = std::exchange(other.behind_, false);
        if (behind_) handle_->leave_behind(*this);
        return *this;
    }
    SharedDocument(const SharedDocument&) = delete;
    SharedDocument& operator=(const SharedDocument&) = delete;
    // Edits never published go with their holder.
    ~SharedDocument() { let_go(); }

    // A document of the record's value, tied to its file and watching it:
    // the value another holder published, or else the record's text read.
    // A value read from the text is offered to the record, so the next
    // holder to open it takes the value instead of reading the text again.
    static Result<SharedDocument, ParseError<T>> open(DocHandle handle) {
        handle.catch_up();
        const std::uint64_t version = handle.version();
        if (auto value = handle.read_value<T>()) {
            Document<T> document(*value, handle.text_size());
            document.set_path(handle.path());
            return SharedDocument(std::move(document), std::move(handle), version, std::move(value));
        }
        const auto text = handle.read_shared();
        auto loaded = detail::load_shared<T>(text);
        if (!loaded) return failure(loaded.error());
        return opened_from(std::move(handle), version, std::move(loaded).value(), text);
    }

    // Like open, with the value `text` loads as, loaded elsewhere (on another
    // thread, say) from the file read in `state`: taken as it is while `text`
    // is still the record's text, and dropped for an ordinary open when
    // another holder changed it.
    static Result<SharedDocument, ParseError<T>> open_loaded(DocHandle handle, T loaded,
                                                             const std::shared_ptr<const std::string>& text,
                                                             DiskState state) {
        handle.catch_up();
        if (handle.read_value<T>() || handle.read_shared() != text) return open(std::move(handle));
        const std::uint64_t version = handle.version();
        return opened_from(std::move(handle), version, std::move(loaded), text, std::move(state));
    }

    const Document<T>& document() const { return document_; }
    const std::optional<DocHandle>& handle() const { return handle_; }
    std::uint64_t seen_version() const { return seen_version_; }

    // Runs an operation on the document, then publishes its value, so that
    // the other holders learn of every change in the same frame.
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

    // Publishes the document's value when this holder changed it. Nothing is
    // published while a newer version from another holder waits. A value
    // taken from the record is not this holder's change, even where it
    // renders differently from what was read (a value with a line break
    // reads back as two entries): publishing that would hand another
    // holder's edit back to it as someone else's, and round and round.
    // Alone on the record, a value whose text is yet to be rendered is left
    // for whoever comes to read it.
    void publish_changes() {
        if (!handle_ || handle_->version() != seen_version_) return;
        if (handle_->holders() <= 1 && !document_.value_text_at_hand()) {
            if (!behind_) handle_->leave_behind(*this);
            behind_ = true;
            return;
        }
        publish_value();
    }

    // Keeps this holder's version against a newer one published elsewhere.
    void publish_over() {
        if (handle_) seen_version_ = handle_->version();
        taken_.reset();
        publish_value();
    }

    // Takes the record's value (or reads its text) as a fresh, clean state.
    // False (and nothing changes) without a handle or when the text does not
    // parse.
    bool take_handle_version() {
        if (!handle_) return false;
        handle_->catch_up(this);
        const std::uint64_t version = handle_->version();
        if (auto value = handle_->read_value<T>()) {
            seen_version_ = version;
            document_.adopt_shared(*value);
            taken_ = std::move(value);
            settle();
            return true;
        }
        auto loaded = detail::load_shared<T>(handle_->read_shared());
        if (!loaded) return false;
        seen_version_ = version;
        document_.adopt(std::move(loaded).value());
        taken_ = std::make_shared<const T>(document_.value());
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

    // Moves onto another file's record (after saving under a new path). The
    // value is this holder's to publish there, whatever the record held; a
    // record that holds its text already (the save wrote it) is given the
    // value without counting a version.
    void attach(DocHandle handle) {
        handle.catch_up();
        document_.set_path(handle.path());
        let_go();
        handle_ = std::move(handle);
        handle_->add_holder();
        seen_version_ = handle_->version();
        taken_.reset();
        if (!document_.value_text_at_hand() || *handle_->read_shared() != document_.value_text()) {
            publish_value();
            return;
        }
        taken_ = std::make_shared<const T>(document_.value());
        handle_->offer_value(taken_, seen_version_);
    }

private:
    // The record's text at `version` was loaded as `loaded`: the record is
    // offered the value, so that the next holder takes it instead of loading.
    // With `state`, the file was read in that state: it is not looked at again.
    static SharedDocument opened_from(DocHandle handle, std::uint64_t version, T loaded,
                                      const std::shared_ptr<const std::string>& text,
                                      std::optional<DiskState> state = std::nullopt) {
        Document<T> document(std::move(loaded), handle.text_size());
        auto value = std::make_shared<const T>(document.value());
        handle.offer_value(value, version);
        if (state) {
            document.set_path_read(handle.path(), text, std::move(*state));
        } else {
            document.set_path(handle.path());
            document.share_seen_bytes(text);
        }
        return SharedDocument(std::move(document), std::move(handle), version, std::move(value));
    }

    SharedDocument(Document<T> document, DocHandle handle, std::uint64_t version, std::shared_ptr<const T> taken)
        : document_(std::move(document)), handle_(std::move(handle)), seen_version_(version),
          taken_(std::move(taken)) {
        handle_->add_holder();
    }

    // The record asks for the value it was left behind.
    void catch_up() override {
        behind_ = false;
        if (handle_ && handle_->version() == seen_version_) publish_value();
    }

    // The record no longer waits on this holder.
    void settle() {
        if (behind_ && handle_) handle_->drop_behind(*this);
        behind_ = false;
    }

    void let_go() {
        if (!handle_) return;
        settle();
        handle_->remove_holder();
        handle_.reset();
    }

    void publish_value() {
        if (!handle_ || handle_->version() != seen_version_) return;
        const T& value = document_.value();
        if (taken_ && T::same_text(value, *taken_)) {
            settle();
            return;
        }
        auto published = std::make_shared<const T>(value);
        handle_->write_value(published);
        taken_ = std::move(published);
        seen_version_ = handle_->version();
        settle();
    }

    Document<T> document_;
    std::optional<DocHandle> handle_;
    std::uint64_t seen_version_ = 0;
    // The value as it stood when this holder last took or published the
    // record's: only a change from it is this holder's own.
    std::shared_ptr<const T> taken_;
    // The record is behind this holder's value, and asks it to catch up.
    bool behind_ = false;
};

} // namespace stowhold
