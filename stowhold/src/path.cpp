#include "stowhold/path.hpp"

#include <string>
#include <vector>

namespace stowhold {

std::filesystem::path normalised_absolute(std::filesystem::path path) {
    if (!path.empty()) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(path, ec);
        if (!ec) path = std::move(absolute);
    }

    std::vector<std::string> names;
    for (const auto& part : path.relative_path()) {
        const std::string& name = part.native();
        if (name.empty() || name == ".") continue;
        if (name == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
            continue;
        }
        names.push_back(name);
    }

    std::string out = path.root_name().native() + path.root_directory().native();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += std::filesystem::path::preferred_separator;
        out += names[i];
    }
    return std::filesystem::path(std::move(out));
}

namespace {

// The path without trailing separators and trailing `.` components; the empty
// path for a root alone.
std::filesystem::path trimmed(const std::filesystem::path& path) {
    std::string text = path.native();
    const std::size_t root = path.root_path().native().size();
    for (;;) {
        if (text.size() > root && text.back() == '/') {
            text.pop_back();
        } else if (text.size() > root + 1 && text.ends_with("/.")) {
            text.resize(text.size() - 2);
        } else if (text.size() == root + 1 && text.back() == '.' && root > 0) {
            text.pop_back(); // "/." is the root
        } else {
            break;
        }
    }
    if (text.size() <= root) return {};
    return std::filesystem::path(std::move(text));
}

} // namespace

std::optional<std::filesystem::path> file_name_of(const std::filesystem::path& path) {
    const std::filesystem::path t = trimmed(path);
    std::filesystem::path name = t.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
    const std::filesystem::path t = trimmed(path);
    if (t.empty()) return std::nullopt;
    return t.parent_path();
}

} // namespace stowhold
