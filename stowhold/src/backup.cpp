#include "stowhold/backup.hpp"

#include "platform.hpp"
#include "stowhold/path.hpp"
#include "stowhold/utf8.hpp"

#include <string>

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

fs::path backup_name(const fs::path& canonical, unsigned n) {
    const fs::path name = canonical.filename();
    const std::string number = std::to_string(n);
    if (name.empty() || name == "..") return number;
    return replace_invalid_utf8(name.native()) + "." + number;
}

// Makes the backup directory ready; false when it must not be used. Under the
// shared temporary directory another user could have planted the directory
// (or a link in its place) to read the backups or to have them written
// somewhere else, so there only directories of our own are used.
bool prepare(const BackupDir& where) {
    if (where.shared) return platform::claim_private_dir(where.root) && platform::claim_private_dir(where.dir);
    platform::create_private_dirs(where.dir);
    const auto info = platform::file_info(where.dir);
    return info && info->directory;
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

void ensure_backup_dir(const fs::path& file) { (void)prepare(backup_dir(normalised_absolute(file))); }

void rotate_backups(const fs::path& file, unsigned keep) {
    if (keep == 0) return;
    const auto info = platform::file_info(file);
    if (!info || !info->regular) return;
    const fs::path canonical = normalised_absolute(file);
    const BackupDir where = backup_dir(canonical);
    if (!prepare(where)) return;
    for (unsigned n = keep; n >= 2; --n)
        (void)platform::rename_over(where.dir / backup_name(canonical, n - 1), where.dir / backup_name(canonical, n));
    // Copied under another name and renamed into place, so that backup 1 is
    // always a whole file: a copy that fails or is cut short by a crash
    // leaves the earlier backup as it was.
    const fs::path backup = where.dir / backup_name(canonical, 1);
    fs::path copy = backup;
    copy += ".new";
    if (platform::copy_to_private_file(file, copy) || platform::rename_over(copy, backup))
        platform::remove_file(copy);
}

} // namespace stowhold
