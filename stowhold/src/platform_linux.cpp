/*
 * Does the saving layer's file work with Linux system calls, each sent through a thin wrapper that
 * a fault hook can make fail. New contents go into a locked, mostly unnamed file, are flushed, and
 * only then take their place by one link or rename; a file written in place keeps its inode
 * instead. Backup folders are held as open descriptors, and the names in them are looked up
 * relative to those, so moving the folder does not mislead a save. Errors travel as errno values,
 * picked up before any clean-up call can change them. Stamps taken with fstat tie what was read or
 * written to one file.
 */
#include "platform.hpp"
#include "fault_hook.hpp"
#include "temporary_names.hpp"

#include "stowhold/large_pages.hpp"
#include "stowhold/user_dirs.hpp"
#include "stowhold/utf8.hpp"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace stowhold::platform {
namespace fs = std::filesystem;

namespace {

// Reads errno as it is now, so it must run right after the failed call. Where a descriptor has to
// be closed first, the callers store this result beforehand, as close may overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// The system calls of this file, each failing unmade, with errno set, when
// the fault hook says so.
namespace os {

// Returns true when the call must fail, with errno set just as a real failure would leave it, so
// the code after a wrapper cannot tell the two apart.
bool faulted(std::string_view call) {
    const std::error_code ec = injected_fault(call);
    if (!ec) return false;
    // On Linux both of these categories hold errno numbers, which can be passed on as they are. A
    // code of another category has no errno meaning and becomes EIO.
    errno = ec.category() == std::generic_category() || ec.category() == std::system_category() ? ec.value() : EIO;
    return true;
}

// Each wrapper asks the hook under the name of its system call and returns -1 without calling the
// system when told to fail. The mode counts only for flags that create a file (O_CREAT,
// O_TMPFILE), hence its default of 0.
int open(const char* path, int flags, mode_t mode = 0) { return faulted("open") ? -1 : ::open(path, flags, mode); }
int openat(int dir, const char* path, int flags, mode_t mode = 0) {
    return faulted("openat") ? -1 : ::openat(dir, path, flags, mode);
}
ssize_t read(int fd, void* buffer, std::size_t n) { return faulted("read") ? -1 : ::read(fd, buffer, n); }
ssize_t write(int fd, const void* buffer, std::size_t n) { return faulted("write") ? -1 : ::write(fd, buffer, n); }
ssize_t pwrite(int fd, const void* buffer, std::size_t n, off_t at) {
    return faulted("pwrite") ? -1 : ::pwrite(fd, buffer, n, at);
}
int ftruncate(int fd, off_t size) { return faulted("ftruncate") ? -1 : ::ftruncate(fd, size); }
int fsync(int fd) { return faulted("fsync") ? -1 : ::fsync(fd); }
int flock(int fd, int operation) { return faulted("flock") ? -1 : ::flock(fd, operation); }
int stat(const char* path, struct stat* st) { return faulted("stat") ? -1 : ::stat(path, st); }
int lstat(const char* path, struct stat* st) { return faulted("lstat") ? -1 : ::lstat(path, st); }
int fstat(int fd, struct stat* st) { return faulted("fstat") ? -1 : ::fstat(fd, st); }
int fstatat(int dir, const char* path, struct stat* st, int flags) {
    return faulted("fstatat") ? -1 : ::fstatat(dir, path, st, flags);
}
int access(const char* path, int mode) { return faulted("access") ? -1 : ::access(path, mode); }
int faccessat(int dir, const char* path, int mode, int flags) {
    return faulted("faccessat") ? -1 : ::faccessat(dir, path, mode, flags);
}
int fchmod(int fd, mode_t mode) { return faulted("fchmod") ? -1 : ::fchmod(fd, mode); }
int fchown(int fd, uid_t owner, gid_t group) { return faulted("fchown") ? -1 : ::fchown(fd, owner, group); }
int mkdir(const char* path, mode_t mode) { return faulted("mkdir") ? -1 : ::mkdir(path, mode); }
int mkdirat(int dir, const char* path, mode_t mode) { return faulted("mkdirat") ? -1 : ::mkdirat(dir, path, mode); }
int rename(const char* from, const char* to) { return faulted("rename") ? -1 : ::rename(from, to); }
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return faulted("renameat") ? -1 : ::renameat(from_dir, from, to_dir, to);
}
int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    return faulted("renameat2") ? -1 : ::renameat2(from_dir, from, to_dir, to, flags);
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    return faulted("linkat") ? -1 : ::linkat(from_dir, from, to_dir, to, flags);
}
int unlink(const char* path) { return faulted("unlink") ? -1 : ::unlink(path); }
int unlinkat(int dir, const char* path, int flags) { return faulted("unlinkat") ? -1 : ::unlinkat(dir, path, flags); }
ssize_t getrandom(void* buffer, std::size_t n, unsigned flags) {
    return faulted("getrandom") ? -1 : ::getrandom(buffer, n, flags);
}
ssize_t llistxattr(const char* path, char* list, std::size_t n) {
    return faulted("llistxattr") ? -1 : ::llistxattr(path, list, n);
}
ssize_t flistxattr(int fd, char* list, std::size_t n) { return faulted("flistxattr") ? -1 : ::flistxattr(fd, list, n); }
ssize_t lgetxattr(const char* path, const char* name, void* value, std::size_t n) {
    return faulted("lgetxattr") ? -1 : ::lgetxattr(path, name, value, n);
}
ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t n) {
    return faulted("fgetxattr") ? -1 : ::fgetxattr(fd, name, value, n);
}
int fsetxattr(int fd, const char* name, const void* value, std::size_t n, int flags) {
    return faulted("fsetxattr") ? -1 : ::fsetxattr(fd, name, value, n, flags);
}
int fremovexattr(int fd, const char* name) { return faulted("fremovexattr") ? -1 : ::fremovexattr(fd, name); }

} // namespace os

