#include "quillary/tab.hpp"

#include "quillary/file_reading.hpp"

#include "stowhold/error_words.hpp"
#include "stowhold/path.hpp"
#include "stowhold/utf8.hpp"

#include <chrono>
#include <cstdio>
#include <new>
#include <utility>

namespace quillary {

namespace {

void report(std::string_view prefix, std::string_view text) {
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(text.size()), text.data());
}

std::string in_plain_words(const stowhold::OpenError<stowhold::Utf8Error>& error) {
    if (error.kind() == stowhold::OpenError<stowhold::Utf8Error>::Kind::Parse)
        return not_utf8_in_plain_words(error.parse_error().position);
    return stowhold::in_plain_words(error.io_error());
}

std::string in_plain_words(const stowhold::SaveError& error) {
    if (error.kind() == stowhold::SaveError::Kind::Changed)
        return stowhold::in_plain_words(stowhold::make_error_code(stowhold::SaveErrc::changed_on_disk));
    return stowhold::in_plain_words(error.io_error());
}

TabId next_tab_id() {
    static TabId next = 0;
    return ++next;
}

} // namespace

Tab::Tab() : id_(next_tab_id()), doc_(stowhold::Document<Document>(Document{})) {}

Tab Tab::open_with(const std::filesystem::path& path, stowhold::DocumentStore& store) {
    return open_read(path, store, read_document_file(path));
}

Tab Tab::reading(const std::filesystem::path& path) {
    Tab tab;
    tab.reading_ = std::make_unique<FileReading>(path);
    return tab;
}

bool Tab::finish_reading(stowhold::DocumentStore& store, bool wait) {
    if (!reading_ || (!wait && !reading_->done())) return false;
    ReadFile read = reading_->take();
    // A tab with its file read it again; one without was opened on it.
    if (doc_.document().path()) {
        reading_.reset();
        finish_reload(std::move(read));
        return true;
    }
    Tab opened = open_read(*reading_->path(), store, std::move(read));
    opened.id_ = id_;
    *this = std::move(opened);
    return true;
}

void Tab::stop_reading() {
    if (doc_.document().path()) reading_.reset();
}

Tab Tab::open_read(const std::filesystem::path& path, stowhold::DocumentStore& store, ReadFile read) {
    const bool known = store.contains(path);
    std::shared_ptr<const std::string> text = read.text ? read.text : std::make_shared<const std::string>();
    // A missing file is a new one, empty until saved; any other failure
    // leaves the file unread, and says why.
    std::optional<std::string> unread;
    if (read.not_utf8_at)
        unread = not_utf8_in_plain_words(*read.not_utf8_at);
    else if (read.error && read.error != std::errc::no_such_file_or_directory)
        unread = stowhold::in_plain_words(read.error);
    stowhold::DocHandle handle = store.open(path, text);
    // A record that existed already holds text some tab has shown; only a
    // record made from the unreadable file stands for nothing.
    if (!known) handle.set_unread(unread.has_value());

    Tab tab;
    tab.schema_ = Schema::for_file(handle.path());
    auto opened = read.loaded ? SharedDocument::open_loaded(handle, std::move(*read.loaded), text, *read.state)
                              : SharedDocument::open(handle);
    if (opened) tab.doc_ = std::move(opened).value();
    if (handle.unread() && unread) {
        // Saving the empty document shown would empty the file: that waits
        // for the user's choice, as for a file that became unreadable.
        tab.conflict_ = false;
        tab.unreadable_ = true;
        tab.unreadable_cause_ = std::move(*unread);
    }
    tab.note_watching();
    return tab;
}

std::string Tab::title() const {
    if (const auto& p = path()) {
        if (auto name = stowhold::file_name_of(*p)) {
            const std::string text = name->string();
            if (stowhold::is_valid_utf8(text)) return text;
        }
    }
    return untitled_number_ > 1 ? "untitled " + std::to_string(untitled_number_) : "untitled";
}

// Only a file in a folder that is there: a new file in a folder yet to be
// made cannot be saved anyway, and says so when it fails.
void Tab::note_watching() {
    const auto& document = doc_.document();
    std::error_code ignored;
    unwatched_notice_ = document.unwatched() && document.path() &&
                        std::filesystem::is_directory(stowhold::parent_of(*document.path()).value_or("."), ignored);
}

bool Tab::guards_unread_file() const {
    return doc_.handle() && doc_.handle()->unread() && !is_modified();
}

// Memory running out in an edit ends the edit, not the program: every edit
// leaves the document as it was when it cannot finish, and the unsaved text
// of every tab stays there to be saved.
template <class F>
bool Tab::or_out_of_memory(F&& edit) {
    try {
        edit();
        return true;
    } catch (const std::bad_alloc&) {
        report("out of memory: ", "the edit was not made");
        fail("Out of memory", "the edit was not made");
        return false;
    }
}

void Tab::apply(const Command& command) {
    ++revision_;
    or_out_of_memory([&] { doc_.edit([&](auto& d) { quillary::apply(d.value_mut(), command); }); });
}

