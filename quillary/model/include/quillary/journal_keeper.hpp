#pragma once
// Keeps the unsaved work of every tab in this run's journals, so that a run
// that ends abnormally loses none of it: a tab's text is written once it has
// rested a moment after an edit (or every few seconds while edits go on), by
// a task beside the interface, from a copy of the document that shares its
// lists (the interface thread keeps that copy alive until the task is done,
// so the task never changes who holds what). A tab with nothing unsaved has
// no journal.
//
// Bounded: a journal holds at most kJournalBudget bytes. The text the file
// held (kept so that a changed file can be merged) is left out first; a
// text larger than the budget is not kept, and its tab says so once.

#include "quillary/document.hpp"
#include "quillary/tab.hpp"

#include "stowhold/journal.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quillary {

inline constexpr std::size_t kJournalBudget = std::size_t{256} << 20;

class JournalKeeper {
public:
    using Clock = std::chrono::steady_clock;
    // How long a text rests before it is kept, and the longest it waits.
    static constexpr std::chrono::milliseconds kRest{1500};
    static constexpr std::chrono::milliseconds kLongest{5000};
    // After a write failed (no space, say).
    static constexpr std::chrono::milliseconds kRetry{10000};

    // This run's journals under `root`; none when they cannot be kept there.
    // The work of files matching a pattern of `skip` (with * and ?, against
    // the whole path or the file's name) is never kept.
    static std::unique_ptr<JournalKeeper> start(const std::filesystem::path& root, std::vector<std::string> skip = {});
    // Waits for journals being written, then leaves nothing behind.
    ~JournalKeeper();

    // Once a frame: takes the journals written meanwhile, removes those of
    // tabs that have nothing unsaved any more (or are gone), and starts
    // keeping the work of tabs whose text changed.
    void keep(std::vector<Tab>& tabs, Clock::time_point now);
    // Keeps the tab's text at the next call, without waiting for it to rest.
    void keep_soon(TabId tab);
    // This run has kept the tab's current text.
    bool has_kept(const Tab& tab) const;
    // Something waits to be written or is being written: call keep again soon.
    bool busy() const;
    const std::filesystem::path& folder() const { return session_.folder(); }

private:
    struct Slot {
        std::optional<std::uint64_t> kept_revision; // of the text in the journal
        std::optional<std::uint64_t> seen_revision;
        Clock::time_point seen_at{};                 // when seen_revision was first seen
        std::optional<Clock::time_point> unkept_since;
        bool urgent = false;
        bool too_large = false;
        bool pending = false;        // a text waits to be kept
        bool drop_when_done = false; // the journal goes once the write in flight ends
        bool gone = false;           // the tab is closed
        bool failed = false;         // the last write failed: tried again later
        Clock::time_point retry_at{};
        // The task writing a journal, and what it reads, held here.
        std::future<std::error_code> writing;
        std::uint64_t writing_revision = 0;
        std::shared_ptr<const Document> text;
        std::shared_ptr<const Document> base;
    };

    JournalKeeper(stowhold::JournalSession session, std::vector<std::string> skip)
        : session_(std::move(session)), skip_(std::move(skip)) {}
    bool skipped(const Tab& tab) const;
    // Takes the result of a write that ended; false while one is under way.
    bool take_written(Tab* tab, Slot& slot, TabId id);
    void start_writing(const Tab& tab, Slot& slot);

    stowhold::JournalSession session_;
    std::vector<std::string> skip_;
    std::map<TabId, Slot> slots_;
};

} // namespace quillary