// Keeps the set-id and sticky bits (07777), because copy_metadata must give them to the new file;
// stamp_of keeps only the nine permission bits.
FileInfo info_of(const struct stat& st) {
    FileInfo info;
    info.mode = st.st_mode & 07777;
    info.uid = st.st_uid;
    info.gid = st.st_gid;
    info.links = static_cast<unsigned>(st.st_nlink);
    info.regular = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.symlink = S_ISLNK(st.st_mode);
    return info;
}

FileStamp stamp_of(const struct stat& st) {
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // The seconds are widened to 64 bits before they are multiplied. A time of 5 s and 20 ns
    // becomes 5000000020.
    stamp.modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed_ns = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    stamp.mode = st.st_mode & 0777;
    return stamp;
}

// The process's file-creation mask, read without changing it (umask() can
// only be read by setting it, which races with other threads).
unsigned creation_mask() {
    // The kernel shows the mask as an octal number in the "Umask:" line. For "0022" the result is
    // 022, and a new file made with 0666 & ~022 gets mode 0644.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return std::strtoul(line.c_str() + 6, nullptr, 8) & 0777;
    }
    // Without that line the strictest usual mask is assumed, so that a new file becomes 0600
    // rather than readable by more users than intended.
    return 077;
}

// Repeats until every byte is written, since write may take fewer than asked. Empty input makes no
// call and succeeds.
std::error_code write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // At most 1 GiB goes into one call, as Linux transfers a little less than 2 GiB at a time;
        // 2.5 GiB take at least three calls.
        const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        const ssize_t n = os::write(fd, p, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        // No progress without an error would make this loop run forever, so it counts as a
        // failure.
        if (n == 0) return std::make_error_code(std::errc::io_error);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// The names of a file's extended attributes, each ending in a zero byte;
// an empty value when they cannot be listed (nullopt) or there are none.
std::optional<std::string> xattr_names(const fs::path* path, int fd) {
    // The first call asks for the size, the second fetches the list. The list can grow in between,
    // which gives ERANGE, so the pair is tried up to four times before giving up. With a path the
    // link itself is examined, otherwise the open file.
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = path ? os::llistxattr(path->c_str(), nullptr, 0) : os::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            // A file system without attributes has none to lose, so this is an empty list and not
            // a failure that copy_xattrs would report as a loss.
            if (errno == ENOTSUP) return std::string();
            return std::nullopt;
        }
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t got = path ? os::llistxattr(path->c_str(), names.data(), names.size())
                                 : os::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) return std::nullopt; // ERANGE: one was added meanwhile
    }
    return std::nullopt;
}

// Works like xattr_names, by size and then content. copy_xattrs looks at errno after an empty
// result, so nothing that changes errno may come between the failed call and the return.
std::optional<std::string> xattr_value(const fs::path* path, int fd, const char* name) {
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size =
            path ? os::lgetxattr(path->c_str(), name, nullptr, 0) : os::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = path ? os::lgetxattr(path->c_str(), name, value.data(), value.size())
                                 : os::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

// Access control lists travel as the extended attributes "system.posix_acl_*".
void lose_xattr(std::string_view name, NotKept& lost) {
    if (name.starts_with("system.posix_acl_"))
        lost.access_control_list = true;
    else
        lost.extended_attributes = true;
}

// Gives the new file `fd` the extended attributes of the file at `from`, and
// drops those it got that the old file lacks (an ACL inherited from the
// folder's default where the old file had its own bits). An attribute that
// could not be set counts as lost only when the new file does not hold the
// same value anyway (a security label the system gives every new file).
void copy_xattrs(int fd, const fs::path& from, NotKept& lost) {
    const auto names = xattr_names(&from, -1);
    // Without the list nobody knows what the old file had, so the loss is noted and the new file's
    // own attributes are left alone.
    if (!names) {
        lost.extended_attributes = true;
        return;
    }
    // The names lie one after the other, each closed by a zero byte. For "user.a" and "user.b" the
    // position goes from 0 to 7 to 14, which is the size and ends the loop.
    for (std::size_t at = 0; at < names->size();) {
        const char* name = names->c_str() + at;
        at += std::strlen(name) + 1;
        const auto value = xattr_value(&from, -1, name);
        if (!value) {
            if (errno != ENODATA) lose_xattr(name, lost); // ENODATA: removed meanwhile
            continue;
        }
        if (os::fsetxattr(fd, name, value->data(), value->size(), 0) == 0) continue;
        // An attribute that cannot be read back is an empty optional, which differs from the value
        // and so counts as lost.
        if (xattr_value(nullptr, fd, name) != value) lose_xattr(name, lost);
    }
    if (const auto own = xattr_names(nullptr, fd)) {
        for (std::size_t at = 0; at < own->size();) {
            const std::string name = own->c_str() + at;
            at += name.size() + 1;
            // The zero byte on both sides makes only whole names match: "user.a" is not found in a
            // list that holds just "user.ab". The extra zero in front of the list lets its first
            // name match too.
            if (('\0' + *names).find('\0' + name + '\0') == std::string::npos) (void)os::fremovexattr(fd, name.c_str());
        }
    }
}

// Gives a new file the owner, group, extended attributes and permission bits
// of the file it replaces, as far as this process may, and notes what it could
// not give. Rights are never widened: set-id bits are dropped with an owner or
// group that could not be kept, and a group that could not be kept gets no
// more than everybody else had. The bits come last, as setting an ACL sets the
// group's bits, and so do they its mask.
void copy_metadata(int fd, const fs::path& from, const FileInfo& like, NotKept& lost) {
    struct stat own {};
    // When the new file cannot even be examined, nothing is known to be kept, so all three are
    // reported lost and nothing is changed.
    if (os::fstat(fd, &own) != 0) {
        lost.owner = lost.group = lost.permissions = true;
        return;
    }
    if (own.st_uid != like.uid || own.st_gid != like.gid) {
        // Giving a file to another user needs privilege, but an owner may give it to a group of
        // their own. So when both together are refused the group is tried alone; an owner of -1
        // leaves the owner as it is.
        if (os::fchown(fd, like.uid, like.gid) != 0) (void)os::fchown(fd, static_cast<uid_t>(-1), like.gid);
        // What was kept is read back from the file, not concluded from the return values, because
        // either of the two calls may have done the work.
        if (os::fstat(fd, &own) != 0) {
            lost.owner = lost.group = lost.permissions = true;
            return;
        }
    }
    lost.owner = own.st_uid != like.uid;
    lost.group = own.st_gid != like.gid;
    copy_xattrs(fd, from, lost);
    unsigned mode = like.mode & 07777;
    if (lost.owner) mode &= ~static_cast<unsigned>(S_ISUID);
    // With the group lost, the group's bits become those of everybody else. Mode 02775 is first
    // cut to 0705 and then gets 05 as group bits, giving 0755; 0640 becomes 0600.
    if (lost.group) mode = (mode & ~static_cast<unsigned>(S_ISGID | 070)) | ((mode & 07) << 3);
    // Permissions also count as lost when the bits were narrowed above, even though setting them
    // succeeded.
    lost.permissions = os::fchmod(fd, mode) != 0 || mode != (like.mode & 07777);
}

} // namespace

