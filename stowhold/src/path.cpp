/*
 * Rewrites paths as text: one function yields an absolute path in a single spelling, two others
 * split off the file name and the parent. Links are not resolved and the path need not exist. Both
 * splitting functions start from the same trimming step, so they agree on which component is the
 * last.
 */
#include "stowhold/path.hpp"

#include <string>
#include <vector>

namespace stowhold {

namespace {

using Text = std::filesystem::path::string_type;
using Char = Text::value_type;

bool is_separator(Char c) {
#ifdef _WIN32
    return c == L'/' || c == L'\\';
#else
    return c == '/';
#endif
}

bool is_dot(const Text& name) { return name.size() == 1 && name[0] == Char('.'); }
bool is_dot_dot(const Text& name) { return name.size() == 2 && name[0] == Char('.') && name[1] == Char('.'); }

// The root as one spelling: "C:" and "c:" are the same drive, and a UNC
// root ("//server/share") takes the system's separators.
Text root_of(const std::filesystem::path& path) {
    Text root = path.root_name().native();
#ifdef _WIN32
    if (root.size() == 2 && root[1] == L':' && root[0] >= L'a' && root[0] <= L'z') root[0] = root[0] - L'a' + L'A';
    for (Char& c : root)
        if (c == L'/') c = L'\\';
#endif
    if (path.has_root_directory()) root += std::filesystem::path::preferred_separator;
    return root;
}

} // namespace

std::filesystem::path normalised_absolute(std::filesystem::path path) {
    Text root;
    std::filesystem::path rest;
#ifdef _WIN32
    // A UNC path ("\\\\server\\share\\...") is absolute as it stands; the
    // standard library does not read its server as a root.
    const Text& text = path.native();
    if (text.size() > 2 && is_separator(text[0]) && is_separator(text[1]) && !is_separator(text[2])) {
        const std::size_t end = text.find_first_of(L"/\\", 2);
        // `//server/share/a` gives the server with backslashes as root and `share/a` as the rest,
        // so either kind of separator ends in one spelling.
        root = L"\\\\" + text.substr(2, end == Text::npos ? Text::npos : end - 2) + L"\\";
        if (end != Text::npos) rest = text.substr(end + 1);
    }
#endif
    if (root.empty()) {
        if (!path.empty()) {
            std::error_code ec;
            auto absolute = std::filesystem::absolute(path, ec);
            // On failure the path stays as given, so the result can still be relative; an empty
            // path stays empty.
            if (!ec) path = std::move(absolute);
        }
        root = root_of(path);
        rest = path.relative_path();
    }

    std::vector<Text> names;
    for (const auto& part : rest) {
        const Text& name = part.native();
        if (name.empty() || is_dot(name)) continue;
        // `/a/b/../c` becomes `/a/c`. With no name before it to drop, `..` is kept, and the next
        // `..` does not cancel it.
        if (is_dot_dot(name) && !names.empty() && !is_dot_dot(names.back())) {
            names.pop_back();
            continue;
        }
        names.push_back(name);
    }

    Text out = std::move(root);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The root brings its own separator if it has one, so one is added just between names.
        if (i > 0) out += std::filesystem::path::preferred_separator;
        out += names[i];
    }
    return std::filesystem::path(std::move(out));
}

namespace {

// The path without trailing separators and trailing `.` components; the empty
// path for a root alone.
std::filesystem::path trimmed(const std::filesystem::path& path) {
    Text text = path.native();
    const std::size_t root = path.root_path().native().size();
    // Strips one piece per turn: `/a/b/./` becomes `/a/b/.` and then `/a/b`. The size tests keep
    // the root whole, and `..` stays because its last dot follows no separator.
    for (;;) {
        if (text.size() > root && is_separator(text.back())) {
            text.pop_back();
        } else if (text.size() > root + 1 && text.back() == Char('.') && is_separator(text[text.size() - 2])) {
            text.resize(text.size() - 2);
        } else if (text.size() == root + 1 && text.back() == Char('.') && root > 0) {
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

// `/a/b/` gives `/a`. A bare `note.txt` gives an empty path, while a root alone gives no value.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
    const std::filesystem::path t = trimmed(path);
    if (t.empty()) return std::nullopt;
    return t.parent_path();
}

} // namespace stowhold
