#include "stowhold/atomic_write.hpp"

#include "platform.hpp"

namespace stowhold {

std::error_code write_atomic(const std::filesystem::path& file, std::string_view bytes) {
    auto resolved = platform::resolve_links(file);
    if (!resolved) return resolved.error();
    const std::filesystem::path& target = *resolved;

    std::error_code unknown;
    const auto existing = platform::file_info(target, unknown);
    if (unknown) return unknown;
    // Renaming over a read-only file would silently defeat its protection.
    if (existing && !platform::may_replace(target, *existing))
        return std::make_error_code(std::errc::permission_denied);

    std::filesystem::path temp = target;
    temp += ".new";
    // A leftover from a crash, or a link planted there: only the name goes.
    platform::remove_file(temp);
    if (auto ec = platform::write_new_file(temp, bytes, existing)) return ec;
    if (auto ec = platform::rename_over(temp, target)) {
        platform::remove_file(temp);
        return ec;
    }
    // The replacement has happened; a failure to make it durable is not a failed save.
    platform::sync_directory(target.parent_path());
    return {};
}

} // namespace stowhold