std::optional<FileInfo> file_info(const fs::path& path) {
    std::error_code ignored;
    return file_info(path, ignored);
}

std::optional<FileInfo> file_info(const fs::path& path, std::error_code& error) {
    error.clear();
    struct stat st {};
    if (os::stat(path.c_str(), &st) == 0) return info_of(st);
    // ENOTDIR means that a folder in the path is really a file, so nothing can exist at the path,
    // just as with ENOENT. Other errors leave the question open and are passed on.
    if (errno != ENOENT && errno != ENOTDIR) error = last_error();
    return std::nullopt;
}

std::optional<fs::path> local_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is passed over as if the variable were not set, and HOME decides.
    // With HOME=/home/u the result is /home/u/.local/share.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg);
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

} // namespace stowhold::platform

namespace stowhold {

// Unlike the two folders for data and state, a value of XDG_CONFIG_HOME is taken even when empty
// or relative. With that unset, HOME=/home/u and the application "app", the result is
// /home/u/.config/app. No folder is created here.
std::filesystem::path user_config_dir(std::string_view application) {
    auto variable = [](const char* name) -> std::optional<std::string_view> {
        const char* value = std::getenv(name);
        // A value that is not valid UTF-8 is treated as unset, so the next choice is taken. The
        // view returned points into the environment and must be used before the environment is
        // changed.
        if (!value || !is_valid_utf8(value)) return std::nullopt;
        return std::string_view(value);
    };
    std::filesystem::path directory;
    if (const auto config = variable("XDG_CONFIG_HOME"))
        directory = *config; // even empty: the folder is then relative
    else if (const auto home = variable("HOME"))
        directory = std::filesystem::path(*home) / ".config";
    else
        directory = ".config";
    return directory / application;
}

} // namespace stowhold

namespace stowhold::platform {

// Follows the same rules as local_data_dir: an absolute XDG_STATE_HOME first, then HOME, and no
// value when neither helps.
std::optional<fs::path> local_state_dir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg);
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "state";
    return std::nullopt;
}

fs::path temp_dir() {
    std::error_code ec;
    // The library looks at TMPDIR and similar variables and reports an error when the result is no
    // folder; /tmp then stands in.
    fs::path dir = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : dir;
}

std::optional<fs::path> current_dir() {
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    if (ec) return std::nullopt;
    return dir;
}

// Follows one link a round and looks at each new name with lstat, until a name is no link or does
// not exist. A dangling link thus gives the name it points to, where a save can create the file.
Result<fs::path, std::error_code> resolve_links(const fs::path& path) {
    fs::path current = path;
    // Bounds the work for links that lead in a circle. A chain of 39 links still resolves, as the
    // fortieth round sees the final name; a longer one ends in the error below.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (os::lstat(current.c_str(), &st) != 0) {
            // Only a name that is not there is known not to be a link.
            if (errno == ENOENT || errno == ENOTDIR) return current;
            return failure(last_error());
        }
        if (!S_ISLNK(st.st_mode)) return current;
        // The library call below does not pass through the wrappers, so the fault hook is asked
        // here by hand.
        if (os::faulted("readlink")) return failure(last_error());
        std::error_code ec;
        fs::path target = fs::read_symlink(current, ec);
        if (ec) return failure(ec);
        // A relative target counts from the link's own folder: /a/b leading to ../c becomes
        // /a/../c. The dots stay, because /a may itself be a link, and cutting them out could name
        // another file.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return failure(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

