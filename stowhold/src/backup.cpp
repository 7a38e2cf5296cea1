#include "stowhold/backup.hpp"

#include "pending_backup.hpp"
#include "platform.hpp"
#include "stowhold/path.hpp"
#include "stowhold/utf8.hpp"

#include <string>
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
    std::uint64_t hash = fnv1a_64(canonical.native());
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    where.dir = where.root / hex;
    return where;
}

std::string backup_name(const fs::path& canonical, unsigned n) {
    const fs::path name = canonical.filename();
    const std::string number = std::to_string(n);
    if (name.empty() || name == "..") return number;
    return replace_invalid_utf8(name.native()) + "." + number;
}

// Opens the backup directory, making it when missing; an empty value when it
// must not be used. Another user (in the shared temporary directory), or
// anything that can plant a link in a data directory, could have made the
// root or the file's directory to read the backups or to have them written
// somewhere else: only real directories of our own are used, each reached
// through the one before it and never through a link.
platform::PrivateDir open_backup_dir(const BackupDir& where) {
    if (!where.shared) platform::create_private_dirs(where.root.parent_path());
    const platform::PrivateDir root = platform::PrivateDir::claim(where.root);
    if (!root) return {};
    return platform::PrivateDir::claim(where.dir.filename(), &root);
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

PendingBackup PendingBackup::make(const fs::path& file, const fs::path& source, unsigned keep) {
    if (keep == 0) return {};
    PendingBackup pending;
    pending.canonical_ = normalised_absolute(file);
    pending.dir_ = open_backup_dir(backup_dir(pending.canonical_));
    if (!pending.dir_) return {};
    auto copy = pending.dir_.copy_in(source);
    if (!copy) return {};
    pending.copy_ = std::move(copy->name);
    pending.source_ = copy->source;
    pending.keep_ = keep;
    return pending;
}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : dir_(std::move(other.dir_)), copy_(std::exchange(other.copy_, std::string())),
      canonical_(std::move(other.canonical_)), keep_(other.keep_), source_(other.source_) {}

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept {
    if (this != &other) {
        discard();
        dir_ = std::move(other.dir_);
        copy_ = std::exchange(other.copy_, std::string());
        canonical_ = std::move(other.canonical_);
        keep_ = other.keep_;
        source_ = other.source_;
    }
    return *this;
}

PendingBackup::~PendingBackup() { discard(); }

void PendingBackup::discard() {
    if (copy_.empty()) return;
    dir_.remove(copy_);
    copy_.clear();
}

void PendingBackup::commit() {
    if (copy_.empty()) return;
    for (unsigned n = keep_; n >= 2; --n)
        (void)dir_.rename(backup_name(canonical_, n - 1), backup_name(canonical_, n));
    if (dir_.rename(copy_, backup_name(canonical_, 1))) {
        discard();
        return;
    }
    copy_.clear();
    dir_.sync();
}

} // namespace detail
} // namespace stowhold
