#pragma once
// A whole file read at once, for files used in one piece (pictures). The
// operating system's part is one file per platform: file_bytes_posix.cpp,
// file_bytes_windows.cpp.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace toolkit {

struct FileBytes {
    enum class Status {
        Read,
        NotARegularFile, // a folder, a pipe, a device: never read
        TooLarge,        // more than the limit
        Unreadable,      // missing, not permitted, failed while reading
    };
    Status status = Status::Unreadable;
    std::vector<unsigned char> bytes; // when Read
};

// The bytes of the file at `path`, opened once and read through that one
// descriptor; the open never waits (for a pipe's writer, for a device). At
// most `limit` bytes are read: a file that is or grows larger is refused.
FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit);

} // namespace toolkit
