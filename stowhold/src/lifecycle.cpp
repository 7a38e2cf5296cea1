#include "stowhold/lifecycle.hpp"

#include "platform.hpp"
#include "stowhold/path.hpp"

namespace stowhold {

Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
    return platform::read_file(path);
}

namespace detail {

std::filesystem::path dialog_directory(const std::optional<std::filesystem::path>& path) {
    if (path) {
        // A bare file name has the empty parent, which is what the dialog gets.
        if (auto parent = parent_of(*path)) return *parent;
    }
    return platform::current_dir().value_or(std::filesystem::path());
}

} // namespace detail
} // namespace stowhold
