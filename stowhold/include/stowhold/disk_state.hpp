#pragma once
// What a document knows of the file at its path: the state it last read or
// wrote there, so that a save can tell whether the file is still that one
// before it replaces it.

#include "stowhold/result.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace stowhold {

// The identity (device and inode) and the stamp (size, modification and
// change times) of a regular file. Any write, rename onto the name, change of
// owner or permissions changes one of them.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    unsigned mode = 0; // permission bits, which a file made again in its place takes

    bool same_file(const FileStamp& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileStamp&) const = default;
};

// The file at a path as it was seen once.
struct DiskState {
    enum class Kind {
        Unknown, // never looked at, or not a regular file: only its bytes can vouch for it
        Absent,  // there was no file
        File,    // a regular file with `stamp`
    };
    Kind kind = Kind::Unknown;
    FileStamp stamp;
    // The stamp was taken so soon after the file's last change that a change
    // of the same size made right after it could carry the same times (file
    // times are only as fine as the file system's clock); then only the bytes
    // can tell.
    bool racy = true;
    // The file's contents in this state, when known.
    std::shared_ptr<const std::string> bytes;

    static DiskState absent() {
        DiskState state;
        state.kind = Kind::Absent;
        state.racy = false;
        return state;
    }
    // What is at `path` now (following links), from its metadata; the bytes
    // are read as well when the stamp alone cannot vouch for them (racy).
    static DiskState observe(const std::filesystem::path& path);
};

// The stamp of the regular file at `path` (following links) from its
// metadata alone; none when no regular file is there or it cannot be looked at.
std::optional<FileStamp> current_stamp(const std::filesystem::path& path);
// Whether a stamp is still, now, too close to its file's last change to vouch
// for the bytes (as DiskState::racy says of the moment it was taken).
bool stamp_too_young(const FileStamp& stamp);

// The whole contents of a regular file, and the state it was read in (with
// `bytes` left empty: the caller decides whether to keep them).
Result<std::pair<std::string, DiskState>, std::error_code> read_file_and_state(const std::filesystem::path& path);

} // namespace stowhold
