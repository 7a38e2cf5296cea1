/*
 * Describes what is at a path, as a DiskState or a bare FileStamp, so that a later save can tell
 * whether the file is still the same one.
 */
#include "stowhold/disk_state.hpp"

#include "platform.hpp"

#include <memory>

namespace stowhold {

// Only a path confirmed empty gives absent(); a failed lookup or something other than a regular
// file gives a default-constructed state.
DiskState DiskState::observe(const std::filesystem::path& path) {
    auto resolved = platform::resolve_links(path);
    if (!resolved) return {};
    auto entry = platform::probe(*resolved);
    if (!entry) return {};
    if (entry->kind == platform::Entry::Kind::Absent) return absent();
    if (entry->kind != platform::Entry::Kind::Regular) return {};
    DiskState state;
    state.kind = Kind::File;
    state.stamp = entry->stamp;
    state.racy = platform::racy(entry->stamp);
    // A racy stamp cannot vouch for the content, so the bytes are kept too. They count only if the
    // read saw the probed stamp; otherwise they belong to another state.
    if (state.racy) {
        FileStamp stamp;
        if (auto bytes = platform::read_file(*resolved, &stamp, false); bytes && stamp == state.stamp)
            state.bytes = std::make_shared<const std::string>(std::move(bytes).value());
    }
    return state;
}

std::optional<FileStamp> current_stamp(const std::filesystem::path& path) {
    auto resolved = platform::resolve_links(path);
    if (!resolved) return std::nullopt;
    auto entry = platform::probe(*resolved);
    if (!entry || entry->kind != platform::Entry::Kind::Regular) return std::nullopt;
    return entry->stamp;
}

bool stamp_too_young(const FileStamp& stamp) { return platform::racy(stamp); }

// The read itself fills in the stamp, so text and stamp belong together. A racy state carries no
// bytes here: replace_file then needs known_text to recognise the file.
Result<std::pair<std::string, DiskState>, std::error_code> read_file_and_state(const std::filesystem::path& path) {
    FileStamp stamp;
    auto bytes = platform::read_file(path, &stamp);
    if (!bytes) return failure(bytes.error());
    DiskState state;
    state.kind = DiskState::Kind::File;
    state.stamp = stamp;
    state.racy = platform::racy(stamp);
    return std::pair<std::string, DiskState>(std::move(bytes).value(), std::move(state));
}

} // namespace stowhold
