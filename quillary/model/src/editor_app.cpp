/*
 * Holds the tabs of the editor and carries out what is done to them: opening, saving, reloading,
 * closing and recovering work. Closing, reloading or quitting with unsaved changes only puts a
 * question in pending_; answer() takes it out and acts on it. Questions name their tab by id,
 * since indexes shift when a tab closes. replacements_ goes up when another tab is shown or the
 * shown one's content is replaced other than through apply(). Journals left by earlier runs become
 * offers at the start, and keep_journals() discards a recovered one once its work is settled.
 */
#include "quillary/editor_app.hpp"

#include "stowhold/path.hpp"

#include <algorithm>
#include <utility>

namespace quillary {

// The same path given twice makes two tabs, unlike open(), which goes to the tab already there.
// Either dialog may be an empty function: the methods that use them check first.
EditorApp::EditorApp(const std::vector<std::filesystem::path>& paths, SaveDialog save_dialog,
                     OpenDialog open_dialog, std::optional<JournalOptions> journals)
    : save_dialog_(std::move(save_dialog)), open_dialog_(std::move(open_dialog)),
      journal_options_(std::move(journals)) {
    // Every path goes through open's one door, but each gets its own tab.
    for (const auto& path : paths) tabs_.push_back(opening(path));
    if (tabs_.empty()) tabs_.emplace_back();
    // Without journal options keeper_ stays empty, so each later use of it is guarded.
    if (!journal_options_) return;
    // Work left by runs that are gone first: this run's own folder is then
    // among the live ones.
    left_ = stowhold::LeftJournals::find(journal_options_->root);
    // An offer's id is its journal's index plus one: the first journal is offer 1, and
    // answer_recovery() subtracts the one again. This holds only while left_ keeps its order.
    for (std::size_t i = 0; i < left_.journals().size(); ++i) {
        const stowhold::JournalEntry& entry = left_.journals()[i].entry;
        RecoveryOffer offer;
        offer.id = i + 1;
        // Going through u8string has the bytes read as UTF-8 and not in the platform's narrow
        // encoding. An empty name leaves the offer without a file, and its work is recovered into
        // an untitled tab.
        if (!entry.file.empty()) offer.file = std::filesystem::path(std::u8string(entry.file.begin(), entry.file.end()));
        offer.kept_unix = entry.kept_unix;
        offer.file_changed = stowhold::file_changed_since(entry);
        offers_.push_back(std::move(offer));
    }
    keeper_ = JournalKeeper::start(journal_options_->root, journal_options_->skip);
}

EditorApp::EditorApp(EditorApp&&) noexcept = default;
EditorApp& EditorApp::operator=(EditorApp&&) noexcept = default;
// A normal end: recovered work the user threw away (or saved) leaves no
// journal of the run that kept it.
EditorApp::~EditorApp() {
    for (const auto& r : recovered_) left_.discard(r.first);
}

// A large file is read on a thread of its own, its tab showing how far it
// has got; a small one at once.
Tab EditorApp::opening(const std::filesystem::path& path) {
    if (reads_in_background(path)) return Tab::reading(path);
    return Tab::open_with(path, store_);
}

std::optional<std::filesystem::path> EditorApp::journal_folder() const {
    if (!keeper_) return std::nullopt;
    return keeper_->folder();
}

// Both sides are normalised, so two spellings of one path can match where the plain comparison in
// open() would not. If several tabs hold the file, the first is taken.
std::optional<std::size_t> EditorApp::tab_of_file(const std::filesystem::path& file) const {
    const std::filesystem::path wanted = stowhold::normalised_absolute(file);
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].path() && stowhold::normalised_absolute(*tabs_[i].path()) == wanted) return i;
    return std::nullopt;
}

