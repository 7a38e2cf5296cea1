#pragma once
// One editable value tied to its file: undo history, modified state, saving
// with a backup, reloading, noticing outside changes and merging them.
// Generic over the value type through the FileFormat contract.
//
// Everything here runs on the user-interface thread; only the watcher's flag
// is touched by another thread.

#include "stowhold/atomic_write.hpp"
#include "stowhold/backup.hpp"
#include "stowhold/disk_state.hpp"
#include "stowhold/path.hpp"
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

// Loads a value from a text held shared, handing the format the text itself
// when it takes it (its values may then view the text instead of copying it).
template <class T>
auto load_shared(const std::shared_ptr<const std::string>& text) {
    if constexpr (requires { T::load(text); })
        return T::load(text);
    else
        return T::load(std::string_view(*text));
}
} // namespace detail

// What the lifecycle asks of a value type:
// - copies: snapshots and the values holders of one file hand each other
//   are copies, which a format may make share what neither changes since;
// - `load` from bytes, or a parse error of the format's choice; a value's
//   text is UTF-8 when the bytes it was loaded from and the edits made to it
//   are (the values shared between holders are not checked again). A format
//   may also load from the bytes held shared, to keep them instead of
//   copying what it needs;
// - a three-way `merge` of bytes (no value: cannot be merged);
// - `store` to bytes, told about how long they are likely to be (the length
//   of the text last read or written, 0 when unknown) so that a large text
//   can be written into storage sized once. Two values are the same exactly
//   when their stored bytes are, and `same_text` says whether they are
//   without storing them;
// - `footprint`, the bytes a value holds, and `own_footprint`, the bytes it
//   holds that no copy it was made from shares (what one more undo step of
//   it costs). A format whose copies share nothing answers the same for both.
template <class T>
concept FileFormat = std::copyable<T> && requires(const T& value, std::string_view bytes) {
    { T::merge(bytes, bytes, bytes) } -> std::same_as<std::optional<T>>;
    { value.store(std::size_t{}) } -> std::same_as<std::string>;
    requires detail::is_result_of<decltype(T::load(bytes)), T>::value;
    { T::same_text(value, value) } -> std::convertible_to<bool>;
    { value.footprint() } -> std::convertible_to<std::size_t>;
    { value.own_footprint() } -> std::convertible_to<std::size_t>;
};

template <FileFormat T>
using ParseError = typename decltype(T::load(std::string_view()))::error_type;

enum class DiskChange {
    Reloaded, // the file changed and the clean document took the new contents
    Conflict, // the file changed while the document has unsaved changes
    // The file changed into something that cannot be read or parsed. The
    // document keeps its text; writing over the file must be the user's choice.
    Unreadable,
    // The file went away (deleted, or renamed to another name). The document
    // keeps its text, which a save writes anew with the file's permissions.
    Deleted,
    // After Deleted or Unreadable: the file is back, holding the text last
    // known on disk.
    Restored,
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
    enum class Kind {
        NoPath,
        Io,
        // The file is no longer the one the document last read or wrote
        // (another program changed, replaced or created it): it was left
        // alone. The document's next poll reports the change as it would
        // have had the watcher seen it (Conflict for a modified document).
        Changed,
    };

    static SaveError no_path() { return SaveError(Kind::NoPath, {}); }
    static SaveError io(std::error_code error) { return SaveError(Kind::Io, error); }
    static SaveError changed(std::error_code error = make_error_code(SaveErrc::changed_on_disk)) {
        return SaveError(Kind::Changed, error);
    }

    Kind kind() const { return kind_; }
    const std::error_code& io_error() const { return error_; }
    std::string_view text() const {
        switch (kind_) {
        case Kind::NoPath:
            return "document has no path";
        case Kind::Changed:
            return "file changed on disk";
        case Kind::Io:
            break;
        }
        return "could not write file";
    }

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

