#include "platform.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stowhold::platform {
namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

FileInfo info_of(const struct stat& st) {
    FileInfo info;
    info.mode = st.st_mode & 07777;
    info.uid = st.st_uid;
    info.gid = st.st_gid;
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
    stamp.modified_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed_ns = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// The process's file-creation mask, read without changing it (umask() can
// only be read by setting it, which races with other threads).
unsigned creation_mask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return std::strtoul(line.c_str() + 6, nullptr, 8) & 0777;
    }
    return 077;
}

std::error_code write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        const ssize_t n = ::write(fd, p, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) return std::make_error_code(std::errc::io_error);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// Gives a new file the owner, group and permission bits of the file it
// replaces, as far as this process may. Rights are never widened: set-id bits
// are dropped with an owner or group that could not be kept, and a group that
// could not be kept gets no more than everybody else had.
void copy_permissions(int fd, const FileInfo& like) {
    struct stat own {};
    if (::fstat(fd, &own) != 0) return;
    if (own.st_uid != like.uid || own.st_gid != like.gid) {
        if (::fchown(fd, like.uid, like.gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), like.gid);
        if (::fstat(fd, &own) != 0) return;
    }
    unsigned mode = like.mode & 07777;
    if (own.st_uid != like.uid) mode &= ~static_cast<unsigned>(S_ISUID);
    if (own.st_gid != like.gid) mode = (mode & ~static_cast<unsigned>(S_ISGID | 070)) | ((mode & 07) << 3);
    (void)::fchmod(fd, mode);
}

} // namespace

std::optional<FileInfo> file_info(const fs::path& path) {
    std::error_code ignored;
    return file_info(path, ignored);
}

std::optional<FileInfo> file_info(const fs::path& path, std::error_code& error) {
    error.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return info_of(st);
    if (errno != ENOENT && errno != ENOTDIR) error = last_error();
    return std::nullopt;
}

std::optional<fs::path> local_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg);
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

fs::path temp_dir() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : dir;
}

std::optional<fs::path> current_dir() {
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    if (ec) return std::nullopt;
    return dir;
}

Result<fs::path, std::error_code> resolve_links(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            // Only a name that is not there is known not to be a link.
            if (errno == ENOENT || errno == ENOTDIR) return current;
            return failure(last_error());
        }
        if (!S_ISLNK(st.st_mode)) return current;
        std::error_code ec;
        fs::path target = fs::read_symlink(current, ec);
        if (ec) return failure(ec);
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return failure(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

bool may_replace(const fs::path& path, const FileInfo& info) {
    if ((info.mode & 0222) == 0) return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Result<Entry, std::error_code> probe(const fs::path& path) {
    struct stat st {};
    Entry entry;
    if (::lstat(path.c_str(), &st) != 0) {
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

bool racy(const FileStamp& stamp) {
    // Wide enough for file systems that keep times in whole seconds, or two.
    constexpr std::int64_t margin_ns = std::int64_t{2} * 1000000000;
    struct timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
    const std::int64_t now_ns = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    const std::int64_t latest = stamp.modified_ns > stamp.changed_ns ? stamp.modified_ns : stamp.changed_ns;
    return now_ns - latest < margin_ns;
}

std::string random_name(std::size_t length) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<unsigned char> random(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::getrandom(random.data() + got, length - got, GRND_NONBLOCK);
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
        std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<std::uint64_t>(::getpid()) << 17) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
        for (std::size_t i = got; i < length; ++i) {
            x += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            random[i] = static_cast<unsigned char>(z ^ (z >> 31));
        }
    }
    std::string name(length, 'x');
    for (std::size_t i = 0; i < length; ++i) name[i] = alphabet[random[i] % (sizeof alphabet - 1)];
    return name;
}

namespace {

constexpr std::string_view kTempSuffix = ".quillary-tmp";
constexpr std::size_t kRandomLength = 12;
constexpr int kNameTries = 32;

// ".<name>.<random>.quillary-tmp", with the name cut (at a character
// boundary) so that the whole stays within the longest name allowed.
std::string temporary_name(const std::string& name) {
    constexpr std::size_t name_max = 255;
    const std::size_t room = name_max - 2 - kRandomLength - kTempSuffix.size();
    std::size_t keep = name.size() < room ? name.size() : room;
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    std::string out = ".";
    out.append(name, 0, keep);
    out += ".";
    out += random_name(kRandomLength);
    out += kTempSuffix;
    return out;
}

} // namespace

Result<Written, std::error_code> write_temporary_beside(const fs::path& target, std::string_view bytes,
                                                        const std::optional<FileInfo>& like) {
    const fs::path dir = target.parent_path();
    const std::string name = target.filename().native();
    Written written;
    int fd = -1;
    for (int tries = 0; fd < 0; ++tries) {
        written.path = dir / temporary_name(name);
        fd = ::open(written.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || tries + 1 >= kNameTries)) return failure(last_error());
    }
    auto fail = [&](std::error_code ec) {
        ::close(fd);
        ::unlink(written.path.c_str());
        return failure(ec);
    };
    if (auto ec = write_all(fd, bytes)) return fail(ec);
    if (like)
        copy_permissions(fd, *like);
    else
        (void)::fchmod(fd, 0666 & ~creation_mask());
    if (::fsync(fd) != 0) return fail(last_error());
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(last_error());
    written.stamp = stamp_of(st);
    if (::close(fd) != 0) {
        const auto ec = last_error();
        ::unlink(written.path.c_str());
        return failure(ec);
    }
    return written;
}

std::error_code rename_over(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return {};
}

std::error_code rename_to_new(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return last_error();
    // A file system that cannot refuse to replace in the same step: look,
    // then rename, which leaves the moment in between open.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
    if (errno != ENOENT) return last_error();
    return rename_over(from, to);
}

void remove_file(const fs::path& path) { ::unlink(path.c_str()); }

void sync_directory(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

void create_private_dirs(const fs::path& dir) {
    fs::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        if (part == prefix.root_path() || part.empty()) continue;
        ::mkdir(prefix.c_str(), 0700);
    }
}

PrivateDir PrivateDir::claim(const fs::path& name, const PrivateDir* parent) {
    const int at = parent ? parent->fd_ : AT_FDCWD;
    if (parent && !*parent) return {};
    if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) return {};
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    bool mine = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (mine && (st.st_mode & 077) != 0) mine = ::fchmod(fd, 0700) == 0;
    if (!mine) {
        ::close(fd);
        return {};
    }
    return PrivateDir(fd);
}

