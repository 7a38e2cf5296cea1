#pragma once
// Which editor each key's value gets, per kind of file. Kinds of file are
// told apart by their extension; the schema of txt files is read from
// txt.schema in the user's configuration folder and is never written.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillary {

struct ValueType {
    enum class Kind { Text, Multiline, Number, Slider, Color, Path };

    Kind kind = Kind::Text;
    // Slider only, as written: minimum need not be below maximum.
    float min = 0.0f;
    float max = 0.0f;

    static ValueType text() { return {}; }
    static ValueType multiline() { return {Kind::Multiline}; }
    static ValueType number() { return {Kind::Number}; }
    static ValueType slider(float min, float max) { return {Kind::Slider, min, max}; }
    static ValueType color() { return {Kind::Color}; }
    static ValueType path() { return {Kind::Path}; }

    friend bool operator==(const ValueType&, const ValueType&) = default;
};

struct Schema {
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    // Keys are matched whole, with letter case.
    std::unordered_map<std::string, ValueType, KeyHash, std::equal_to<>> types;

    // The schema file of the extension, or the empty schema when it cannot be
    // read as UTF-8 text.
    static Schema for_extension(std::string_view extension);
    // The schema of the document's extension; the empty schema for no path,
    // no extension or an extension that is not valid UTF-8.
    static Schema for_file(const std::optional<std::filesystem::path>& document);
    static Schema from_string(std::string_view text);

    // Text for every key the schema does not list.
    ValueType value_type(std::string_view key) const;

    friend bool operator==(const Schema&, const Schema&) = default;
};

// Schema text is a document: each entry before the first header gives a key
// and its type; the last line of a key wins. Never fails.
Schema parse(std::string_view text);

// The first word decides: multiline, number, color, path, or slider with two
// numeric bounds (Number when a bound is missing or no number). Anything else is Text.
ValueType parse_type(std::string_view text);

// $XDG_CONFIG_HOME, else $HOME/.config, else .config; then
// quillary/<extension>.schema. Does not look at the disk.
std::filesystem::path schema_path(std::string_view extension);

// The part of the file name after its last dot: notes.tar.txt gives txt,
// "name." the empty extension, and .hidden or a name without a dot none.
std::optional<std::string> file_extension(const std::filesystem::path& path);

// Whether a schema file exists for the document.
bool handles(const std::filesystem::path& document);

} // namespace quillary
