#pragma once
// One editable value tied to its file: undo history, modified state, saving
// with a backup, reloading, noticing outside changes and merging them.
// Generic over the value type through the FileFormat contract.
//
// Everything here runs on the user-interface thread; only the watcher's flag
// is touched by another thread.

#include "stowhold/atomic_write.hpp"
#include "stowhold/backup.hpp"
#include "stowhold/history.hpp"
#include "stowhold/result.hpp"
#include "stowhold/watch.hpp"

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace stowhold {

namespace detail {
template <class R, class T>
struct is_result_of : std::false_type {};
template <class T, class E>
struct is_result_of<Result<T, E>, T> : std::true_type {};
} // namespace detail

// What the lifecycle asks of a value type: copies (snapshots are copies),
// `load` from bytes or a parse error of the format's choice, a three-way
// `merge` of bytes (no value: cannot be merged), and `store` to bytes. Two
// values are the same exactly when their stored bytes are.
template <class T>
concept FileFormat = std::copyable<T> && requires(const T& value, std::string_view bytes) {
    { T::merge(bytes, bytes, bytes) } -> std::same_as<std::optional<T>>;
    { value.store() } -> std::same_as<std::string>;
    requires detail::is_result_of<decltype(T::load(bytes)), T>::value;
};

template <FileFormat T>
using ParseError = typename decltype(T::load(std::string_view()))::error_type;

enum class DiskChange {
    Reloaded, // the file changed and the clean document took the new contents
    Conflict, // the file changed while the document has unsaved changes
};

template <class E>
class OpenError {
public:
    enum class Kind { Io, Parse };

    static OpenError io(std::error_code error) { return OpenError(std::in_place_index<0>, error); }
    static OpenError parse(E error) { return OpenError(std::in_place_index<1>, std::move(error)); }

    Kind kind() const { return cause_.index() == 0 ? Kind::Io : Kind::Parse; }
    const std::error_code& io_error() const { return std::get<0>(cause_); }
    const E& parse_error() const { return std::get<1>(cause_); }
    // The one-line display form; the carried error is not part of it.
    std::string_view text() const { return kind() == Kind::Io ? "could not read file" : "could not parse file"; }

private:
    template <std::size_t I, class A>
    OpenError(std::in_place_index_t<I> index, A&& cause) : cause_(index, std::forward<A>(cause)) {}
    std::variant<std::error_code, E> cause_;
};

class SaveError {
public:
    enum class Kind { NoPath, Io };

    static SaveError no_path() { return SaveError(Kind::NoPath, {}); }
    static SaveError io(std::error_code error) { return SaveError(Kind::Io, error); }

    Kind kind() const { return kind_; }
    const std::error_code& io_error() const { return error_; }
    std::string_view text() const { return kind_ == Kind::NoPath ? "document has no path" : "could not write file"; }

private:
    SaveError(Kind kind, std::error_code error) : kind_(kind), error_(error) {}
    Kind kind_;
    std::error_code error_;
};

// The whole contents of a regular file (pipes and devices are refused, so a
// read can never hang the caller).
Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

namespace detail {
// The directory a file dialog starts in for a document with this path.
std::filesystem::path dialog_directory(const std::optional<std::filesystem::path>& path);
} // namespace detail

template <FileFormat T>
class Document {
public:
    using Text = std::shared_ptr<const std::string>;

    // An untitled, clean document of the value.
    explicit Document(T value) : history_(value), value_(std::move(value)) {
        const Text text = render(value_);
        disk_text_ = text;
        value_text_ = text;
        snapshot_text_ = text;
    }

    const T& value() const { return value_; }
    // Write access; marks the document as possibly changed. Every change of
    // the value goes through here.
    T& value_mut() {
        dirty_ = true;
        value_text_.reset();
        return value_;
    }

    const History<T>& history() const { return history_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }
    // The text last read from or written to the file.
    const std::string& disk_text() const { return *disk_text_; }
    const Watcher* watcher() const { return watcher_ ? &*watcher_ : nullptr; }
    unsigned backups() const { return backups_; }

    bool is_modified() const { return dirty_ || history_.saved() != history_.cursor(); }

    // The stored text of the current value; rendered once per change.
    const std::string& value_text() const { return *shared_value_text(); }
    Text shared_value_text() const {
        if (!value_text_) value_text_ = !dirty_ ? snapshot_text() : render(value_);
        return value_text_;
    }

    // Records the value as a new snapshot if its text differs from the
    // current snapshot's; edits that cancel out leave no trace.
    void commit() {
        if (!dirty_) return;
        const Text text = shared_value_text();
        const Text current = snapshot_text();
        dirty_ = false;
        if (text == current || *text == *current) {
            value_text_ = current;
            return;
        }
        history_.push(value_);
        snapshot_text_ = text;
    }

    bool undo() {
        commit();
        if (!history_.back()) return false;
        take_snapshot();
        return true;
    }

    // Commits first, like undo: a pending edit that changed the value becomes
    // the newest step (so there is nothing to redo) instead of being lost.
    bool redo() {
        commit();
        if (!history_.forward()) return false;
        take_snapshot();
        return true;
    }

    // Makes `value` the current value, clean, with a fresh history.
    void adopt(T value) {
        const Text text = render(value);
        disk_text_ = text;
        history_.restart(value);
        value_ = std::move(value);
        dirty_ = false;
        value_text_ = text;
        snapshot_text_ = text;
    }

    // Replaces the path and with it the watcher (none without a path, or
    // when the path cannot be watched).
    void set_path(std::optional<std::filesystem::path> path) {
        watcher_ = path ? Watcher::create(*path) : std::nullopt;
        path_ = std::move(path);
    }

    std::filesystem::path dialog_directory() const { return detail::dialog_directory(path_); }

    // Saves the value to `path` with a backup of the file it replaces. On
    // failure the document is unchanged. Does not change the document's path.
    std::error_code write_to(const std::filesystem::path& path) {
        const Text text = shared_value_text();
        rotate_backups(path, backups_);
        if (auto ec = write_atomic(path, *text)) return ec;
        disk_text_ = text;
        commit();
        history_.mark_saved();
        return {};
    }

    Result<void, SaveError> save() {
        if (!path_) return failure(SaveError::no_path());
        if (auto ec = write_to(*path_)) return failure(SaveError::io(ec));
        return {};
    }

    // Replaces the value with the file's contents. An untitled document
    // succeeds and stays as it is.
    Result<void, OpenError<ParseError<T>>> reload() {
        using Error = OpenError<ParseError<T>>;
        if (!path_) return {};
        auto bytes = read_whole_file(*path_);
        if (!bytes) return failure(Error::io(bytes.error()));
        auto loaded = T::load(*bytes);
        if (!loaded) return failure(Error::parse(loaded.error()));
        adopt(std::move(loaded).value());
        return {};
    }

    // Called once per frame: when the watcher saw a change, compares the file
    // with the text last known on disk. A clean document takes new contents;
    // a modified one reports a conflict. A file that cannot be read, or (when
    // clean) parsed, is tried again at the next poll.
    std::optional<DiskChange> poll() {
        if (!watcher_ || !watcher_->take_change()) return std::nullopt;
        if (!path_) {
            watcher_->rearm();
            return std::nullopt;
        }
        auto bytes = read_whole_file(*path_);
        if (!bytes) {
            watcher_->rearm();
            return std::nullopt;
        }
        if (*bytes == *disk_text_) return std::nullopt;
        if (is_modified()) return DiskChange::Conflict;
        auto loaded = T::load(*bytes);
        if (!loaded) {
            watcher_->rearm();
            return std::nullopt;
        }
        adopt(std::move(loaded).value());
        return DiskChange::Reloaded;
    }

    // Merges the file's current contents into the value (base: the text last
    // known on disk). On success the document is modified and the merge
    // becomes one undo step at the next commit; on a conflict nothing changes.
    bool merge_disk() {
        if (!path_) return false;
        auto bytes = read_whole_file(*path_);
        if (!bytes) return false;
        auto merged = T::merge(*disk_text_, value_text(), *bytes);
        if (!merged) return false;
        value_mut() = std::move(*merged);
        return true;
    }

private:
    static Text render(const T& value) { return std::make_shared<const std::string>(value.store()); }

    Text snapshot_text() const {
        if (!snapshot_text_) snapshot_text_ = render(history_.current());
        return snapshot_text_;
    }

    void take_snapshot() {
        value_ = history_.current();
        snapshot_text_.reset();
        value_text_.reset();
    }

    History<T> history_;
    std::optional<Watcher> watcher_;
    T value_;
    Text disk_text_;
    std::optional<std::filesystem::path> path_;
    unsigned backups_ = 1;
    bool dirty_ = false;
    // Rendered texts, kept while they are current; shared with each other and
    // with disk_text_ when equal, so a large document is held once.
    mutable Text value_text_;    // of value_
    mutable Text snapshot_text_; // of the snapshot at the cursor
};

} // namespace stowhold
