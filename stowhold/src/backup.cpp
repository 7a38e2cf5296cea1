#include "stowhold/backup.hpp"

#include "pending_backup.hpp"
#include "platform.hpp"
#include "stowhold/path.hpp"
#include "stowhold/utf8.hpp"

#include <linecomb/path_utf8.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace stowhold {
namespace fs = std::filesystem;

namespace {

struct BackupDir {
    fs::path root; // <base>/stowhold
    fs::path dir;  // <root>/<hash>
    bool shared;   // under the system's temporary directory, open to every user
};

BackupDir backup_dir(const fs::path& canonical) {
    auto base = platform::local_data_dir();
    const bool shared = !base;
    BackupDir where;
    where.shared = shared;
    where.root = (shared ? platform::temp_dir() : *base) / "stowhold";

    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t hash = fnv1a_64(linecomb::utf8_of(canonical));
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    where.dir = where.root / hex;
    return where;
}

std::string backup_name(const fs::path& canonical, unsigned n) {
    const fs::path name = canonical.filename();
    const std::string number = std::to_string(n);
    if (name.empty() || name == "..") return number;
    return replace_invalid_utf8(linecomb::utf8_of(name)) + "." + number;
}

// Opens the backup directory, making it when missing; an empty value when it
// must not be used. Another user (in the shared temporary directory), or
// anything that can plant a link in a data directory, could have made the
// root or the file's directory to read the backups or to have them written
// somewhere else: only real directories of our own are used, each reached
// through the one before it and never through a link.
platform::PrivateDir open_backup_dir(const BackupDir& where, bool create = true) {
    if (create && !where.shared) platform::create_private_dirs(where.root.parent_path());
    const platform::PrivateDir root = platform::PrivateDir::claim(where.root, nullptr, create);
    if (!root) return {};
    return platform::PrivateDir::claim(where.dir.filename(), &root, create);
}

// Gives the name `name` in `dir` to a private copy of the file it names,
// which then keeps its other names alone. Best effort.
void copy_over(const platform::PrivateDir& dir, const std::string& name) {
    auto text = dir.read(name);
    if (!text) return;
    const std::string_view pieces[] = {*text};
    auto copy = dir.write_in(pieces);
    if (!copy) return;
    if (dir.rename(*copy, name))
        dir.remove(*copy);
    else
        dir.sync();
}

} // namespace

std::uint64_t fnv1a_64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

fs::path backup_path(const fs::path& file, unsigned n) {
    // The hash is of the path's own bytes, so two names that are not UTF-8
    // never share a directory.
    const fs::path canonical = normalised_absolute(file);
    return backup_dir(canonical).dir / backup_name(canonical, n);
}

void ensure_backup_dir(const fs::path& file) { (void)open_backup_dir(backup_dir(normalised_absolute(file))); }

void rotate_backups(const fs::path& file, unsigned keep) {
    if (keep == 0) return;
    const auto info = platform::file_info(file);
    if (!info || !info->regular) return;
    detail::PendingBackup::make(file, file, keep).commit();
}