void Tab::recover(const std::string& text, const std::optional<std::string>& base, bool file_changed) {
    ++revision_;
    Document recovered = Document::from_string(text);
    // As the run that kept it saw the file: the next poll finds the change.
    if (file_changed && base) doc_.edit([&](auto& d) { d.rebase(Document::from_string(*base)); });
    doc_.edit([&](auto& d) { d.value_mut() = std::move(recovered); });
    commit();
    if (file_changed && !base)
        failure_ = title() +
                   " changed on disk after this work was kept. Saving writes over that change; Reload "
                   "takes the file as it is instead.";
}

void Tab::note_not_journaled(std::string_view why) {
    if (std::exchange(journal_noted_, true)) return;
    failure_ = "The unsaved work in " + title() + " is not kept for recovery after a crash: " + std::string(why) + ".";
}

void Tab::commit() {
    // The oldest undo steps give their memory to the newest, as long as
    // there are any.
    for (;;) {
        try {
            doc_.edit([](auto& d) { d.commit(); });
            return;
        } catch (const std::bad_alloc&) {
        }
        bool freed = false;
        try {
            freed = doc_.edit([](auto& d) { return d.forget_old_steps(); });
        } catch (const std::bad_alloc&) {
        }
        if (!freed) break;
    }
    report("out of memory: ", "the edits stay unsaved and cannot be undone step by step");
    fail("Out of memory", "the edits stay unsaved and cannot be undone step by step");
}

void Tab::fail(std::string what, std::string_view why) { failure_ = std::move(what) + ": " + std::string(why) + "."; }

void Tab::settled_with_file() {
    failure_.reset();
    conflict_.reset();
    unreadable_ = false;
    deleted_ = false;
    only_copy_ = false;
}

bool Tab::undo() {
    ++revision_;
    bool done = false;
    or_out_of_memory([&] { done = doc_.edit([](auto& d) { return d.undo(); }); });
    return done;
}

bool Tab::redo() {
    ++revision_;
    bool done = false;
    or_out_of_memory([&] { done = doc_.edit([](auto& d) { return d.redo(); }); });
    return done;
}

bool Tab::save() {
    if (conflict_ || guards_unread_file()) {
        fail("Did not save " + title(), unreadable_ || !conflict_
                                             ? "the file on disk cannot be read here, and would be lost"
                                             : "the file was changed on disk by another program");
        return false;
    }
    return write_own_file();
}

bool Tab::write_own_file() {
    auto result = doc_.edit([](auto& d) { return d.save(); });
    if (!result) {
        report("save failed: ", result.error().text());
        fail("Could not save " + title(), in_plain_words(result.error()));
        return false;
    }
    if (doc_.handle()) doc_.handle()->set_unread(false);
    settled_with_file();
    note_not_kept();
    return true;
}

// Saved, but the file lost something it had: worth a notice, not an error.
void Tab::note_not_kept() {
    const stowhold::NotKept& lost = doc_.document().not_kept();
    if (lost.any()) failure_ = "Saved " + title() + ", but these could not be kept: " + lost.describe() + ".";
}

bool Tab::save_to(const std::filesystem::path& path, stowhold::DocumentStore& store) {
    const std::error_code error = doc_.edit([&](auto& d) {
        auto ec = d.write_to(path);
        if (!ec) d.set_path(path);
        return ec;
    });
    if (error) {
        std::string name = "untitled";
        if (auto file = stowhold::file_name_of(path)) name = stowhold::replace_invalid_utf8(file->string());
        report("save failed: ", stowhold::SaveError::io(error).text());
        fail("Could not save as " + name, stowhold::in_plain_words(error));
        return false;
    }
    stowhold::DocHandle handle = store.write(path, doc_.document().value_text());
    handle.set_unread(false);
    schema_ = Schema::for_file(handle.path());
    doc_.attach(std::move(handle));
    changed_elsewhere_ = false;
    settled_with_file();
    note_not_kept();
    note_watching();
    return true;
}

template <class Reload>
void Tab::reload_with(Reload&& reload) {
    ++revision_;
    auto result = doc_.edit(std::forward<Reload>(reload));
    if (!result) {
        report("reload failed: ", result.error().text());
        fail("Could not reload " + title(), in_plain_words(result.error()));
        return;
    }
    settled_with_file();
}

void Tab::reload() {
    // A large file is read again on a thread of its own, like one opened.
    const auto& file = doc_.document().path();
    if (file && reads_in_background(*file)) {
        reading_ = std::make_unique<FileReading>(*file);
        return;
    }
    reload_with([](auto& d) { return d.reload(); });
}

