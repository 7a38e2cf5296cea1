/*
 * Keeps texts as checksummed journals, in a locked folder for each run, and finds the ones that
 * earlier runs left behind. A JournalSession claims a fresh folder under the root, writes one
 * journal per slot into it and removes the folder when it ends. LeftJournals goes through the same
 * root and takes only folders whose lock it can get, which is how a dead run is told from a live
 * one. Writing and checking a journal both go through Pieces, so the two sides share one format.
 */
#include "stowhold/journal.hpp"

#include "platform.hpp"
#include "stowhold/backup.hpp"

#include <linecomb/path_utf8.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace stowhold {

namespace fs = std::filesystem;

namespace {

// Compared byte for byte when reading: changing it makes journals already on disk unreadable.
constexpr std::string_view kMagic = "stowhold journal 1\n";
constexpr std::string_view kSessionPrefix = "run-";
constexpr std::string_view kJournalSuffix = ".journal";

std::string journal_name(std::uint64_t slot) { return std::to_string(slot) + std::string(kJournalSuffix); }

// The header, the texts and the trailer, as pieces of one journal.
struct Pieces {
    std::string head;      // up to the base's bytes
    std::string middle;    // between the base and the text
    std::string tail;      // the checksum line
    // Views into the entry, which must outlive this object; large texts are not copied.
    std::string_view base;
    std::string_view text;

    explicit Pieces(const JournalEntry& entry) : text(entry.text) {
        head = std::string(kMagic);
        // The length comes first, so the bytes need no escaping: the four-byte name "/a\nb" is
        // read back whole despite its line break.
        head += "file " + std::to_string(entry.file.size()) + "\n" + entry.file;
        head += "kept " + std::to_string(entry.kept_unix) + "\n";
        if (const auto& d = entry.disk) {
            head += "disk " + std::to_string(d->device) + " " + std::to_string(d->inode) + " " +
                    std::to_string(d->size) + " " + std::to_string(d->modified_ns) + " " +
                    std::to_string(d->changed_ns) + " " + std::to_string(d->mode) + "\n";
        } else {
            head += "disk -\n";
        }
        // No base and an empty base stay distinct: "base -" against "base 0".
        if (entry.base) {
            head += "base " + std::to_string(entry.base->size()) + "\n";
            base = *entry.base;
        } else {
            head += "base -\n";
        }
        middle = "text " + std::to_string(entry.text.size()) + "\n";
        // Carrying the hash from part to part gives the same result as hashing the parts joined
        // together.
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (std::string_view part : {std::string_view(head), base, std::string_view(middle), text})
            hash = fnv1a_64_continue(hash, part);
        // Sixteen digits and the terminating null. The reader takes exactly sixteen, hence the
        // zero padding: 0x2a becomes 000000000000002a.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        tail = std::string("end ") + hex + "\n";
    }

    std::array<std::string_view, 5> all() const { return {head, base, middle, text, tail}; }

    static std::uint64_t fnv1a_64_continue(std::uint64_t hash, std::string_view bytes) {
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 0x100000001b3ULL;
        }
        return hash;
    }
};

// Reads the journal's fields in order; any surprise ends the reading.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // A mismatch leaves the position alone, so the caller can try another form at the same place.
    bool literal(std::string_view text) {
        if (bytes_.substr(at_, text.size()) != text) return false;
        at_ += text.size();
        return true;
    }
    // A value too large for N is refused, not cut down, and the position then stays put.
    template <class N>
    bool number(N& out) {
        const char* first = bytes_.data() + at_;
        const auto [end, ec] = std::from_chars(first, bytes_.data() + bytes_.size(), out);
        if (ec != std::errc() || end == first) return false;
        at_ += static_cast<std::size_t>(end - first);
        return true;
    }
    // Comparing with what is left avoids a sum that could wrap: with 10 bytes left, a claimed
    // length near the top of size_t is simply refused.
    bool bytes(std::size_t n, std::string_view& out) {
        if (bytes_.size() - at_ < n) return false;
        out = bytes_.substr(at_, n);
        at_ += n;
        return true;
    }
    // A "<key> <length>\n<bytes>" field.
    bool sized(std::string_view key, std::string_view& out) {
        // A failure partway may leave the position moved, so no other form can be tried after it.
        std::size_t n = 0;
        return literal(key) && literal(" ") && number(n) && literal("\n") && bytes(n, out);
    }
    std::size_t at() const { return at_; }
    bool done() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