bool may_replace(const fs::path& path, const FileInfo& info) {
    // A file that nobody may write is refused even to root, whom the access check below would let
    // through.
    if ((info.mode & 0222) == 0) return false;
    // AT_EACCESS checks with the effective user and group, the ones a later open would be judged
    // by.
    return os::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Result<Entry, std::error_code> probe(const fs::path& path) {
    struct stat st {};
    Entry entry;
    if (os::lstat(path.c_str(), &st) != 0) {
        // The entry still has its default kind, Absent, so a missing name is a result here and not
        // an error.
        if (errno == ENOENT || errno == ENOTDIR) return entry;
        return failure(last_error());
    }
    entry.info = info_of(st);
    entry.stamp = stamp_of(st);
    if (S_ISREG(st.st_mode))
        entry.kind = Entry::Kind::Regular;
    else if (S_ISDIR(st.st_mode))
        entry.kind = Entry::Kind::Directory;
    else if (S_ISLNK(st.st_mode))
        entry.kind = Entry::Kind::Link;
    else
        entry.kind = Entry::Kind::Other;
    return entry;
}

// Compares the clock with the later of the two times. A file changed at 10.0 s is racy when looked
// at at 11.5 s, and no longer at 12.0 s. A time in the future gives a negative difference and is
// racy too.
bool racy(const FileStamp& stamp) {
    // Wide enough for file systems that keep times in whole seconds, or two.
    constexpr std::int64_t margin_ns = std::int64_t{2} * 1000000000;
    struct timespec now {};
    // Without a clock the cautious answer is given: the stamp cannot be relied on to show a later
    // change.
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
    const std::int64_t now_ns = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    // The modification time can be set back by any program that may write the file, while the
    // change time then moves forward, so the later one is what counts.
    const std::int64_t latest = stamp.modified_ns > stamp.changed_ns ? stamp.modified_ns : stamp.changed_ns;
    return now_ns - latest < margin_ns;
}

std::string random_name(std::size_t length) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<unsigned char> random(length);
    std::size_t got = 0;
    while (got < length) {
        // Does not wait for the random source to become ready. A failure of any kind ends the
        // loop, and the bytes still missing are made below.
        const ssize_t n = os::getrandom(random.data() + got, length - got, GRND_NONBLOCK);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < length) {
        // No random source (very early at boot): the clock, the process and a
        // counter, mixed. Names are created exclusively, so a guess by
        // someone else only makes the creation try another name.
        static std::atomic<std::uint64_t> counter{0};
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The counter makes two calls differ even within one clock tick, and the process number
        // separates processes started together.
        std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<std::uint64_t>(::getpid()) << 17) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
        // Fills only the places the random source left open; bytes it did deliver are kept.
        for (std::size_t i = got; i < length; ++i) {
            x += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            random[i] = static_cast<unsigned char>(z ^ (z >> 31));
        }
    }
    std::string name(length, 'x');
    // The terminating zero of the alphabet is not counted, which leaves 62 characters: byte 0
    // gives a, byte 61 gives 9, and byte 62 starts again at a.
    for (std::size_t i = 0; i < length; ++i) name[i] = alphabet[random[i] % (sizeof alphabet - 1)];
    return name;
}