// Showing the file returns early and leaves the offer standing, so it can still be recovered or
// discarded; those two end by removing it. An id with no offer, such as one already answered, is
// ignored.
void EditorApp::answer_recovery(std::uint64_t id, RecoveryChoice choice) {
    const auto offer = std::find_if(offers_.begin(), offers_.end(), [&](const RecoveryOffer& o) { return o.id == id; });
    if (offer == offers_.end()) return;
    const std::size_t journal = offer->id - 1;
    switch (choice) {
    case RecoveryChoice::ShowFile:
        if (!offer->file) return;
        if (auto i = tab_of_file(*offer->file))
            set_active(*i);
        else
            push(opening(*offer->file));
        offer->file_shown = true;
        return;
    case RecoveryChoice::Discard:
        left_.discard(journal);
        break;
    case RecoveryChoice::Recover: {
        const Tab* shown = active_tab();
        // The active tab is reused only if it has no file, no changes and a document equal to a
        // fresh one, so nothing in it is lost.
        if (!offer->file && shown && !shown->path() && !shown->is_modified() && shown->document() == Document{}) {
            // The empty tab a start without files shows takes the work.
        } else if (!offer->file) {
            push(Tab());
        } else if (auto i = tab_of_file(*offer->file)) {
            set_active(*i);
            // The work goes over the file's text: that must be there first.
            tabs_[*i].finish_reading(store_, true);
        } else {
            // Read at once with open_with() and not through opening(): a large file would still be
            // loading on its thread when recover() needs its text.
            push(Tab::open_with(*offer->file, store_));
        }
        const stowhold::JournalEntry& entry = left_.journals()[journal].entry;
        // Each branch above leaves the tab to fill at active_. The count is raised here as well
        // because a tab that was already active gets new content without any switch.
        Tab& tab = tabs_[active_];
        tab.recover(entry.text, entry.base, offer->file_changed);
        ++replacements_;
        // The journal left goes once this run has kept the work itself.
        recovered_.emplace_back(journal, tab.id());
        if (keeper_) keeper_->keep_soon(tab.id());
        break;
    }
    }
    offers_.erase(offer);
}

// The keeper goes first, so work it keeps in this call already settles the recovered journal
// below. A journal is settled when its tab is closed, is no longer modified, or has been kept by
// this run; without a keeper only the first two count. The predicate discards as it goes, which
// works because it is asked once for each element.
void EditorApp::keep_journals(JournalKeeper::Clock::time_point now) {
    if (keeper_) keeper_->keep(tabs_, now);
    std::erase_if(recovered_, [&](const std::pair<std::size_t, TabId>& r) {
        const auto i = index_of(r.second);
        const bool settled = !i || !tabs_[*i].is_modified() || (keeper_ && keeper_->has_kept(tabs_[*i]));
        if (settled) left_.discard(r.first);
        return settled;
    });
}

// Turns an id that was stored earlier back into a present index. No result means the tab has been
// closed since, and callers then leave it alone.
std::optional<std::size_t> EditorApp::index_of(TabId id) const {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].id() == id) return i;
    return std::nullopt;
}

// For a quit the list is worked out afresh from what is modified now, so tabs saved in the
// meantime drop out. The other questions concern one tab, or none if it has gone.
std::vector<std::size_t> EditorApp::pending_tabs() const {
    std::vector<std::size_t> concerned;
    if (!pending_) return concerned;
    if (std::holds_alternative<confirm::Quit>(*pending_)) {
        for (std::size_t i = 0; i < tabs_.size(); ++i)
            if (tabs_[i].is_modified()) concerned.push_back(i);
    } else if (const auto* close = std::get_if<confirm::CloseTab>(&*pending_)) {
        if (auto i = index_of(close->tab)) concerned.push_back(*i);
    } else if (const auto* reload = std::get_if<confirm::Reload>(&*pending_)) {
        if (auto i = index_of(reload->tab)) concerned.push_back(*i);
    } else if (const auto* overwrite = std::get_if<confirm::Overwrite>(&*pending_)) {
        if (auto i = index_of(overwrite->tab)) concerned.push_back(*i);
    } else if (const auto* rows = std::get_if<confirm::ChangingRows>(&*pending_)) {
        if (auto i = index_of(rows->tab)) concerned.push_back(*i);
    }
    return concerned;
}

// A modified tab titled "notes" in an app named "App" gives "*notes — App"; without a tab it is
// the app name alone.
std::string EditorApp::title(std::string_view app_name) const {
    const Tab* tab = active_tab();
    if (!tab) return std::string(app_name);
    std::string title = tab->is_modified() ? "*" : "";
    title += tab->title();
    title += " \u2014 ";
    title += app_name;
    return title;
}