void Tab::finish_reload(ReadFile read) {
    if (!read.loaded) {
        ++revision_;
        const std::string why = read.not_utf8_at ? not_utf8_in_plain_words(*read.not_utf8_at)
                                                 : stowhold::in_plain_words(read.error);
        report("reload failed: ", why);
        fail("Could not reload " + title(), why);
        return;
    }
    reload_with([&](auto& d) {
        d.reload_read(std::move(*read.loaded), std::move(read.text), std::move(*read.state));
        return stowhold::Result<void, stowhold::OpenError<stowhold::Utf8Error>>{};
    });
}

Followed Tab::follow() {
    Followed followed = follow_disk_and_tabs();
    if (followed.replaced) ++revision_;
    return followed;
}

Followed Tab::follow_disk_and_tabs() {
    Followed followed;
    take_weighing();
    if (doc_.handle() && doc_.handle()->version() != doc_.seen_version()) {
        followed.replaced = doc_.sync() == stowhold::SyncOutcome::Taken;
        changed_elsewhere_ = !followed.replaced;
    }
    const auto change = doc_.edit([](auto& d) { return d.poll(); });
    if (change == stowhold::DiskChange::Conflict) {
        // Another tab on the same file may have saved exactly this tab's
        // edits; then there is nothing to choose between. The file is not
        // read again: the poll kept what it read.
        auto theirs = doc_.document().seen().bytes;
        if (theirs && *theirs == text()) {
            reload_with([](auto& d) { return d.reload_seen(); });
            followed.replaced = true;
        } else {
            weigh_conflict(std::move(theirs));
            unreadable_ = false;
            deleted_ = false;
            only_copy_ = false;
        }
    } else if (change == stowhold::DiskChange::Unreadable) {
        // The text shown is the last one readable; a save would put it over
        // whatever the other program wrote, so that waits for the user.
        conflict_ = false;
        unreadable_ = true;
        deleted_ = false;
        only_copy_ = true;
        if (const auto& because = doc_.document().unreadable_because()) unreadable_cause_ = in_plain_words(*because);
    } else if (change == stowhold::DiskChange::Deleted) {
        // Nothing left to choose between: a save writes the file again.
        conflict_.reset();
        unreadable_ = false;
        deleted_ = true;
        only_copy_ = true;
    } else if (change == stowhold::DiskChange::Restored) {
        const auto failure = failure_;
        settled_with_file();
        failure_ = failure;
    } else if (change == stowhold::DiskChange::Reloaded) {
        const auto failure = failure_;
        settled_with_file();
        failure_ = failure;
        followed.replaced = true;
    }
    return followed;
}

bool Tab::resolve_conflict(ConflictChoice choice) {
    if (!conflict_) return false;
    switch (choice) {
    case ConflictChoice::ReloadFromDisk:
        reload();
        return true;
    case ConflictChoice::Overwrite:
        // A write that fails leaves the other program's file there, so the
        // notice stays for another choice.
        if (path()) write_own_file();
        return false;
    case ConflictChoice::Merge: {
        if (conflict_ != true) return false;
        std::optional<Weighed> weighed = std::exchange(weighed_, std::nullopt);
        const auto& document = doc_.document();
        const bool still = weighed && weighed->merged && weighed->ours == document.shared_value_text() &&
                           weighed->base == document.shared_disk_text();
        if (still) {
            doc_.edit([&](auto& d) {
                d.merge_read(std::move(*weighed->merged), std::move(weighed->theirs), std::move(weighed->theirs_state));
            });
        } else if (!doc_.edit([](auto& d) { return d.merge_disk(); })) {
            return false;
        }
        ++revision_;
        conflict_.reset();
        return true;
    }
    }
    return false;
}

void Tab::take_their_version() {
    ++revision_;
    if (doc_.take_handle_version()) changed_elsewhere_ = false;
}

void Tab::keep_mine() {
    changed_elsewhere_ = false;
    doc_.publish_over();
}

// Whether the versions merge is worked out beside the interface: a large
// file's merge takes a second, and the notice shows at once without its
// Merge button, which comes when the answer does.
//
// The task gets texts of its own to read (shared and immutable), never the
// documents or the record, which belong to the interface thread.
void Tab::weigh_conflict(std::shared_ptr<const std::string> theirs) {
    conflict_ = false;
    weighed_.reset();
    if (!theirs) return;
    const auto& document = doc_.document();
    Weighed weighed{document.shared_disk_text(), document.shared_value_text(), std::move(theirs), document.seen(), {}};
    weighing_since_ = std::chrono::steady_clock::now();
    weighing_ = std::async(std::launch::async, [weighed = std::move(weighed)]() mutable {
        weighed.merged = Document::merge(*weighed.base, *weighed.ours, *weighed.theirs);
        return std::move(weighed);
    });
}

void Tab::take_weighing() {
    if (!weighing_.valid() || weighing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    bool mergeable = false;
    try {
        weighed_ = weighing_.get();
        mergeable = weighed_->merged.has_value();
    } catch (const std::bad_alloc&) {
        weighed_.reset();
    }
    // Only for the conflict it was weighed for: an answer since ends it.
    if (conflict_ && !unreadable_) conflict_ = mergeable;
}

} // namespace quillary