namespace {

// Whether the name `name` in `dir` is (still) the file open as `fd`.
bool names_file(int dir, const char* name, int fd) {
    // Device and inode together identify a file. The name is not followed if it is a link, so a
    // link to the open file does not count as its name.
    struct stat by_name {}, open {};
    return os::fstatat(dir, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 && os::fstat(fd, &open) == 0 &&
           by_name.st_dev == open.st_dev && by_name.st_ino == open.st_ino;
}

// Removes the regular file `name` in `dir` when nobody holds it locked, and
// only that file: it is locked while it is checked and removed. Files with
// other names are left alone.
void remove_if_abandoned(int dir, const char* name) {
    // O_NONBLOCK keeps the open from waiting when the name belongs to a pipe, and O_NOFOLLOW
    // refuses a link put there.
    const int fd = os::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // The order matters. The lock shows that the writer is gone; the name is compared only after
    // that, since the writer may have renamed the file into place, or another file may have taken
    // the name, between the open and the lock. Closing the descriptor gives the lock up again.
    if (os::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && os::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        names_file(dir, name, fd))
        os::unlinkat(dir, name, 0);
    ::close(fd);
}

// Gives the open file `fd` the name `name` (in the folder open as `dir`, or
// relative to the working folder), which must not exist.
std::error_code link_open_file(int fd, int dir, const char* name) {
    // The entry for a descriptor in /proc acts as a link to the open file, so following it names
    // that very file, even one that has no name yet. For descriptor 7 the path is /proc/self/fd/7.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (os::linkat(AT_FDCWD, proc.c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0) return {};
    // ENOENT can mean a missing target folder as well as a missing /proc. If the folder of
    // descriptors is there, the target was at fault and the first error is returned; a successful
    // access leaves errno as it was.
    if (errno != ENOENT || os::access("/proc/self/fd", F_OK) == 0) return last_error();
    // No /proc: this way needs a privilege most processes lack.
    if (os::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return {};
    return last_error();
}

// Whether an error opening with O_TMPFILE says the file system has no unnamed files.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The system swaps the name in one step: whoever opens it finds either the old file or the new
// one. Both paths must be on the same file system.
std::error_code rename_over(const fs::path& from, const fs::path& to) {
    if (os::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return {};
}

// Renames `from` to `to` only if nothing is at `to` (file_exists otherwise),
// in one step where the file system allows.
std::error_code rename_to_new(const fs::path& from, const fs::path& to) {
    // Only the errors that say the flag is not supported lead to the second way below; file_exists
    // and real failures are returned at once.
    if (os::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return last_error();
    // A file system that cannot refuse to replace in the same step: look,
    // then rename, which leaves the moment in between open.
    struct stat st {};
    if (os::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
    if (errno != ENOENT) return last_error();
    return rename_over(from, to);
}

} // namespace

// Makes the file, writes it, gives it its metadata and flushes it, in that order. On a failure
// after the file is made, destroying the local value closes it and removes its name if it has one,
// so the target stays untouched.
Result<Replacement, std::error_code> Replacement::write(const fs::path& target, std::string_view bytes,
                                                        const FileInfo* like, std::optional<unsigned> new_mode) {
    Replacement made;
    made.dir_ = target.parent_path();
    // A bare file name has no folder part, and an empty path cannot be opened, so the working
    // folder is named explicitly.
    const fs::path dir = made.dir_.empty() ? fs::path(".") : made.dir_;
    // Made in the target's own folder, since neither a link nor a rename can cross file systems.
    // Mode 0600 keeps the contents private until the final bits are set.
    made.fd_ = os::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (made.fd_ >= 0) {
        // Locked now, so that the name it gets later is locked from the start.
        (void)os::flock(made.fd_, LOCK_EX | LOCK_NB);
    } else if (no_unnamed_files(errno)) {
        // A file system without unnamed files: a hidden name, locked at once,
        // and kept only when it still names this file once locked (a later
        // save may have taken the moment in between for a leftover).
        const std::string name = target.filename().native();
        // Ends once a descriptor is kept. A file whose name was lost before it was locked is
        // closed, its descriptor reset to -1, and another name is tried, up to kNameTries.
        for (int tries = 0; made.fd_ < 0; ++tries) {
            if (tries >= kNameTries) return failure(std::make_error_code(std::errc::file_exists));
            const fs::path path = made.dir_ / temporary_name(name);
            made.fd_ = os::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (made.fd_ < 0) {
                if (errno != EEXIST) return failure(last_error());
                continue;
            }
            std::error_code ec;
            if (os::flock(made.fd_, LOCK_EX | LOCK_NB) != 0) {
                ec = last_error();
            } else {
                struct stat by_name {}, open {};
                if (os::lstat(path.c_str(), &by_name) != 0 || os::fstat(made.fd_, &open) != 0) {
                    ec = last_error();
                } else if (by_name.st_dev == open.st_dev && by_name.st_ino == open.st_ino) {
                    // Recorded only now that the locked file is known to own the name, because the
                    // destructor removes whatever is recorded here.
                    made.named_ = path;
                    continue;
                }
            }
            // Gone, or taken for a leftover by a save that will remove it.
            const bool taken = ec == std::errc::operation_would_block || ec == std::errc::no_such_file_or_directory || !ec;
            if (!taken) {
                os::unlink(path.c_str());
                return failure(ec); // closed with `made`
            }
            ::close(made.fd_);
            made.fd_ = -1;
        }
    } else {
        return failure(last_error());
    }
    // The contents come before the metadata, since writing to a file can clear its set-id bits.
    if (auto ec = write_all(made.fd_, bytes)) return failure(ec);
    // A file that replaces another takes over that one's metadata. A new one gets the bits asked
    // for or, as the open above used 0600, the usual 0666 less the creation mask.
    if (like)
        copy_metadata(made.fd_, target, *like, made.not_kept_);
    else
        (void)os::fchmod(made.fd_, new_mode ? *new_mode & 0777 : 0666 & ~creation_mask());
    // Flushed before place() can be called: a crash after a rename could otherwise leave the
    // target's name on a file whose contents did not reach the device. The metadata set above is
    // flushed with it.
    if (os::fsync(made.fd_) != 0) return failure(last_error());
    struct stat st {};
    if (os::fstat(made.fd_, &st) != 0) return failure(last_error());
    // Taken while the file is not yet in place; the link or rename in place() can still move its
    // change time.
    made.stamp_ = stamp_of(st);
    return made;
}

// The source loses both descriptor and name, so its destructor neither closes nor removes what now
// belongs to this value.
Replacement::Replacement(Replacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)), named_(std::exchange(other.named_, {})),
      stamp_(other.stamp_), not_kept_(other.not_kept_) {}

Replacement::~Replacement() {
    // Removed while still locked, so that no other save finds it unlocked.
    if (!named_.empty()) os::unlink(named_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

// An unnamed file going to a free name is linked straight there. In the other cases the file has,
// or first gets, a temporary name and is renamed. After an error the value still owns the file, so
// destroying it cleans up.
std::error_code Replacement::place(const fs::path& target, bool over) {
    // True after a successful place() and for a value moved from, so one replacement is put in
    // place at most once.
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    if (named_.empty() && !over) {
        // Linking refuses a name that exists: nothing that appeared is replaced.
        if (auto ec = link_open_file(fd_, AT_FDCWD, target.c_str())) return ec;
    } else {
        if (named_.empty()) {
            // A name of its own first: only renaming replaces a file in one step.
            const std::string name = target.filename().native();
            // Only a name already taken is worth another try. Any other error, or the last allowed
            // try, ends the attempt with nothing renamed.
            for (int tries = 0; named_.empty(); ++tries) {
                const fs::path path = dir_ / temporary_name(name);
                const auto ec = link_open_file(fd_, AT_FDCWD, path.c_str());
                if (!ec)
                    named_ = path;
                else if (ec != std::errc::file_exists || tries + 1 >= kNameTries)
                    return ec;
            }
        }
        if (auto ec = over ? rename_over(named_, target) : rename_to_new(named_, target)) return ec;
        // The temporary name is gone after the rename. Forgetting it keeps the destructor from
        // removing a file that someone may have made under that name since.
        named_.clear();
    }
    ::close(fd_);
    // Closing released the lock, which is no longer needed under the final name; -1 keeps the
    // destructor from closing a number that may by now belong to another file.
    fd_ = -1;
    return {};
}

void remove_abandoned_temporaries(const fs::path& target) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().native();
    const int dir_fd = os::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return;
    // From here the listing owns the descriptor and closes it with itself, so the removals below
    // have to run before closedir.
    DIR* listing = ::fdopendir(dir_fd);
    if (!listing) {
        ::close(dir_fd);
        return;
    }
    // Names are gathered first and removed afterwards, because it is not defined whether a listing
    // shows entries changed while it is being read.
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing))
        if (is_temporary_of(entry->d_name, name)) found.emplace_back(entry->d_name);
    for (const auto& leftover : found) remove_if_abandoned(dir_fd, leftover.c_str());
    ::closedir(listing);
}

// Opens without O_TRUNC, so the old contents stay until write(). O_NONBLOCK makes a pipe without a
// reader fail instead of waiting, and the check on the open descriptor then refuses what is not a
// regular file.
Result<InPlaceFile, std::error_code> InPlaceFile::open(const fs::path& path) {
    InPlaceFile file;
    file.fd_ = os::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd_ < 0) return failure(last_error());
    struct stat st {};
    if (os::fstat(file.fd_, &st) != 0) return failure(last_error());
    if (!S_ISREG(st.st_mode)) return failure(std::make_error_code(std::errc::invalid_argument));
    file.stamp_ = stamp_of(st);
    return file;
}

InPlaceFile::InPlaceFile(InPlaceFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), stamp_(other.stamp_) {}

InPlaceFile::~InPlaceFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Overwrites from the start and cuts the file to length last. With 4 bytes over a file of 10,
// bytes 0 to 3 are replaced and then the other 6 are dropped; empty input just cuts the file to
// nothing. An error on the way leaves the file partly changed and stamp_ as it was.
std::error_code InPlaceFile::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        // Each piece names its own offset, so the descriptor's position does not matter and a
        // second write() begins at the start of the file again.
        const ssize_t n = os::pwrite(fd_, bytes.data() + done, chunk, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(n);
    }
    if (os::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) return last_error();
    if (os::fsync(fd_) != 0) return last_error();
    struct stat st {};
    if (os::fstat(fd_, &st) != 0) return last_error();
    // Taken after the flush, so that it describes the file as this write left it and a later
    // change by someone else shows as a difference.
    stamp_ = stamp_of(st);
    return {};
}


// Best effort: a folder that cannot be opened or flushed is not reported. An empty path stands for
// the working folder.
void sync_directory(const fs::path& dir) {
    const int fd = os::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)os::fsync(fd);
    ::close(fd);
}