bool EditorApp::is_modified() const {
    for (const Tab& tab : tabs_)
        if (tab.is_modified()) return true;
    return false;
}

bool EditorApp::any_file() const {
    for (const Tab& tab : tabs_)
        if (tab.path()) return true;
    return false;
}

// Asking clears the flag, so each quit is reported once and the caller has to act on it then.
bool EditorApp::take_quit() {
    return std::exchange(quit_, false);
}

// Filled when ShowFirst is answered, and handed over once in the same way.
std::optional<ChangingRow> EditorApp::take_row_to_show() {
    return std::exchange(to_show_, std::nullopt);
}

// The index is not checked here, so callers must pass a valid one. Choosing the tab already shown
// leaves the count as it is.
void EditorApp::set_active(std::size_t index) {
    if (index == active_) return;
    active_ = index;
    ++replacements_;
}

void EditorApp::push(Tab tab) {
    if (!tab.path()) {
        // The lowest number no other untitled tab goes by.
        std::vector<std::size_t> taken;
        for (const Tab& other : tabs_)
            if (!other.path()) taken.push_back(other.untitled_number());
        std::sort(taken.begin(), taken.end());
        std::size_t number = 1;
        // Needs the sorted order: 1, 2, 4 moves the number to 2, then 3, and 4 no longer matches,
        // so 3 is free. Unsorted, 2, 1 would end at 2, which is taken. A repeated number matches
        // only the first time and does no harm.
        for (const std::size_t n : taken)
            if (n == number) ++number;
        tab.set_untitled_number(number);
    }
    tabs_.push_back(std::move(tab));
    active_ = tabs_.size() - 1;
    ++replacements_;
}

void EditorApp::new_tab() { push(Tab()); }

void EditorApp::open(const std::filesystem::path& path) {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].path() && *tabs_[i].path() == path) {
            set_active(i);
            return;
        }
    }
    push(opening(path));
}

void EditorApp::open_from_dialog() {
    if (!open_dialog_) return;
    const std::filesystem::path folder =
        active_tab() ? active_tab()->dialog_directory() : stowhold::detail::dialog_directory(std::nullopt);
    if (auto chosen = open_dialog_(folder)) open(*chosen);
}

void EditorApp::select(std::size_t index) {
    if (index < tabs_.size()) set_active(index);
}

// The last tab is not closed but turned into a quit, which asks about unsaved changes itself.
void EditorApp::close_active() {
    const Tab* tab = active_tab();
    if (!tab) return;
    if (tabs_.size() == 1) {
        quit();
    } else if (tab->is_modified()) {
        pending_ = confirm::CloseTab{tab->id()};
    } else {
        close_tab(active_);
    }
}

// Asks nothing, so unsaved changes must have been dealt with by the caller.
void EditorApp::close_tab(std::size_t index) {
    if (index >= tabs_.size()) return;
    const TabId shown = tabs_[active_].id();
    // Taken before the erase, as the tab is gone afterwards. The store lets go of the document
    // only if no remaining tab shares the same record.
    std::optional<stowhold::DocHandle> handle = tabs_[index].shared().handle();
    tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(index));
    if (handle) {
        bool shown_elsewhere = false;
        for (const Tab& tab : tabs_)
            shown_elsewhere = shown_elsewhere || (tab.shared().handle() && tab.shared().handle()->same_record(*handle));
        if (!shown_elsewhere) store_.close(handle->path());
    }
    // Keeps the same tab shown where possible. With three tabs and the last active, closing index
    // 0 moves active_ from 2 to 1, still the same tab. Closing the active last one also gives 1,
    // its left neighbour; closing an active first one keeps 0, now its right neighbour. The test
    // for zero stops the index from wrapping.
    if (active_ > index || (active_ == index && active_ == tabs_.size() && active_ > 0)) --active_;
    // Compares ids, since a changed index alone does not mean that another tab is shown.
    if (!active_tab() || active_tab()->id() != shown) ++replacements_;
}

