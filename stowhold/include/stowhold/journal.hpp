#pragma once
// Unsaved work kept beside a running editor, so that a run that ends
// abnormally (killed, its display gone) loses none of it.
//
// Each run keeps its journals in a folder of its own under the journal root
// (`<state dir>/<application>`), which it holds locked for as long as it
// runs: a folder whose lock is free belongs to a run that is gone, and its
// journals are offered back by the next run that takes the lock. Folders are
// private (0700) and journals too (0600); nothing is followed through a link.
// A journal is written whole under a temporary name and then renamed, and
// carries its own length and checksum: a torn or foreign file is ignored.

#include "stowhold/disk_state.hpp"
#include "stowhold/result.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace stowhold {

namespace platform {
class PrivateDir;
}

// What one journal keeps of a document's unsaved work.
struct JournalEntry {
    std::string file;               // the document's path (UTF-8), empty when untitled
    std::int64_t kept_unix = 0;     // when it was written, in seconds since 1970
    std::optional<FileStamp> disk;  // the file when the document last read or wrote it
    std::optional<std::string> base; // the file's text then, when it was kept
    std::string text;               // the document's text
};

// The bytes of a journal, and back; no value for anything but a whole
// journal of this form.
std::string encode_journal(const JournalEntry& entry);
std::optional<JournalEntry> decode_journal(std::string_view bytes);

// Whether the file at the journal's path is no longer the one the document
// last read or wrote (changed, replaced, deleted). False for untitled work.
bool file_changed_since(const JournalEntry& entry);

// `<state dir>/<application>`; no value when the environment names no home.
std::optional<std::filesystem::path> journal_root(std::string_view application);

// This run's journals. Usable from any thread, one call per slot at a time.
class JournalSession {
public:
    // Makes this run's folder under `root` and takes its lock; no value when
    // the folder cannot be made or used.
    static std::optional<JournalSession> start(const std::filesystem::path& root);

    JournalSession(JournalSession&&) noexcept;
    JournalSession& operator=(JournalSession&&) noexcept;
    // A run that ends normally leaves nothing: every journal and the folder go.
    ~JournalSession();

    // Writes (or replaces) the journal of `slot` in one step, without
    // joining its texts into one string.
    std::error_code keep(std::uint64_t slot, const JournalEntry& entry) const;
    // Removes the journal of `slot`, if any.
    void drop(std::uint64_t slot) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    JournalSession() = default;
    void end();
    std::filesystem::path folder_;
    std::unique_ptr<platform::PrivateDir> root_;
    std::unique_ptr<platform::PrivateDir> dir_;
};

// The journals of runs that are gone, held locked while they are offered, so
// that no other run offers them too.
class LeftJournals {
public:
    struct Left {
        JournalEntry entry;
        std::size_t folder = 0; // index into the folders held
        std::string name;
    };

    // Looks under `root`; nothing when it is missing or not usable. Leftover
    // temporary files of gone runs are removed, and folders with nothing in
    // them.
    static LeftJournals find(const std::filesystem::path& root);

    LeftJournals();
    LeftJournals(LeftJournals&&) noexcept;
    LeftJournals& operator=(LeftJournals&&) noexcept;
    ~LeftJournals();

    const std::vector<Left>& journals() const { return journals_; }
    // Removes the journal `index` (its folder too once empty); it stays in
    // journals() for the caller to let go.
    void discard(std::size_t index);

private:
    struct Held;
    std::unique_ptr<platform::PrivateDir> root_;
    std::vector<std::unique_ptr<Held>> folders_;
    std::vector<Left> journals_;
};

} // namespace stowhold