// Makes the folders from the top down: for /a/b first /a, then /a/b. Results are not looked at,
// since a folder that exists also gives an error and keeps its mode; a real failure shows when the
// caller opens the folder.
void create_private_dirs(const fs::path& dir) {
    fs::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        // Skips the root, and the empty last part that a path ending in a slash has.
        if (part == prefix.root_path() || part.empty()) continue;
        os::mkdir(prefix.c_str(), 0700);
    }
}

// Creates the folder if asked, opens it, and does the checks on the descriptor rather than on the
// name, so what was checked is what is used afterwards. Every refusal gives the same unusable
// value.
PrivateDir PrivateDir::claim(const fs::path& name, const PrivateDir* parent, bool create) {
    const int at = parent ? parent->fd_ : AT_FDCWD;
    if (parent && !*parent) return {};
    // A folder that exists already is fine here; whether it may be used is decided below.
    if (create && os::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) return {};
    const int fd = os::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    bool mine = os::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // An own folder with mode 0755, say, is narrowed to 0700; if that is refused, it is not used.
    if (mine && (st.st_mode & 077) != 0) mine = os::fchmod(fd, 0700) == 0;
    if (!mine) {
        ::close(fd);
        return {};
    }
    return PrivateDir(fd);
}

// The descriptor moves and with it a lock taken by try_lock(), which belongs to the open folder
// and not to this object.
PrivateDir::PrivateDir(PrivateDir&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PrivateDir& PrivateDir::operator=(PrivateDir&& other) noexcept {
    if (this != &other) {
        // Closes the folder held so far, which also gives up its lock. Assigning a value to itself
        // must not get here, as it would close the descriptor it keeps.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

PrivateDir::~PrivateDir() {
    if (fd_ >= 0) ::close(fd_);
}

// Copies through an unnamed file where possible, otherwise through one that has its hidden name
// from the start. Both ways meet at the copying loop, and `named` remembers whether there is a
// name to remove after an error.
Result<PrivateDir::Copy, std::error_code> PrivateDir::copy_in(const fs::path& from) const {
    if (fd_ < 0) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    const int in = os::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return failure(last_error());
    struct stat st {};
    if (os::fstat(in, &st) != 0) {
        const auto ec = last_error();
        ::close(in);
        return failure(ec);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return failure(std::make_error_code(std::errc::invalid_argument));
    }
    Copy copy;
    copy.source = stamp_of(st);
    // Unnamed until it is whole, where the file system allows.
    int out = os::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = out >= 0;
    // An error that does not point to missing support, such as a full disk, would meet the named
    // way as well, so it is returned at once.
    if (!unnamed && !no_unnamed_files(errno)) {
        const auto ec = last_error();
        ::close(in);
        return failure(ec);
    }
    // Not entered when the unnamed file was opened. A name that exists leads to another try, while
    // other errors and the last try give up.
    for (int tries = 0; out < 0; ++tries) {
        copy.name = temporary_name();
        out = os::openat(fd_, copy.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && (errno != EEXIST || tries + 1 >= kNameTries)) {
            const auto ec = last_error();
            ::close(in);
            return failure(ec);
        }
    }
    std::error_code ec;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = os::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ec = last_error();
            break;
        }
        if (n == 0) break;
        // The inner assignment is meant: it keeps the write error for the clean-up below as well
        // as ending the loop.
        if ((ec = write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(n))))) break;
    }
    if (!ec && os::fsync(out) != 0) ec = last_error();
    // A file written to while it was copied gives no copy of any one state.
    struct stat after {};
    if (!ec && os::fstat(in, &after) != 0) ec = last_error();
    // The stamp is taken again from the same open file and compared with the one from before the
    // first read. A difference makes the copy fail with an error that invites another try.
    if (!ec && !(stamp_of(after) == copy.source)) ec = std::make_error_code(std::errc::resource_unavailable_try_again);
    ::close(in);
    bool named = !unnamed;
    // An unnamed file gets its name only if everything before went well. A taken name clears the
    // error and the loop goes round again; on the last try the error stays and ends it.
    for (int tries = 0; !named && !ec; ++tries) {
        copy.name = temporary_name();
        ec = link_open_file(out, fd_, copy.name.c_str());
        named = !ec;
        if (ec == std::errc::file_exists && tries + 1 < kNameTries) ec.clear();
    }
    // Some file systems report a late write error only on closing, so this result counts too.
    if (::close(out) != 0 && !ec) ec = last_error();
    if (ec) {
        if (named) os::unlinkat(fd_, copy.name.c_str(), 0);
        return failure(ec);
    }
    return copy;
}

// Linux can tie a name to the file already open, which link_in builds on.
const bool PrivateDir::backs_up_by_link = true;