void EditorApp::cancel_reading() {
    if (active_ >= tabs_.size() || !tabs_[active_].is_reading()) return;
    // A tab that is being read again stays open and only stops reading; one on its first read is
    // closed below.
    if (tabs_[active_].is_reading_again()) {
        tabs_[active_].stop_reading();
        ++replacements_;
        return;
    }
    // The replacement comes before the close, so tabs_ does not become empty and index 0 then is
    // the new tab.
    if (tabs_.size() == 1) tabs_.emplace_back();
    close_tab(active_);
}

bool EditorApp::any_reading() const {
    return std::any_of(tabs_.begin(), tabs_.end(), [](const Tab& tab) { return tab.is_reading(); });
}

void EditorApp::quit() {
    if (is_modified())
        pending_ = confirm::Quit{};
    else
        quit_ = true;
}

void EditorApp::save() { save_tab(active_); }

// Returns false only when it has put the question about changing rows in pending_. True does not
// mean saved: a tab still being read, a cancelled dialog or a conflict on disk gives true as well,
// so answer() checks is_modified() afterwards.
bool EditorApp::save_tab(std::size_t index, bool rows_accepted) {
    if (index >= tabs_.size() || tabs_[index].is_reading()) return true;
    Tab& tab = tabs_[index];
    if (!rows_accepted) {
        ChangingRows rows = rows_that_change(tab.document());
        if (rows.count > 0) {
            pending_ = confirm::ChangingRows{tab.id(), rows.count, std::move(*rows.first)};
            return false;
        }
    }
    if (!tab.path()) {
        // ask_save_path() works on the active tab, so this one has to be it.
        set_active(index);
        ask_save_path();
        return true;
    }
    // The disk first: a change not yet noticed becomes the conflict notice
    // instead of being written over. A save that finds the file changed all
    // the same (written meanwhile, or no watcher) shows the notice at once.
    follow_tab(index);
    if (!tab.save()) follow_tab(index);
    return true;
}

void EditorApp::save_as() { ask_save_path(); }

bool EditorApp::save_to(const std::filesystem::path& path) {
    Tab* tab = active();
    return tab && tab->save_to(path, store_);
}

void EditorApp::ask_save_path() {
    Tab* tab = active();
    if (!tab || !save_dialog_) return;
    std::string suggested;
    if (tab->path()) {
        // A file name need not be valid UTF-8, so bad bytes are replaced before it is suggested.
        // An untitled tab suggests an empty name.
        if (auto name = stowhold::file_name_of(*tab->path()))
            suggested = stowhold::replace_invalid_utf8(name->string());
    }
    if (auto chosen = save_dialog_(tab->dialog_directory(), suggested)) tab->save_to(*chosen, store_);
}

void EditorApp::reload() {
    const Tab* tab = active_tab();
    if (!tab || tab->is_reading()) return;
    if (tab->is_modified())
        pending_ = confirm::Reload{tab->id()};
    else
        reload_tab(active_);
}

// Asks nothing; reload() and answer() have done so before they get here.
void EditorApp::reload_tab(std::size_t index) {
    tabs_[index].reload();
    if (index == active_) ++replacements_;
}

// The count goes up even if there was nothing to undo, because the outcome is not looked at;
// redo() does the same.
void EditorApp::undo() {
    if (Tab* tab = active()) {
        tab->undo();
        ++replacements_;
    }
}

void EditorApp::redo() {
    if (Tab* tab = active()) {
        tab->redo();
        ++replacements_;
    }
}

// The commands run in the given order on one tab. Unlike undo(), this leaves replacements_ alone.
void EditorApp::apply(const std::vector<Command>& commands) {
    Tab* tab = active();
    if (!tab) return;
    for (const Command& command : commands) tab->apply(command);
}

void EditorApp::commit() {
    if (Tab* tab = active()) tab->commit();
}

