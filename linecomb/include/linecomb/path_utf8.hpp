#pragma once
// Paths as UTF-8 text. Portable code keeps paths as UTF-8; a path made from a
// plain std::string is read in the system's code page on Windows, so every
// conversion goes through these.

#include <filesystem>
#include <string>
#include <string_view>

namespace linecomb {

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace linecomb