// Checks the open file, names it in this folder, and checks again afterwards, as others may have
// touched it in between. If anything fails once the name is made, the name is removed and the
// original file stays as it was, apart from its change time.
Result<PrivateDir::Link, std::error_code> PrivateDir::link_in(const fs::path& from) const {
    if (fd_ < 0) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    const int in = os::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return failure(last_error());
    Link made;
    std::error_code ec;
    bool named = false;
    struct stat st {};
    if (os::fstat(in, &st) != 0) {
        ec = last_error();
    } else if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else if (st.st_nlink != 1 || st.st_uid != ::geteuid()) {
        // Another name would share the backup; another user could change
        // its rights, or read it, once it is no longer theirs to see.
        ec = std::make_error_code(std::errc::operation_not_permitted);
    }
    if (!ec) made.before = stamp_of(st);
    // The very file open, not whatever the name leads to by now.
    for (int tries = 0; !ec && !named; ++tries) {
        made.name = temporary_name();
        ec = link_open_file(in, fd_, made.name.c_str());
        named = !ec;
        if (ec == std::errc::file_exists && tries + 1 < kNameTries) ec.clear();
    }
    if (!ec && os::fstat(in, &st) != 0) ec = last_error();
    // Exactly two names are expected now, the file's own and the new one. Another count means that
    // a name was added or removed at the same moment, and then the backup would share its file
    // with a stranger or hold the only name.
    if (!ec && st.st_nlink != 2) ec = std::make_error_code(std::errc::operation_not_permitted);
    if (!ec && os::fsync(in) != 0) ec = last_error();
    ::close(in);
    if (ec) {
        if (named) os::unlinkat(fd_, made.name.c_str(), 0);
        return failure(ec);
    }
    made.source = stamp_of(st);
    // The new name moves the change time, so that field is made equal before comparing. With
    // change times 100 and 250 and all else equal, `before` is kept; if the size went from 5 to 6
    // as well, the file was written to and `before` becomes `source`.
    FileStamp unchanged = made.source;
    unchanged.changed_ns = made.before.changed_ns;
    if (!(unchanged == made.before)) made.before = made.source;
    return made;
}

// Rights belong to the file and not to the name, so with a second name left this would narrow the
// user's own file too. Hence the demand for exactly one name, checked on the open file.
std::error_code PrivateDir::make_private(const std::string& name) const {
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    const int fd = os::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return last_error();
    std::error_code ec;
    struct stat st {};
    if (os::fstat(fd, &st) != 0)
        ec = last_error();
    else if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
        ec = std::make_error_code(std::errc::operation_not_permitted);
    else if ((st.st_mode & 07777) != 0600 && os::fchmod(fd, 0600) != 0) // also empties an access list's mask
        ec = last_error();
    ::close(fd);
    return ec;
}

// Takes the same two ways as copy_in, unnamed first and a hidden name otherwise, with the pieces
// as its source. With no pieces the result is an empty file.
Result<std::string, std::error_code> PrivateDir::write_in(std::span<const std::string_view> pieces) const {
    if (fd_ < 0) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    std::string name;
    int out = os::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = out >= 0;
    if (!unnamed && !no_unnamed_files(errno)) return failure(last_error());
    for (int tries = 0; out < 0; ++tries) {
        name = temporary_name();
        out = os::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && (errno != EEXIST || tries + 1 >= kNameTries)) return failure(last_error());
    }
    std::error_code ec;
    for (std::string_view piece : pieces)
        if ((ec = write_all(out, piece))) break;
    if (!ec && os::fsync(out) != 0) ec = last_error();
    bool named = !unnamed;
    // Reached with an error already set, the loop does nothing; an unnamed file then vanishes when
    // it is closed.
    for (int tries = 0; !named && !ec; ++tries) {
        name = temporary_name();
        ec = link_open_file(out, fd_, name.c_str());
        named = !ec;
        if (ec == std::errc::file_exists && tries + 1 < kNameTries) ec.clear();
    }
    if (::close(out) != 0 && !ec) ec = last_error();
    if (ec) {
        if (named) os::unlinkat(fd_, name.c_str(), 0);
        return failure(ec);
    }
    return name;
}

std::vector<std::string> PrivateDir::names() const {
    std::vector<std::string> found;
    if (fd_ < 0) return found;
    // Opens the folder anew instead of handing over fd_: the listing closes its descriptor at the
    // end, and a reading position shared with fd_ would make a second listing start where the
    // first one stopped.
    const int listed = os::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return found;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") found.emplace_back(name);
    }
    ::closedir(listing);
    return found;
}

void PrivateDir::remove_dir(const std::string& name) const {
    // The system refuses to remove a folder that still holds something, so nothing in it can be
    // lost; the refusal is not reported.
    if (fd_ >= 0) os::unlinkat(fd_, name.c_str(), AT_REMOVEDIR);
}

std::error_code PrivateDir::rename(const std::string& from, const std::string& to) const {
    // Replaces a file already at `to` in one step. When both names belong to the same file, the
    // system reports success and leaves both, so a caller that uses link() must not count on
    // `from` being gone.
    if (os::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) return last_error();
    return {};
}

std::error_code PrivateDir::link(const std::string& from, const std::string& to) const {
    // Fails when `to` exists, unlike rename(), so no backup is overwritten here.
    if (os::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) != 0) return last_error();
    return {};
}

void PrivateDir::remove(const std::string& name) const {
    if (fd_ >= 0) os::unlinkat(fd_, name.c_str(), 0);
}