bool is_session_folder(std::string_view name) {
    return name.size() > kSessionPrefix.size() && name.starts_with(kSessionPrefix);
}

// Without create nothing is made, so merely looking for left journals leaves no folders behind.
platform::PrivateDir open_root(const fs::path& root, bool create) {
    if (create) platform::create_private_dirs(root.parent_path());
    return platform::PrivateDir::claim(root, nullptr, create);
}

} // namespace

std::string encode_journal(const JournalEntry& entry) {
    const Pieces pieces(entry);
    std::string out;
    for (std::string_view piece : pieces.all()) out += piece;
    return out;
}

std::optional<JournalEntry> decode_journal(std::string_view bytes) {
    Reader r(bytes);
    JournalEntry entry;
    std::string_view file, base, text;
    if (!r.literal(kMagic) || !r.sized("file", file) || !r.literal("kept ") || !r.number(entry.kept_unix) ||
        !r.literal("\n") || !r.literal("disk "))
        return std::nullopt;
    // The dash is tried first: if it is not there, the position still stands at the first number.
    if (!r.literal("-\n")) {
        FileStamp d;
        if (!r.number(d.device) || !r.literal(" ") || !r.number(d.inode) || !r.literal(" ") || !r.number(d.size) ||
            !r.literal(" ") || !r.number(d.modified_ns) || !r.literal(" ") || !r.number(d.changed_ns) ||
            !r.literal(" ") || !r.number(d.mode) || !r.literal("\n"))
            return std::nullopt;
        entry.disk = d;
    }
    if (r.literal("base -\n")) {
    } else if (r.sized("base", base)) {
        entry.base = std::string(base);
    } else {
        return std::nullopt;
    }
    if (!r.sized("text", text)) return std::nullopt;
    // Copied before the checksum is tested, because that test encodes the entry again and needs
    // all its fields.
    entry.file = std::string(file);
    entry.text = std::string(text);
    // The checksum covers everything before it: a journal is whole or ignored.
    const std::size_t checked = r.at();
    std::string_view hex;
    if (!r.literal("end ") || !r.bytes(16, hex) || !r.literal("\n") || !r.done()) return std::nullopt;
    if (encode_journal(entry).substr(checked) != bytes.substr(checked)) return std::nullopt;
    return entry;
}

// An entry with no file name has nothing that could change. Without a recorded stamp, anything but
// a confirmed absence counts as a change. With one, a file that is gone or cannot be described
// counts too, while a difference in changed_ns or mode alone is not looked at here.
bool file_changed_since(const JournalEntry& entry) {
    if (entry.file.empty()) return false;
    const DiskState now = DiskState::observe(fs::path(entry.file));
    if (!entry.disk) return now.kind != DiskState::Kind::Absent;
    if (now.kind != DiskState::Kind::File) return true;
    const FileStamp& was = *entry.disk;
    return !now.stamp.same_file(was) || now.stamp.size != was.size || now.stamp.modified_ns != was.modified_ns;
}

// An empty application name is refused because it would make the state directory itself the root.
// The name goes through u8string so that its bytes are taken as UTF-8 on every system.
std::optional<fs::path> journal_root(std::string_view application) {
    auto state = platform::local_state_dir();
    if (!state || application.empty()) return std::nullopt;
    return *state / fs::path(std::u8string(application.begin(), application.end()));
}

// --- JournalSession ---------------------------------------------------------

std::optional<JournalSession> JournalSession::start(const fs::path& root) {
    JournalSession session;
    session.root_ = std::make_unique<platform::PrivateDir>(open_root(root, true));
    if (!*session.root_) return std::nullopt;
    // Another run's search may lock the new folder between the claim and try_lock; the next try
    // then uses another name.
    for (int tries = 0; tries < 8; ++tries) {
        const std::string name = std::string(kSessionPrefix) + platform::random_name(12);
        auto dir = platform::PrivateDir::claim(name, session.root_.get(), true);
        // A fresh name nobody holds; the lock says so to later runs.
        if (!dir || !dir.try_lock() || !dir.names().empty()) continue;
        session.dir_ = std::make_unique<platform::PrivateDir>(std::move(dir));
        session.folder_ = root / name;
        return session;
    }
    return std::nullopt;
}

