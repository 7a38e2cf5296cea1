/*
 * Reads colours from text, writes them back, builds them from linear light and compares their
 * brightness. Parsing works in a fixed order of names, length, then digits, and the first check
 * that fails decides which error is returned. The arithmetic on single channels is left to the
 * functions of channel.hpp, so rounding and clamping happen there.
 */
#include "tintkit/color.hpp"

#include "tintkit/channel.hpp"

#include "linecomb/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tintkit {

namespace {

std::optional<std::uint8_t> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// A plain char may be signed; without the cast, byte 0xC3 could widen to 0xFFFFFFC3.
char32_t as_character(char byte) { return static_cast<unsigned char>(byte); }

// Folds only `text`, so `lower_name` must already be in lowercase.
bool equals_ascii_nocase(std::string_view text, std::string_view lower_name) {
    if (text.size() != lower_name.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_name[i]) return false;
    }
    return true;
}

} // namespace

std::string ColorParsingError::to_string() const {
    if (kind == Kind::InvalidHexCharacter) {
        std::string text = "Invalid hex character '";
        linecomb::append_utf8(text, character);
        text += '\'';
        return text;
    }
    return "Invalid length " + std::to_string(length) + " - expected 1, 2, 3, 4, 6 or 8";
}

std::variant<std::uint8_t, ColorParsingError> component_from_bytes(char high, char low) {
    const auto h = hex_value(high);
    if (!h) return ColorParsingError::invalid_hex_character(as_character(high));
    const auto l = hex_value(low);
    if (!l) return ColorParsingError::invalid_hex_character(as_character(low));
    return static_cast<std::uint8_t>(*h << 4 | *l);
}

ColorResult Color::parse(std::string_view text) {
    // Names come before the digits because "red" has a permitted length and would fail at its 'r'.
    // No name consists of hexadecimal digits alone, so none hides a number.
    for (const NamedColor& named : named_colors)
        if (equals_ascii_nocase(text, named.name)) return named.color;

    const std::size_t length = text.size();
    switch (length) {
    case 1: case 2: case 3: case 4: case 6: case 8: break;
    default: return ColorParsingError::invalid_length(length);
    }

    // Every digit is checked before any is used, so the first bad one is reported.
    std::array<std::uint8_t, 8> digits{};
    for (std::size_t i = 0; i < length; ++i) {
        const auto d = hex_value(text[i]);
        if (!d) return ColorParsingError::invalid_hex_character(as_character(text[i]));
        digits[i] = *d;
    }
    // Multiplying by 17 repeats a digit: 8 becomes 136, which is 0x88.
    const auto doubled = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 17); };
    // Counts in pairs, not digits: in "ff8800", pair(1) joins digits 2 and 3 into 0x88.
    const auto pair = [&](std::size_t i) {
        return static_cast<std::uint8_t>(digits[2 * i] << 4 | digits[2 * i + 1]);
    };

    switch (length) {
    case 1: return Color{doubled(0), doubled(0), doubled(0), 255};
    case 2: return Color{pair(0), pair(0), pair(0), 255};
    case 3: return Color{doubled(0), doubled(1), doubled(2), 255};
    case 4: return Color{doubled(0), doubled(1), doubled(2), doubled(3)};
    case 6: return Color{pair(0), pair(1), pair(2), 255};
    // Only length 8 gets here, as the first switch has returned for the others.
    default: return Color{pair(0), pair(1), pair(2), pair(3)};
    }
}

Color Color::from_linear(float r, float g, float b, float a) {
    // NaN is full intensity here, unlike in unit_to_byte.
    auto full_if_nan = [](float v) { return std::isnan(v) ? 1.0f : v; };
    // The curve runs before the clamp: 2 encodes to about 1.35 and ends as 255. Alpha skips the
    // curve.
    auto channel = [&](float v) { return unit_to_byte(srgb_from_linear(full_if_nan(v))); };
    return Color{channel(r), channel(g), channel(b), unit_to_byte(full_if_nan(a))};
}

std::string Color::to_string() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(8);
    const auto put = [&](std::uint8_t v) {
        text += digits[v >> 4];
        text += digits[v & 0xF];
    };
    put(r);
    put(g);
    put(b);
    // Leaving out an opaque alpha loses nothing, since parse gives six digits an alpha of 255.
    if (a != 255) put(a);
    return text;
}

float luminance(Color color) {
    // Dividing by 255.0 picks the double overload, so the sum is narrowed to float only once.
    auto linear = [](std::uint8_t c) { return linear_from_srgb(c / 255.0); };
    return static_cast<float>(0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b));
}

float contrast(Color a, Color b) {
    const float la = luminance(a);
    const float lb = luminance(b);
    // The larger luminance goes on top, so argument order does not matter. White and black give
    // 1.05 / 0.05, or 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

} // namespace tintkit
