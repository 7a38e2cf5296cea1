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

} // namespace stowhold
