#pragma once
// Entry values are text: the typed editors read numbers and colours out of
// the text each frame and write them back only when the user changed them.
// Everything here is pure text handling, usable without the GUI.

#include "tintkit/color.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillary {

// How a value text wrote its colour, so that an edited colour is written the same way.
struct ColorForm {
    enum class Kind {
        Hex,        // hexadecimal digits or a colour name
        UnitFloats, // three numbers, none above 1
        Bytes,      // three numbers, at least one above 1
    };

    Kind kind = Kind::Hex;
    // Hex only: the text began with "#"; the number of bytes after it; whether
    // those contained a capital A to Z.
    bool hash = false;
    std::size_t length = 0;
    bool capitals = false;

    // Hex only: the text was a colour's name, which is written back as
    // digits after a "#", so that it cannot read as anything else.
    bool name = false;

    static ColorForm hex(bool hash, std::size_t length, bool capitals) {
        return {Kind::Hex, hash, length, capitals, false};
    }
    static ColorForm color_name(bool hash, std::size_t length, bool capitals) {
        return {Kind::Hex, hash, length, capitals, true};
    }
    static ColorForm unit_floats() { return {Kind::UnitFloats}; }
    static ColorForm bytes() { return {Kind::Bytes}; }

    friend bool operator==(const ColorForm&, const ColorForm&) = default;
};

struct ParsedColor {
    tintkit::Color color;
    ColorForm form;

    friend bool operator==(const ParsedColor&, const ParsedColor&) = default;
};

// Reads "#rrggbb"-style hex (1, 2, 3, 4, 6 or 8 digits, "#" optional), a
// colour name, or three numbers; blanks around the text are ignored. No value
// when the text is none of these.
std::optional<ParsedColor> parse_color(std::string_view text);

// The text of `color` in the form its old text had. Always reads back with
// parse_color as the same colour (alpha only where the form can carry it).
std::string format_color(tintkit::Color color, const ColorForm& form);

enum class DigitMode {
    One, // one digit per byte, for bytes below 16
    Two, // two zero-padded digits per byte
};
enum class LetterCase { Lower, Upper };

std::string hex_digits(std::span<const std::uint8_t> bytes, DigitMode mode, LetterCase letter_case);

// The shortest text that reads back as the same double, never with an
// exponent: 1, 250, 0.5, 0.502, -0 for negative zero.
std::string short_decimal(double value);

// The number rounded to three decimal places (halves away from zero), as short decimal text.
std::string format_number(double value);

// A whole word in decimal notation: optional sign, digits with an optional
// point, optional exponent. Infinity, NaN, hexadecimal and values beyond the
// type's range do not read; values too small for it read as zero.
std::optional<float> read_float(std::string_view word);
std::optional<double> read_double(std::string_view word);

// The words of a text, split at runs of Unicode white space.
std::vector<std::string_view> split_words(std::string_view text);

} // namespace quillary
