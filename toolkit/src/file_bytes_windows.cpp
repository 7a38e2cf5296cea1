#include "file_bytes.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace toolkit {
namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

} // namespace

FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit) {
    FileBytes out;
    // Others may keep writing, renaming or deleting the file while it is read.
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // A folder cannot be opened as a file without backup semantics.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            out.status = FileBytes::Status::NotARegularFile;
        return out;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        out.status = FileBytes::Status::NotARegularFile;
        return out;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return out;
    if (size.QuadPart < 0 || static_cast<std::uintmax_t>(size.QuadPart) > limit) {
        out.status = FileBytes::Status::TooLarge;
        return out;
    }
    // The size said is a guess: the file may change while it is read. One
    // byte more than expected tells where it ends.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.QuadPart) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit) {
                out.status = FileBytes::Status::TooLarge;
                return out;
            }
            bytes.resize(std::min(std::max<std::size_t>(2 * used, 4096), limit + 1));
        }
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + used, want, &got, nullptr)) return out;
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    out.bytes = std::move(bytes);
    out.status = FileBytes::Status::Read;
    return out;
}

} // namespace toolkit
