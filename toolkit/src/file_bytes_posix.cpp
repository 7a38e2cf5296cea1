#include "file_bytes.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace toolkit {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit) {
    FileBytes out;
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never
    // come; for a regular file the flag changes nothing.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return out;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return out;
    if (!S_ISREG(status.st_mode)) {
        out.status = FileBytes::Status::NotARegularFile;
        return out;
    }
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limit) {
        out.status = FileBytes::Status::TooLarge;
        return out;
    }
    // The size said is a guess: the file may change while it is read, and
    // some report none. One byte more than expected tells where it ends.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit) {
                out.status = FileBytes::Status::TooLarge;
                return out;
            }
            bytes.resize(std::min(std::max<std::size_t>(2 * used, 4096), limit + 1));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return out;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    out.bytes = std::move(bytes);
    out.status = FileBytes::Status::Read;
    return out;
}

} // namespace toolkit