namespace detail {

void remove_abandoned_backup_files(const fs::path& file, const fs::path& target) {
    const fs::path canonical = normalised_absolute(file);
    const BackupDir where = backup_dir(canonical);
    const platform::PrivateDir dir = open_backup_dir(where, false);
    if (!dir.try_lock()) return;
    dir.remove_temporaries();
    // A save killed once the file's second name was backup 1 and before the
    // file was replaced: the file still holds that text, and backup 1 must
    // not follow what is written to the file from now on.
    const std::string first = backup_name(canonical, 1);
    const auto backup = platform::probe(where.dir / linecomb::path_from_utf8(first));
    const auto live = platform::probe(target);
    const auto regular = [](const auto& entry) { return entry && entry->kind == platform::Entry::Kind::Regular; };
    if (!regular(backup) || !regular(live) || !backup->stamp.same_file(live->stamp)) return;
    copy_over(dir, first);
}

PendingBackup PendingBackup::make(const fs::path& file, const fs::path& source, unsigned keep, bool may_link) {
    if (keep == 0) return {};
    PendingBackup pending;
    pending.canonical_ = normalised_absolute(file);
    pending.dir_ = open_backup_dir(backup_dir(pending.canonical_));
    if (!pending.dir_) return {};
    // Held until the backup is kept or undone, so that no other save takes
    // its files for leftovers. Without it, another save of this file is under
    // way; this one goes on (its backup is best effort anyway).
    (void)pending.dir_.try_lock();
    pending.keep_ = keep;
    pending.may_link_ = may_link;
    pending.aside_ = platform::PrivateDir::temporary_name();
    if (!pending.copy_again(source)) return {};
    return pending;
}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : dir_(std::move(other.dir_)), copy_(std::exchange(other.copy_, std::string())), aside_(std::move(other.aside_)),
      canonical_(std::move(other.canonical_)), keep_(other.keep_), source_(other.source_), may_link_(other.may_link_),
      shares_file_(other.shares_file_), before_link_(other.before_link_),
      promoted_(std::exchange(other.promoted_, false)), moved_(std::exchange(other.moved_, {})),
      linked_(std::exchange(other.linked_, false)) {}

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept {
    if (this != &other) {
        roll_back();
        dir_ = std::move(other.dir_);
        copy_ = std::exchange(other.copy_, std::string());
        aside_ = std::move(other.aside_);
        canonical_ = std::move(other.canonical_);
        keep_ = other.keep_;
        source_ = other.source_;
        may_link_ = other.may_link_;
        shares_file_ = other.shares_file_;
        before_link_ = other.before_link_;
        promoted_ = std::exchange(other.promoted_, false);
        moved_ = std::exchange(other.moved_, {});
        linked_ = std::exchange(other.linked_, false);
    }
    return *this;
}

PendingBackup::~PendingBackup() { roll_back(); }

std::string PendingBackup::backup_name(unsigned n) const { return stowhold::backup_name(canonical_, n); }

bool PendingBackup::copy_again(const fs::path& source) {
    roll_back();
    if (!dir_) return false;
    // Where a second name cannot be had (another file system, the system's
    // rules, another owner, other names), a copy it is.
    if (may_link_) {
        if (auto linked = dir_.link_in(source)) {
            copy_ = std::move(linked->name);
            source_ = linked->source;
            before_link_ = linked->before;
            shares_file_ = true;
            return true;
        }
    }
    shares_file_ = false;
    auto copy = dir_.copy_in(source);
    if (!copy) return false;
    copy_ = std::move(copy->name);
    source_ = copy->source;
    return true;
}

void PendingBackup::narrow_shared() {
    if (dir_.make_private(slot(1))) copy_over(dir_, slot(1));
}

void PendingBackup::unwind() {
    if (linked_) dir_.remove(slot(2));
    linked_ = false;
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) (void)dir_.rename(it->second, it->first);
    moved_.clear();
}

bool PendingBackup::promote() {
    if (copy_.empty() || promoted_) return promoted_;
    const auto gone = [](std::error_code ec) { return ec == std::errc::no_such_file_or_directory; };
    const auto fail = [&] {
        unwind();
        roll_back();
        return false;
    };
    // Oldest first, each into a free name, so that every step can be undone.
    for (unsigned n = keep_ + 1; n >= 3; --n) {
        const auto ec = dir_.rename(slot(n - 1), slot(n));
        if (!ec)
            moved_.emplace_back(slot(n - 1), slot(n));
        else if (!gone(ec))
            return fail();
    }
    if (const auto ec = dir_.link(slot(1), slot(2)); !ec) {
        linked_ = true;
    } else if (!gone(ec)) {
        // No second names here: backup 1 is missing until the copy takes its
        // name, while the file still holds the text it backs up.
        const auto moved = dir_.rename(slot(1), slot(2));
        if (!moved)
            moved_.emplace_back(slot(1), slot(2));
        else if (!gone(moved))
            return fail();
    }
    if (dir_.rename(copy_, slot(1))) return fail();
    promoted_ = true;
    dir_.sync();
    return true;
}

void PendingBackup::roll_back() {
    if (copy_.empty()) return;
    if (promoted_) {
        // The old backup 1 takes its name back from the copy (or the copy goes).
        bool restored = true;
        if (linked_ && dir_.rename(slot(2), slot(1))) {
            dir_.remove(slot(1));
            restored = !dir_.rename(slot(2), slot(1));
        } else if (!linked_) {
            dir_.remove(slot(1));
        }
        linked_ = false;
        if (restored) unwind(); // else the older ones stay where they are, not over it
        moved_.clear();
        dir_.sync();
    } else {
        dir_.remove(copy_);
    }
    copy_.clear();
    promoted_ = false;
    shares_file_ = false;
}

void PendingBackup::commit() {
    if (copy_.empty() || !promote()) return;
    // Past the last backup kept: the oldest, or backup 1's second name.
    dir_.remove(aside_);
    if (shares_file_) narrow_shared();
    shares_file_ = false;
    copy_.clear();
    promoted_ = false;
    linked_ = false;
    moved_.clear();
}

Result<std::string, std::error_code> PendingBackup::read() const {
    if (copy_.empty()) return failure(std::make_error_code(std::errc::no_such_file_or_directory));
    return dir_.read(promoted_ ? slot(1) : copy_);
}

} // namespace detail
} // namespace stowhold
