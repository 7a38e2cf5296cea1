/*
 * Maps the keys of a document to the types of their values, as described by a schema file chosen
 * by the document's extension. The extension is taken from the path, turned into a file name in
 * the user's configuration folder, and that file is read as an ordinary document whose top-level
 * entries pair a key with type words. Each step that fails leads to an empty schema, and a key the
 * schema lacks counts as plain text, so callers get a usable answer without handling errors.
 */
#include "quillary/schema.hpp"

#include "quillary/document.hpp"
#include "quillary/value_text.hpp"
#include "stowhold/user_dirs.hpp"
#include "stowhold/utf8.hpp"

#include <linecomb/path_utf8.hpp>

#include <cmath>
#include <fstream>

namespace quillary {

namespace {

// The extension becomes part of a path built as UTF-8 text in schema_path, so one that is not
// valid UTF-8 counts as none.
std::optional<std::string> valid_extension(const std::filesystem::path& document) {
    auto extension = file_extension(document);
    if (extension && !stowhold::is_valid_utf8(*extension)) return std::nullopt;
    return extension;
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    // Only regular files: opening a named pipe would block until a writer comes.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[1 << 14];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and ends the loop, yet its bytes count, so they are
        // appended before the stream is tested again.
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad() || !stowhold::is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::optional<float> slider_bound(std::string_view word) {
    // An infinite bound would give a slider that cannot be moved.
    const auto bound = read_float(word);
    if (!bound || !std::isfinite(*bound)) return std::nullopt;
    return bound;
}

} // namespace

ValueType parse_type(std::string_view text) {
    const auto words = split_words(text);
    if (words.empty()) return ValueType::text();
    const std::string_view word = words.front();
    if (word == "multiline") return ValueType::multiline();
    if (word == "number") return ValueType::number();
    if (word == "color") return ValueType::color();
    if (word == "path") return ValueType::path();
    if (word == "slider") {
        // "slider 0 10" gives a slider from 0 to 10, while "slider 0" or a bound that is no finite
        // number falls back to a plain number. Words after the second bound are ignored.
        if (words.size() < 3) return ValueType::number();
        const auto min = slider_bound(words[1]);
        const auto max = slider_bound(words[2]);
        if (!min || !max) return ValueType::number();
        return ValueType::slider(*min, *max);
    }
    return ValueType::text();
}

Schema parse(std::string_view text) {
    Schema schema;
    // Sections and their entries are read like any document's, and ignored.
    for (const Entry& entry : Document::from_string(text).entries)
        schema.types.insert_or_assign(std::string(entry.key()), parse_type(entry.value()));
    return schema;
}

Schema Schema::from_string(std::string_view text) { return parse(text); }

Schema Schema::for_extension(std::string_view extension) {
    const auto text = read_text_file(schema_path(extension));
    return text ? parse(*text) : Schema{};
}

Schema Schema::for_file(const std::optional<std::filesystem::path>& document) {
    if (!document) return {};
    const auto extension = valid_extension(*document);
    return extension ? for_extension(*extension) : Schema{};
}

ValueType Schema::value_type(std::string_view key) const {
    const auto found = types.find(key);
    return found == types.end() ? ValueType::text() : found->second;
}

std::filesystem::path schema_path(std::string_view extension) {
    // Appended as text: an extension that starts with a slash must not replace the folder.
    std::string name = linecomb::utf8_of(stowhold::user_config_dir("quillary"));
    name += '/';
    name += extension;
    name += ".schema";
    return linecomb::path_from_utf8(name);
}

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    const std::string whole = linecomb::utf8_of(path);
    std::string_view text = whole;
#ifdef _WIN32
    constexpr std::string_view separators = "/\\";
#else
    constexpr std::string_view separators = "/";
#endif
    const std::size_t last = text.find_last_not_of(separators);
    // Nothing is left when the path is empty or made of separators alone.
    if (last == std::string_view::npos) return std::nullopt;
    text = text.substr(0, last + 1);
    const std::size_t slash = text.find_last_of(separators);
    const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    // Without this check ".." would pass the leading-dot test below, its last dot being at
    // position 1, and yield an empty extension.
    if (name == "." || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    // "notes/plan.tar.abc/" gives "abc": the trailing separator is dropped, then the last dot
    // counts. A name ending in a dot gives an empty string, which is not the same as no extension.
    return std::string(name.substr(dot + 1));
}

// Looks only for a regular file at the schema's path; its content is not read, so a true answer
// does not promise any types.
bool handles(const std::filesystem::path& document) {
    const auto extension = valid_extension(document);
    if (!extension) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(schema_path(*extension), error);
}

} // namespace quillary
