#include "platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <fcntl.h>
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

std::error_code write_new_file(const fs::path& path, std::string_view bytes,
                               const std::optional<FileInfo>& like) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return last_error();
    auto fail = [&](std::error_code ec) {
        ::close(fd);
        ::unlink(path.c_str());
        return ec;
    };
    if (auto ec = write_all(fd, bytes)) return fail(ec);
    if (like)
        copy_permissions(fd, *like);
    else
        (void)::fchmod(fd, 0666 & ~creation_mask());
    if (::fsync(fd) != 0) return fail(last_error());
    if (::close(fd) != 0) {
        const auto ec = last_error();
        ::unlink(path.c_str());
        return ec;
    }
    return {};
}

std::error_code copy_to_private_file(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return last_error();
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return std::make_error_code(std::errc::invalid_argument);
    }
    ::unlink(to.c_str());
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const auto ec = last_error();
        ::close(in);
        return ec;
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
    ::close(in);
    if (::close(out) != 0 && !ec) ec = last_error();
    if (ec) ::unlink(to.c_str());
    return ec;
}

std::error_code rename_over(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return {};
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

bool claim_private_dir(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool mine = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    if (mine && (st.st_mode & 077) != 0) mine = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return mine;
}

Result<std::string, std::error_code> read_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