// The lock belongs to this opening of the folder: another claim() of the same folder finds it
// taken even within one process, and closing fd_ releases it.
bool PrivateDir::try_lock() const { return fd_ >= 0 && os::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

std::string PrivateDir::temporary_name() { return "." + random_name(kRandomLength) + std::string(kTempSuffix); }

void PrivateDir::remove_temporaries() const {
    // Lists through a descriptor of its own, as names() does, and removes only after the listing
    // is closed.
    if (fd_ < 0) return;
    const int listed = os::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (is_private_temporary(name)) found.emplace_back(name);
    }
    ::closedir(listing);
    for (const auto& name : found) {
        struct stat st {};
        // Only regular files are removed; a folder or link that happens to have such a name stays.
        if (os::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            os::unlinkat(fd_, name.c_str(), 0);
    }
}

void PrivateDir::sync() const {
    if (fd_ >= 0) (void)os::fsync(fd_);
}

namespace {

// read(2), past interruptions.
ssize_t read_some(int fd, char* into, std::size_t size) {
    for (;;) {
        // Returns 0 at the end of the file and may return less than asked, so callers have to
        // repeat it.
        const ssize_t n = os::read(fd, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// The rest of a regular file open as `fd`, which is closed; `size` is its
// size as last seen, a hint.
Result<std::string, std::error_code> read_and_close(int fd, std::size_t size) {
    std::string bytes;
    // The memory is reserved first and the hint given before resize() fills it, since large pages
    // help most when the memory is first touched.
    bytes.reserve(size + 1);
    prefer_large_pages(bytes.data(), bytes.capacity());
    // The spare byte lets the end be found without growing: for 100 bytes the buffer has 101, the
    // first read can fill 100, and the next asks for 1 and gets 0.
    bytes.resize(size + 1);
    std::size_t used = 0;
    for (;;) {
        // Reached when the file is longer than its size said. A full buffer of 101 bytes grows to
        // 4298, so the number of steps stays small even for a file that keeps growing.
        if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t n = read_some(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            const auto ec = last_error();
            ::close(fd);
            return failure(ec);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

// The metadata of the file open as `fd`, when it is a regular file; else
// the error, and `fd` is closed.
Result<struct stat, std::error_code> regular_or_close(int fd) {
    // On success the descriptor stays open and is still the caller's to close; after an error it
    // must not be used again.
    struct stat st {};
    if (os::fstat(fd, &st) != 0) {
        const auto ec = last_error();
        ::close(fd);
        return failure(ec);
    }
    // Anything but a regular file (a pipe, a device) could block or never end.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(std::make_error_code(std::errc::invalid_argument));
    }
    return st;
}

// Reads the regular file open as `fd` (closing it), and its stamp.
Result<std::string, std::error_code> read_regular(int fd, FileStamp* stamp) {
    const auto st = regular_or_close(fd);
    if (!st) return failure(st.error());
    // Taken before the contents are read, so a change made during the reading leaves the caller
    // with an older stamp, which then differs from the file's.
    if (stamp) *stamp = stamp_of(*st);
    return read_and_close(fd, static_cast<std::size_t>(st->st_size));
}

} // namespace

Result<std::string, std::error_code> PrivateDir::read(const std::string& name) const {
    if (fd_ < 0) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    // O_NOFOLLOW keeps the read inside this folder even if the name has become a link.
    const int fd = os::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(last_error());
    return read_regular(fd, nullptr);
}

Result<std::string, std::error_code> read_file(const fs::path& path, FileStamp* stamp, bool follow) {
    // Without `follow` a link at the path makes the open fail instead of being read through.
    // O_NONBLOCK lets the open of a pipe return at once, so that it can be refused as no regular
    // file.
    const int fd = os::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return failure(last_error());
    return read_regular(fd, stamp);
}

// Keeps a mark for each text that still fits and drops it at the first difference. With the texts
// "abc", "abd" and "ab" and a file "abd", the length rules out the third, the contents the first,
// and the result is 1. Equal texts give the lower index.
Result<std::size_t, std::error_code> file_holds(const fs::path& path, std::span<const std::string_view> texts,
                                                FileStamp* stamp, bool follow) {
    const int fd = os::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return failure(last_error());
    const auto st = regular_or_close(fd);
    if (!st) return failure(st.error());
    if (stamp) *stamp = stamp_of(*st);
    std::vector<bool> alive(texts.size());
    bool any = false;
    // Texts of another length are out before anything is read. If none is left, no buffer is made
    // and the loop below is skipped.
    for (std::size_t i = 0; i < texts.size(); ++i) any |= alive[i] = texts[i].size() == std::size_t(st->st_size);
    constexpr std::size_t piece = std::size_t{1} << 20;
    const auto buffer = any ? std::make_unique_for_overwrite<char[]>(piece) : nullptr;
    std::size_t at = 0;
    while (any) {
        const ssize_t n = read_some(fd, buffer.get(), piece);
        if (n < 0) {
            const auto ec = last_error();
            ::close(fd);
            return failure(ec);
        }
        if (n == 0) break;
        const std::string_view got(buffer.get(), static_cast<std::size_t>(n));
        // Worked out anew for each piece, so the reading stops as soon as no text fits any more.
        any = false;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The length is checked first, because the file may have grown since its size was
            // taken and substr() throws when it starts past the end of the text.
            if (alive[i]) alive[i] = texts[i].size() >= at + got.size() && texts[i].substr(at, got.size()) == got;
            any |= alive[i];
        }
        at += got.size();
    }
    ::close(fd);
    // A text must also end where the reading ended, which rules out a file that became shorter
    // meanwhile. An empty text matches an empty file here, with `at` still 0.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (alive[i] && texts[i].size() == at) return i;
    return texts.size();
}

} // namespace stowhold::platform

namespace stowhold {

// Asks for large pages for the whole 2 MiB blocks inside the buffer. It is only a hint: the
// contents do not change and a refusal is ignored.
void prefer_large_pages(char* data, std::size_t size) {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    // Below 8 MiB the gain would be small, and this early return also covers an empty buffer.
    if (size < 4 * huge) return;
    // The start is rounded up and the end down, so memory next to the buffer is not touched. A
    // buffer of 9 MiB at address 3 MiB gives the range from 4 to 12 MiB, four large pages.
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace stowhold