// The moved-from session has null pointers, so its destructor's end() does nothing.
JournalSession::JournalSession(JournalSession&&) noexcept = default;

JournalSession& JournalSession::operator=(JournalSession&& other) noexcept {
    if (this != &other) {
        // This session's own folder is cleared first; otherwise its journals would stay behind
        // unlocked and be found as left by a dead run.
        end();
        folder_ = std::move(other.folder_);
        root_ = std::move(other.root_);
        dir_ = std::move(other.dir_);
    }
    return *this;
}

JournalSession::~JournalSession() { end(); }

// A run that is killed never gets here, and its folder is what LeftJournals::find picks up. A
// second call returns at once, since dir_ is null by then.
void JournalSession::end() {
    if (!dir_ || !root_) return;
    for (const std::string& name : dir_->names()) dir_->remove(name);
    dir_.reset(); // lets go of the lock
    root_->remove_dir(linecomb::utf8_of(folder_.filename()));
    root_.reset();
}

// The journal is written under a temporary name and then renamed to the slot's, so a failed write
// leaves the slot's previous journal in place.
std::error_code JournalSession::keep(std::uint64_t slot, const JournalEntry& entry) const {
    if (!dir_) return std::make_error_code(std::errc::bad_file_descriptor);
    const Pieces pieces(entry);
    // These views point into pieces, which must live until write_in returns.
    const auto all = pieces.all();
    auto written = dir_->write_in(all);
    if (!written) return written.error();
    if (auto ec = dir_->rename(*written, journal_name(slot))) {
        dir_->remove(*written);
        return ec;
    }
    dir_->sync();
    return {};
}

void JournalSession::drop(std::uint64_t slot) const {
    if (dir_) dir_->remove(journal_name(slot));
}

// --- LeftJournals -------------------------------------------------------------

struct LeftJournals::Held {
    // Holds the folder's lock for as long as the LeftJournals lives, so no other run takes the
    // same journals.
    platform::PrivateDir dir;
    std::string name;
};

// Defined here, where Held is complete: destroying the unique pointers to it needs the full type.
// Destruction deletes no journals; those not discarded can be found again.
LeftJournals::LeftJournals() = default;
LeftJournals::LeftJournals(LeftJournals&&) noexcept = default;
LeftJournals& LeftJournals::operator=(LeftJournals&&) noexcept = default;
LeftJournals::~LeftJournals() = default;

LeftJournals LeftJournals::find(const fs::path& root) {
    LeftJournals found;
    auto root_dir = std::make_unique<platform::PrivateDir>(open_root(root, false));
    if (!*root_dir) return found;
    for (const std::string& name : root_dir->names()) {
        if (!is_session_folder(name)) continue;
        auto dir = platform::PrivateDir::claim(name, root_dir.get(), false);
        // A run still going holds its folder's lock.
        if (!dir || !dir.try_lock()) continue;
        // Only with the lock held: a live run could still be writing under a temporary name.
        dir.remove_temporaries();
        auto held = std::make_unique<Held>(Held{std::move(dir), name});
        bool any = false;
        for (const std::string& journal : held->dir.names()) {
            if (!journal.ends_with(kJournalSuffix)) continue;
            auto bytes = held->dir.read(journal);
            if (!bytes) continue;
            auto entry = decode_journal(*bytes);
            if (!entry) continue; // torn or foreign: left alone, never half-applied
            // The folder is added to folders_ only after this loop, so the current size is the
            // index it will get: 2 for each journal of the third folder kept.
            found.journals_.push_back({std::move(*entry), found.folders_.size(), journal});
            any = true;
        }
        // With nothing readable the folder goes only if it is empty; files that could not be
        // decoded keep it there.
        if (!any) {
            if (held->dir.names().empty()) root_dir->remove_dir(name);
            continue;
        }
        found.folders_.push_back(std::move(held));
    }
    found.root_ = std::move(root_dir);
    return found;
}

// The entry stays in journals_, so the other indices remain valid. The folder is removed with its
// last file, so an undecodable journal beside it keeps the folder.
void LeftJournals::discard(std::size_t index) {
    if (index >= journals_.size()) return;
    const Left& left = journals_[index];
    Held& held = *folders_[left.folder];
    held.dir.remove(left.name);
    if (held.dir.names().empty() && root_) root_->remove_dir(held.name);
}

} // namespace stowhold
