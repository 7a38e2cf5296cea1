/*
 * Journals the unsaved text of open tabs, with one slot per tab and at most one background write
 * for each. Every call of keep collects finished writes, drops the journals of tabs that are
 * closed or no longer modified, and starts a write once a text has rested for kRest or gone unkept
 * for kLongest. The tasks use session_ and the copies held in their slot, so both must stay until
 * the write is done.
 */
#include "quillary/journal_keeper.hpp"

#include "stowhold/error_words.hpp"
#include "stowhold/path.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace quillary {

namespace {

// `*` any run of characters, `?` any one; everything else itself.
bool matches(std::string_view pattern, std::string_view text) {
    // On a mismatch the run of the last `*` grows by one byte and matching resumes right after the
    // star; earlier stars need no second try. For `*.md` on `a.md.md`, the first `.md` fits but
    // text is left over, so the run grows from `a` to `a.md` and the second one ends the match.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

// Null when the session cannot be started; the reason is not passed on.
std::unique_ptr<JournalKeeper> JournalKeeper::start(const std::filesystem::path& root, std::vector<std::string> skip) {
    auto session = stowhold::JournalSession::start(root);
    if (!session) return nullptr;
    return std::unique_ptr<JournalKeeper>(new JournalKeeper(std::move(*session), std::move(skip)));
}

bool JournalKeeper::skipped(const Tab& tab) const {
    if (skip_.empty()) return false;
    const std::string whole = tab.path() ? utf8(stowhold::normalised_absolute(*tab.path())) : "";
    const std::string name = tab.path() ? utf8(tab.path()->filename()) : "";
    // A pattern may fit the full path or the bare file name: `notes.*` fits `/home/notes.txt` by
    // its name only.
    return std::any_of(skip_.begin(), skip_.end(),
                       [&](const std::string& p) { return matches(p, whole) || matches(p, name); });
}

JournalKeeper::~JournalKeeper() {
    // The tasks hold bare pointers to session_ and to the slots' copies, so none may still run
    // when these go.
    for (auto& [id, slot] : slots_)
        if (slot.writing.valid()) slot.writing.wait();
}

// True when the slot is free for another write. Taking the result makes the future invalid, so
// each outcome is handled once.
bool JournalKeeper::take_written(Tab* tab, Slot& slot, TabId id) {
    if (!slot.writing.valid()) return true;
    if (slot.writing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    const std::error_code error = slot.writing.get();
    // The copies the task read are let go here, on this thread.
    slot.text.reset();
    slot.base.reset();
    if (error) {
        slot.failed = true;
        if (error == std::errc::file_too_large) slot.too_large = true;
        if (tab)
            tab->note_not_journaled(slot.too_large ? "it is larger than 256 MB" : stowhold::in_plain_words(error));
    } else {
        // The revision the write started from, not the tab's present one: edits made meanwhile
        // still count as unkept.
        slot.kept_revision = slot.writing_revision;
    }
    // The write may have put back an entry that was no longer wanted while it ran, so the drop has
    // to come after it.
    if (std::exchange(slot.drop_when_done, false) || slot.gone) {
        session_.drop(id);
        slot.kept_revision.reset();
    }
    return true;
}

// Call only when no write is running: the slot owns the copies and the task has bare pointers to
// them, so replacing them earlier would free what it reads.
void JournalKeeper::start_writing(const Tab& tab, Slot& slot) {
    slot.text = std::make_shared<const Document>(tab.document());
    const Document* saved = tab.saved_document();
    slot.base = saved && tab.path() ? std::make_shared<const Document>(*saved) : nullptr;
    slot.writing_revision = tab.revision();
    slot.urgent = false;

    std::string file = tab.path() ? utf8(stowhold::normalised_absolute(*tab.path())) : "";
    std::optional<stowhold::FileStamp> disk;
    const stowhold::DiskState& seen = tab.shared().document().seen();
    if (tab.path() && seen.kind == stowhold::DiskState::Kind::File) disk = seen.stamp;
    const auto kept_unix = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    slot.writing = std::async(std::launch::async, [session = &session_, id = tab.id(), file = std::move(file), disk,
                                                   kept_unix, text = slot.text.get(),
                                                   base = slot.base.get()]() -> std::error_code {
        try {
            stowhold::JournalEntry entry;
            entry.file = file;
            entry.kept_unix = kept_unix;
            entry.disk = disk;
            entry.text = text->to_string();
            if (entry.text.size() > kJournalBudget) return std::make_error_code(std::errc::file_too_large);
            if (base) {
                std::string was = base->to_string();
                // The text comes first: if both together exceed the budget, the entry is kept
                // without its base.
                if (was.size() + entry.text.size() <= kJournalBudget) entry.base = std::move(was);
            }
            return session->keep(id, entry);
        } catch (const std::bad_alloc&) {
            // Left uncaught, it would be thrown again by get() in take_written, on the thread that
            // calls keep.
            return std::make_error_code(std::errc::not_enough_memory);
        }
    });
}

void JournalKeeper::keep(std::vector<Tab>& tabs, Clock::time_point now) {
    // Closed tabs: their work was discarded, and its journal goes.
    for (auto it = slots_.begin(); it != slots_.end();) {
        const bool open = std::any_of(tabs.begin(), tabs.end(), [&](const Tab& t) { return t.id() == it->first; });
        Slot& slot = it->second;
        if (open) {
            ++it;
            continue;
        }
        // Set first, so that a write still running is dropped when it ends. Its slot stays until a
        // later call, as erasing it now would block on the future.
        slot.gone = true;
        if (!take_written(nullptr, slot, it->first)) {
            ++it;
            continue;
        }
        session_.drop(it->first);
        it = slots_.erase(it);
    }

    for (Tab& tab : tabs) {
        Slot& slot = slots_[tab.id()];
        const bool idle = take_written(&tab, slot, tab.id());
        if (std::exchange(slot.failed, false)) slot.retry_at = now + kRetry;
        slot.pending = false;
        if (!tab.is_modified() || skipped(tab)) {
            // Saved, reloaded or undone back to the file's text.
            if (!idle)
                slot.drop_when_done = true;
            else if (slot.kept_revision)
                session_.drop(tab.id());
            slot.kept_revision.reset();
            slot.unkept_since.reset();
            slot.too_large = false;
            slot.urgent = false;
            continue;
        }
        slot.drop_when_done = false;
        // Once found too large, a text is not tried again at further edits, only after the tab has
        // been unmodified in between.
        if (slot.kept_revision == tab.revision() || slot.too_large) {
            slot.unkept_since.reset();
            continue;
        }
        slot.pending = true;
        // Each new revision restarts the rest, but unkept_since stays at the first unkept one, so
        // steady typing cannot put off a write for longer than kLongest.
        if (slot.seen_revision != tab.revision()) {
            slot.seen_revision = tab.revision();
            slot.seen_at = now;
            if (!slot.unkept_since) slot.unkept_since = now;
        }
        if (!idle || now < slot.retry_at) continue; // one write at a time per tab
        if (slot.urgent || now - slot.seen_at >= kRest || now - *slot.unkept_since >= kLongest)
            start_writing(tab, slot);
    }
}

// Only sets a mark: the next keep skips the rest for this tab, but still waits for a running write
// or a retry time.
void JournalKeeper::keep_soon(TabId tab) { slots_[tab].urgent = true; }

bool JournalKeeper::has_kept(const Tab& tab) const {
    // Looked up with find, since a const query must not create a slot.
    const auto found = slots_.find(tab.id());
    return found != slots_.end() && found->second.kept_revision == tab.revision() && !found->second.writing.valid();
}

// Pending is as the last keep left it, and includes edits still waiting for their rest or a retry.
bool JournalKeeper::busy() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const auto& s) { return s.second.pending || s.second.writing.valid(); });
}

} // namespace quillary