    // An untitled, clean document of the value. Its text is rendered when
    // first asked for: opening a large file holds its text once (in the
    // file's record), not twice.
    // `text_size` is the length of the text it was read from, if any.
    explicit Document(T value, std::size_t text_size = 0)
        : history_(value), value_(std::move(value)), text_size_(text_size) {
        history_.set_current_weight(value_.footprint());
        disk_value_.emplace(value_);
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
    const std::string& disk_text() const { return *shared_disk_text(); }
    // The same text, shared: rendered once, when first asked for.
    const Text& shared_disk_text() const {
        if (!disk_text_) {
            disk_text_ = render(*disk_value_);
            disk_value_.reset();
        }
        return disk_text_;
    }
    const Watcher* watcher() const { return watcher_ ? &*watcher_ : nullptr; }
    // Whether outside changes of the file are noticed as they happen.
    bool watching() const { return watcher_.has_value(); }
    // The document has a path but no watcher could be set up for it (its
    // folder cannot be watched): outside changes are only found when a save
    // checks the file, or by reload. Worth telling the user once.
    bool unwatched() const { return path_ && !watcher_; }
    // What the document last saw of the file at its path; its bytes are
    // those the last poll, reload, save or merge read or wrote.
    const DiskState& seen() const { return seen_; }
    unsigned backups() const { return backups_; }
    // What the last save could not carry over from the file it replaced.
    const NotKept& not_kept() const { return not_kept_; }

    bool is_modified() const { return dirty_ || history_.saved() != history_.cursor(); }

    // The stored text of the current value; rendered once per change.
    const std::string& value_text() const { return *shared_value_text(); }
    Text shared_value_text() const {
        if (!value_text_) value_text_ = !dirty_ ? snapshot_text() : render(value_);
        return value_text_;
    }
    // Whether that text is rendered already, so that reading it costs nothing.
    bool value_text_at_hand() const { return value_text_ || (!dirty_ && snapshot_text_); }

    // Records the value as a new snapshot if its text differs from the
    // current snapshot's; edits that cancel out leave no trace. Neither text
    // is rendered: a large document's step costs what the edit changed.
    // Should memory run out, nothing changes (the value stays uncommitted).
    void commit() {
        if (!dirty_) return;
        if (T::same_text(value_, history_.current())) {
            dirty_ = false;
            value_text_ = snapshot_text_;
            return;
        }
        history_.push(value_, value_.own_footprint());
        dirty_ = false;
        snapshot_text_ = value_text_;
    }

    bool undo() {
        commit();
        const T* previous = history_.previous();
        if (!previous) return false;
        T value = *previous; // copied before anything moves, should memory run out
        history_.back();
        take_snapshot(std::move(value));
        return true;
    }

    // Commits first, like undo: a pending edit that changed the value becomes
    // the newest step (so there is nothing to redo) instead of being lost.
    bool redo() {
        commit();
        const T* next = history_.next();
        if (!next) return false;
        T value = *next;
        history_.forward();
        take_snapshot(std::move(value));
        return true;
    }

    // How much memory the undo history may take (its oldest steps go first).
    void set_history_budget(std::size_t bytes) { history_.set_budget(bytes); }
    // Gives back the memory of the older half of the undo steps (never the
    // current one nor the saved one), for when memory has run out. False when
    // no step could go.
    bool forget_old_steps() {
        bool any = false;
        for (std::size_t n = (history_.size() + 1) / 2; n > 0 && history_.drop_oldest(); --n) any = true;
        return any;
    }

    // Makes `value` the current value, clean, with a fresh history. Its
    // text is rendered only should someone need it.
    void adopt(T value) {
        const std::size_t weight = value.footprint();
        restart(std::move(value), weight);
    }

    // Takes `base` as what the file held when last read here (as a run that
    // ended abnormally saw it), with a fresh history: the next poll compares
    // the file with it, so a change made since is a change like any other.
    void rebase(T base) {
        adopt(std::move(base));
        seen_ = DiskState();
        unvouched_write_ = false;
        recheck_ = true;
    }

    // The value as the file held it when last read or written here, while
    // the history still holds it.
    const T* saved_value() const {
        const auto saved = history_.saved();
        return saved && *saved < history_.size() ? &history_.snapshots()[*saved] : nullptr;
    }

    // Like adopt, for a value taken from another holder of the file, which
    // is not weighed again: it is taken to weigh what the value it replaces
    // did.
    void adopt_shared(T value) {
        const std::size_t weight = history_.first_weight();
        restart(std::move(value), weight);
    }

    // Replaces the path and with it the watcher (none without a path, or
    // when the path cannot be watched). A new path's file is taken as seen as
    // it is now, unless this document just wrote it (write_to).
    void set_path(std::optional<std::filesystem::path> path) {
        watcher_ = path ? Watcher::create(*path) : std::nullopt;
        const bool same = path_ && path && same_file_path(*path_, *path);
        if (!same) unvouched_write_ = false;
        if (!path) {
            seen_ = DiskState();
            recheck_ = false;
        } else if (same) {
            // The same file: what was seen of it stands.
            written_elsewhere_.reset();
            path_ = std::move(path);
            return;
        } else if (written_elsewhere_ && same_file_path(written_elsewhere_->first, *path)) {
            seen_ = std::move(written_elsewhere_->second);
            unvouched_write_ = seen_.kind == DiskState::Kind::File && seen_.racy;
            recheck_ = unvouched_write_;
        } else {
            seen_ = DiskState::observe(*path);
            recheck_ = false;
        }
        written_elsewhere_.reset();
        path_ = std::move(path);
        lost_ = false;
        former_mode_.reset();
    }

    // set_path for a new path whose file the value was just read from (on
    // another thread, say): `bytes` when it was in `state`, so it is not read
    // again. A change since that reading, which the watcher made now has not
    // heard of, moved the stamp, and the next poll looks; a stamp too young to
    // vouch for the bytes is looked at once it is old enough.
    void set_path_read(std::filesystem::path path, Text bytes, DiskState state) {
        watcher_ = Watcher::create(path);
        written_elsewhere_.reset();
        path_ = std::move(path);
        lost_ = false;
        former_mode_.reset();
        seen_ = std::move(state);
        if (seen_.racy) seen_.bytes = std::move(bytes);
        const auto now = current_stamp(*path_);
        unvouched_write_ = seen_.kind == DiskState::Kind::File && seen_.racy;
        recheck_ = unvouched_write_ || !now || !(*now == seen_.stamp);
    }

    std::filesystem::path dialog_directory() const { return detail::dialog_directory(path_); }

    // A file changed moments before it was looked at is vouched for by its
    // bytes (seen().bytes); when they are `text`, the text the value was just
    // read from, the two are held once, not twice.
    void share_seen_bytes(const Text& text) {
        if (text && seen_.bytes && seen_.bytes != text && *seen_.bytes == *text) seen_.bytes = text;
    }

    // Saves the value to `path` with a backup of the file it replaces. On
    // failure the document is unchanged. Does not change the document's path.
    //
    // At the document's own path the file is replaced only while it is still
    // the one last read or written here (or holds the text last known on
    // disk); otherwise nothing is written, the error is
    // SaveErrc::changed_on_disk, and the next poll looks at the file. Any
    // other path (save as) is replaced as it is when the save starts, unless
    // it changes meanwhile.
    std::error_code write_to(const std::filesystem::path& path) {
        const Text text = shared_value_text();
        const bool own = path_ && same_file_path(*path_, path);
        ReplaceOptions options;
        options.backups = backups_;
        if (own) {
            options.expected = &seen_;
            options.known_text = shared_disk_text().get();
            if (seen_.kind == DiskState::Kind::Absent) options.new_file_mode = former_mode_;
        }
        Replaced replaced = replace_file(path, *text, options);
        if (replaced.error) {
            if (own && replaced.error == SaveErrc::changed_on_disk) recheck_ = true;
            return replaced.error;
        }
        disk_text_ = text;
        disk_value_.reset();
        not_kept_ = replaced.not_kept;
        commit();
        history_.mark_saved();
        replaced.state.bytes = text;
        if (own) {
            seen_ = std::move(replaced.state);
            // Looked at once the stamp can vouch for the bytes, and not read
            // before (see poll).
            unvouched_write_ = seen_.kind == DiskState::Kind::File && seen_.racy;
            recheck_ = unvouched_write_;
            lost_ = false;
        } else {
            written_elsewhere_.emplace(path, std::move(replaced.state));
        }
        return {};
    }

    Result<void, SaveError> save() {
        if (!path_) return failure(SaveError::no_path());
        if (auto ec = write_to(*path_)) {
            if (ec == SaveErrc::changed_on_disk) return failure(SaveError::changed(ec));
            return failure(SaveError::io(ec));
        }
        return {};
    }

    // Replaces the value with the file's contents. An untitled document
    // succeeds and stays as it is.
    Result<void, OpenError<ParseError<T>>> reload() {
        using Error = OpenError<ParseError<T>>;
        if (!path_) return {};
        auto read = read_file_and_state(*path_);
        if (!read) return failure(Error::io(read.error()));
        Text bytes = std::make_shared<const std::string>(std::move(read->first));
        auto loaded = detail::load_shared<T>(bytes);
        if (!loaded) return failure(Error::parse(loaded.error()));
        reload_read(std::move(loaded).value(), std::move(bytes), std::move(read->second));
        return {};
    }

    // Reload with the reading done elsewhere (on another thread, say): the
    // file's bytes and its state as read_file_and_state gave them, and the
    // value they load as.
    void reload_read(T loaded, Text bytes, DiskState state) {
        adopt(std::move(loaded));
        see(std::move(bytes), std::move(state));
    }

    // Like reload, with the bytes last read from the file (those of the
    // poll that reported a conflict, say) instead of reading it again.
    Result<void, OpenError<ParseError<T>>> reload_seen() {
        using Error = OpenError<ParseError<T>>;
        if (!path_ || !seen_.bytes) return reload();
        auto loaded = detail::load_shared<T>(seen_.bytes);
        if (!loaded) return failure(Error::parse(loaded.error()));
        adopt(std::move(loaded).value());
        lost_ = false;
        return {};
    }

    // Called once per frame: when the watcher saw a change (or a save found
    // the file changed), compares the file with the text last known on disk.
    // A clean document takes new contents; a modified one reports a conflict
    // (and keeps what it read as seen().bytes).
    // A file that cannot be read or parsed is reported once (why, in
    // unreadable_because()) and looked at again only at its next change (a
    // large file is not read every frame); a file that went away is reported
    // once and taken as absent, for a save to make again.
    std::optional<DiskChange> poll() {
        bool flagged = std::exchange(recheck_, false);
        if (watcher_ && watcher_->take_change()) flagged = true;
        if (!flagged || !path_) return std::nullopt;
        if (unvouched_write_) {
            // The file this document wrote, flushed, and still with the stamp
            // it had then: only a write of the same size within the same tick
            // of the file system's clock could hide behind that stamp, and its
            // bytes tell once the stamp is old enough that no later write can
            // keep it. Read then, once, rather than at each notice of our own
            // rename; a stamp that moved is read at once.
            const auto now = current_stamp(*path_);
            if (now && *now == seen_.stamp && stamp_too_young(*now)) {
                recheck_ = true;
                return std::nullopt;
            }
            unvouched_write_ = false;
        }
        auto read = read_file_and_state(*path_);
        if (!read) {
            if (read.error() == std::errc::no_such_file_or_directory) {
                if (seen_.kind == DiskState::Kind::File) former_mode_ = seen_.stamp.mode;
                const bool was_there = seen_.kind != DiskState::Kind::Absent;
                seen_ = DiskState::absent();
                if (!was_there) return std::nullopt;
                return lost(DiskChange::Deleted);
            }
            seen_ = DiskState::observe(*path_);
            unreadable_because_.emplace(OpenError<ParseError<T>>::io(read.error()));
            return lost(DiskChange::Unreadable);
        }
        if (read->first == *shared_disk_text()) {
            const bool was_lost = lost_;
            see(disk_text_, std::move(read->second));
            if (was_lost) return DiskChange::Restored;
            return std::nullopt;
        }
        // Already seen, and so reported: a late or repeated notice of one
        // change (Windows gives several while a write goes on).
        if (seen_.kind == DiskState::Kind::File && read->second.stamp == seen_.stamp &&
            (seen_.bytes ? read->first == *seen_.bytes : !seen_.racy))
            return std::nullopt;
        Text bytes = std::make_shared<const std::string>(std::move(read->first));
        // Reported, so seen: the user may now choose to overwrite it.
        if (is_modified()) {
            see(std::move(bytes), std::move(read->second));
            return DiskChange::Conflict;
        }
        auto loaded = detail::load_shared<T>(bytes);
        if (!loaded) {
            see(std::move(bytes), std::move(read->second));
            unreadable_because_.emplace(OpenError<ParseError<T>>::parse(loaded.error()));
            return lost(DiskChange::Unreadable);
        }
        adopt(std::move(loaded).value());
        see(std::move(bytes), std::move(read->second));
        return DiskChange::Reloaded;
    }

    // Why the file could not be read at the last poll that said so.
    const std::optional<OpenError<ParseError<T>>>& unreadable_because() const { return unreadable_because_; }

    // Merges the file's current contents into the value (base: the text last
    // known on disk). On success the document is modified and the merge
    // becomes one undo step at the next commit; on a conflict nothing changes.
    bool merge_disk() {
        if (!path_) return false;
        auto read = read_file_and_state(*path_);
        if (!read) return false;
        auto merged = T::merge(*shared_disk_text(), value_text(), read->first);
        if (!merged) return false;
        merge_read(std::move(*merged), std::make_shared<const std::string>(std::move(read->first)),
                   std::move(read->second));
        return true;
    }

    // merge_disk with the merging done elsewhere (on another thread, say):
    // `merged` is what the value's text and the disk text merge into with
    // `theirs`, the file's bytes when it was in `state`.
    void merge_read(T merged, Text theirs, DiskState state) {
        value_mut() = std::move(merged);
        // Its changes are in the value now, so saving may replace it.
        see(std::move(theirs), std::move(state));
    }

private:
    DiskChange lost(DiskChange change) {
        lost_ = true;
        return change;
    }

    Text render(const T& value) const {
        Text text = std::make_shared<const std::string>(value.store(text_size_));
        text_size_ = text->size();
        return text;
    }

    // A clean, fresh history of `value`, whose texts are rendered when
    // first asked for.
    void restart(T value, std::size_t weight) {
        disk_value_.emplace(value);
        disk_text_.reset();
        history_.restart(value, weight);
        value_ = std::move(value);
        dirty_ = false;
        value_text_.reset();
        snapshot_text_.reset();
    }

    Text snapshot_text() const {
        if (!snapshot_text_) snapshot_text_ = render(history_.current());
        return snapshot_text_;
    }

    static bool same_file_path(const std::filesystem::path& a, const std::filesystem::path& b) {
        return a == b || normalised_absolute(a) == normalised_absolute(b);
    }

    // Records a file read at the document's path as the state last seen.
    void see(Text bytes, DiskState state) {
        seen_ = std::move(state);
        unvouched_write_ = false;
        lost_ = false;
        text_size_ = bytes->size();
        seen_.bytes = bytes == disk_text_ || *bytes != *shared_disk_text() ? std::move(bytes) : disk_text_;
    }

    void take_snapshot(T value) {
        value_ = std::move(value);
        snapshot_text_.reset();
        value_text_.reset();
        dirty_ = false;
    }

    History<T> history_;
    std::optional<Watcher> watcher_;
    T value_;
    // The length of the text last read, written or rendered, which the next
    // rendering is sized from.
    mutable std::size_t text_size_ = 0;
    // The file was reported deleted or unreadable since it last held the
    // text known on disk.
    bool lost_ = false;
    std::optional<OpenError<ParseError<T>>> unreadable_because_;
    // The permission bits of the file at path_ before it was deleted.
    std::optional<unsigned> former_mode_;
    NotKept not_kept_;
    // The text last known on disk; or, until someone reads it, the value it
    // is the text of.
    mutable Text disk_text_;
    mutable std::optional<T> disk_value_;
    std::optional<std::filesystem::path> path_;
    unsigned backups_ = 1;
    bool dirty_ = false;
    // The file at path_ as last read or written here; a save replaces only
    // that file.
    DiskState seen_;
    // The file a write_to another path left, for set_path to that path.
    std::optional<std::pair<std::filesystem::path, DiskState>> written_elsewhere_;
    // A save found the file changed: the next poll looks, watcher or not.
    bool recheck_ = false;
    // seen_ is a file this document wrote whose stamp was too young to vouch
    // for its bytes: a poll reads it once the stamp is old enough.
    bool unvouched_write_ = false;
    // Rendered texts, kept while they are current; shared with each other and
    // with disk_text_ when equal, so a large document is held once.
    mutable Text value_text_;    // of value_
    mutable Text snapshot_text_; // of the snapshot at the cursor
};

} // namespace stowhold
