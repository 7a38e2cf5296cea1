#pragma once
// The program's colour: 8-bit sRGB with straight (not premultiplied) alpha,
// and its hexadecimal and named text forms. premultiplied.hpp has the
// premultiplied form, channel.hpp the conversions of single channels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tintkit {

// Why a text is not a colour.
struct ColorParsingError {
    enum class Kind { InvalidHexCharacter, InvalidLength };

    Kind kind = Kind::InvalidLength;
    // InvalidHexCharacter: the offending byte, taken as the code point of equal
    // value (the lead byte 0xC3 of a UTF-8 sequence is reported as U+00C3).
    char32_t character = 0;
    // InvalidLength: the length of the text in bytes.
    std::size_t length = 0;

    static ColorParsingError invalid_hex_character(char32_t c) {
        return {Kind::InvalidHexCharacter, c, 0};
    }
    static ColorParsingError invalid_length(std::size_t n) { return {Kind::InvalidLength, 0, n}; }

    // "Invalid hex character 'x'" or "Invalid length N - expected 1, 2, 3, 4, 6 or 8".
    std::string to_string() const;

    friend bool operator==(const ColorParsingError&, const ColorParsingError&) = default;
};

struct Color;
using ColorResult = std::variant<Color, ColorParsingError>;

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    // A colour name (ASCII letters in any case) or exactly 1, 2, 3, 4, 6 or 8
    // hexadecimal digits: grey, grey, rgb, rgba, rrggbb, rrggbbaa. Nothing
    // else is accepted: no "#", no blanks.
    static ColorResult parse(std::string_view text);

    // Linear-light red, green and blue, alpha from 0 to 1; out-of-range values
    // are clamped and NaN gives full intensity.
    static Color from_linear(float r, float g, float b, float a);

    // rrggbb in lowercase, with aa appended only when not opaque.
    std::string to_string() const;

    friend bool operator==(const Color&, const Color&) = default;
};

// WCAG 2 relative luminance of the colour's components (alpha ignored).
float luminance(Color color);
// Contrast ratio of two opaque colours, at least 1 (WCAG 2).
float contrast(Color a, Color b);

// The byte spelled by two hexadecimal digits, high digit first.
std::variant<std::uint8_t, ColorParsingError> component_from_bytes(char high, char low);

struct NamedColor {
    std::string_view name;
    Color color;
};

inline constexpr std::array<NamedColor, 8> named_colors{{
    {"black", {0, 0, 0, 255}},
    {"red", {255, 0, 0, 255}},
    {"green", {0, 255, 0, 255}},
    {"blue", {0, 0, 255, 255}},
    {"cyan", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
    {"yellow", {255, 255, 0, 255}},
    {"white", {255, 255, 255, 255}},
}};

} // namespace tintkit