PrivateDir::PrivateDir(PrivateDir&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PrivateDir& PrivateDir::operator=(PrivateDir&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

PrivateDir::~PrivateDir() {
    if (fd_ >= 0) ::close(fd_);
}

Result<PrivateDir::Copy, std::error_code> PrivateDir::copy_in(const fs::path& from) const {
    if (fd_ < 0) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return failure(last_error());
    struct stat st {};
    if (::fstat(in, &st) != 0) {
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
    int out = -1;
    for (int tries = 0; out < 0; ++tries) {
        copy.name = "." + random_name(kRandomLength) + std::string(kTempSuffix);
        out = ::openat(fd_, copy.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && (errno != EEXIST || tries + 1 >= kNameTries)) {
            const auto ec = last_error();
            ::close(in);
            return failure(ec);
        }
    }
    std::error_code ec;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ec = last_error();
            break;
        }
        if (n == 0) break;
        if ((ec = write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(n))))) break;
    }
    if (!ec && ::fsync(out) != 0) ec = last_error();
    // A file written to while it was copied gives no copy of any one state.
    struct stat after {};
    if (!ec && ::fstat(in, &after) != 0) ec = last_error();
    if (!ec && !(stamp_of(after) == copy.source)) ec = std::make_error_code(std::errc::resource_unavailable_try_again);
    ::close(in);
    if (::close(out) != 0 && !ec) ec = last_error();
    if (ec) {
        ::unlinkat(fd_, copy.name.c_str(), 0);
        return failure(ec);
    }
    return copy;
}

std::error_code PrivateDir::rename(const std::string& from, const std::string& to) const {
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) return last_error();
    return {};
}

void PrivateDir::remove(const std::string& name) const {
    if (fd_ >= 0) ::unlinkat(fd_, name.c_str(), 0);
}

void PrivateDir::sync() const {
    if (fd_ >= 0) (void)::fsync(fd_);
}

Result<std::string, std::error_code> read_file(const fs::path& path, FileStamp* stamp, bool follow) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return failure(last_error());
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const auto ec = last_error();
        ::close(fd);
        return failure(ec);
    }
    // Anything but a regular file (a pipe, a device) could block or never end.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(std::make_error_code(std::errc::invalid_argument));
    }
    if (stamp) *stamp = stamp_of(st);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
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

} // namespace stowhold::platform