void EditorApp::answer(ConfirmAnswer answer) {
    if (!pending_) return;
    const Confirm pending = *pending_;
    // Has to run before the reset, since pending_tabs() reads pending_. Clearing it early lets the
    // steps below put a new question there.
    const std::vector<std::size_t> concerned = pending_tabs();
    pending_.reset();
    if (answer == ConfirmAnswer::Cancel) {
        // Cancelling the question about rows also gives up the close, reload or quit that was
        // waiting for the save.
        resume_.reset();
        return;
    }
    if (const auto* rows = std::get_if<confirm::ChangingRows>(&pending)) {
        const auto i = index_of(rows->tab);
        if (!i) return;
        if (answer == ConfirmAnswer::ShowFirst) {
            resume_.reset();
            set_active(*i);
            to_show_ = rows->first;
        } else if (answer == ConfirmAnswer::SaveAnyway) {
            save_tab(*i, true);
            // Saved: on with the confirmation that asked for the save.
            if (auto resume = std::exchange(resume_, std::nullopt); resume && !pending_) {
                // Say a quit finds tabs A and B modified, both with changing rows. Saving A asks
                // about its rows and puts the quit in resume_. Once A is saved the quit is
                // answered with Save again, now finds only B modified, and asks about B. The
                // this-> is needed because the parameter hides the method's name.
                pending_ = std::move(resume);
                this->answer(ConfirmAnswer::Save);
            }
        }
        return;
    }
    if (const auto* overwrite = std::get_if<confirm::Overwrite>(&pending)) {
        const auto i = index_of(overwrite->tab);
        if (answer == ConfirmAnswer::Overwrite && i && tabs_[*i].resolve_conflict(ConflictChoice::Overwrite) &&
            *i == active_)
            ++replacements_;
        return;
    }
    if (answer != ConfirmAnswer::Save && answer != ConfirmAnswer::Discard) return;
    if (answer == ConfirmAnswer::Save) {
        std::vector<TabId> ids;
        for (std::size_t i : concerned) ids.push_back(tabs_[i].id());
        // Each tab is looked up by id again before its save and before the check that follows, so
        // one that has gone is skipped.
        for (const TabId id : ids) {
            if (auto i = index_of(id); i && !save_tab(*i)) {
                resume_ = pending; // asked about its rows first
                return;
            }
        }
        // Whatever could not be saved (or was not given a path) keeps asking.
        for (const TabId id : ids) {
            if (auto i = index_of(id); i && tabs_[*i].is_modified()) {
                pending_ = pending;
                return;
            }
        }
    }
    // Reached with Discard, or with Save once none of the concerned tabs is modified any more.
    if (std::holds_alternative<confirm::Quit>(pending)) {
        quit_ = true;
    } else if (const auto* close = std::get_if<confirm::CloseTab>(&pending)) {
        if (auto i = index_of(close->tab)) close_tab(*i);
    } else if (const auto* reload = std::get_if<confirm::Reload>(&pending)) {
        if (auto i = index_of(reload->tab)) reload_tab(*i);
    }
}

void EditorApp::resolve_conflict(ConflictChoice choice) {
    Tab* tab = active();
    if (!tab) return;
    // Overwriting a file whose present content cannot be read needs a second yes. answer() then
    // calls the tab directly, so this check is not met again.
    if (choice == ConflictChoice::Overwrite && tab->disk_unreadable()) {
        pending_ = confirm::Overwrite{tab->id()};
        return;
    }
    if (tab->resolve_conflict(choice)) ++replacements_;
}

void EditorApp::take_their_version() {
    if (Tab* tab = active()) {
        tab->take_their_version();
        ++replacements_;
    }
}

void EditorApp::keep_mine() {
    if (Tab* tab = active()) tab->keep_mine();
}

void EditorApp::follow_outside_changes() {
    for (std::size_t i = 0; i < tabs_.size(); ++i) follow_tab(i);
}

// A tab being read has its finished read collected here; any other is compared with its file. A
// replaced tab in the background is not counted, as set_active() counts when it is shown.
void EditorApp::follow_tab(std::size_t index) {
    Tab& tab = tabs_[index];
    const bool replaced = tab.is_reading() ? tab.finish_reading(store_) : tab.follow().replaced;
    if (replaced && index == active_) ++replacements_;
}

void EditorApp::dismiss_unwatched_notice() {
    if (Tab* tab = active()) tab->dismiss_unwatched_notice();
}

void EditorApp::dismiss_failure() {
    if (Tab* tab = active()) tab->dismiss_failure();
}

} // namespace quillary
