/*
 * Reads numbers and colours from text and writes them back. A colour is first tried as one hex or
 * name text, and if that fails as three numbers found among its words; a failed reading gives an
 * empty optional. Next to the colour, parsing returns a ColorForm that records how it was written,
 * and format_color takes that form back to choose between fractions, byte values and hex digits.
 * Numbers on the way out are rounded to thousandths and then laid out without an exponent. No
 * state is kept between calls.
 */
#include "quillary/value_text.hpp"

#include "linecomb/white_space.hpp"
#include "tintkit/channel.hpp"

#include <algorithm>
#include <cctype>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quillary {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Byte length of the white-space character starting at `i`, or 0. Bytes that
// do not decode are never white space; no white space needs four bytes.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    // The caller must pass an `i` below s.size(). The cast matters where char is signed: a byte
    // from 0x80 up would otherwise be negative and miss the range tests below.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return linecomb::is_white_space(b0) ? 1 : 0;
    // 0xC0 and 0xC1 are left out because in UTF-8 they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (!is_continuation(b1)) return 0;
        // The lead byte gives the upper five bits and the second byte the lower six: C2 A0 becomes
        // 2 << 6 | 0x20 = U+00A0, the no-break space.
        return linecomb::is_white_space(char32_t(b0 & 0x1F) << 6 | (b1 & 0x3F)) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        const auto b2 = static_cast<unsigned char>(s[i + 2]);
        if (!is_continuation(b1) || !is_continuation(b2)) return 0;
        // Four, six and six bits are joined here: E3 80 80 becomes 3 << 12 = U+3000, the
        // ideographic space.
        const char32_t c = char32_t(b0 & 0x0F) << 12 | char32_t(b1 & 0x3F) << 6 | (b2 & 0x3F);
        return linecomb::is_white_space(c) ? 3 : 0;
    }
    return 0;
}

// For a decimal text without sign that the parser found out of range: whether
// it is too small (rather than too large) in magnitude.
bool underflows(std::string_view s) {
    // "123.4" gives 3. "0.00123" gives -2, because the two zeros after the point each take one off
    // and the zero before it counts for nothing.
    long long order = 0; // decimal exponent of the leading significant digit, plus one
    bool significant = false;
    bool after_point = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            after_point = true;
        } else if (!after_point) {
            if (significant || s[i] != '0') {
                significant = true;
                ++order;
            }
        } else if (!significant) {
            if (s[i] == '0') --order;
            else significant = true;
        }
    }
    long long exponent = 0;
    if (i < s.size()) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        // The cap keeps a very long exponent from overflowing the integer. Taking each character
        // as a digit relies on read_decimal having let from_chars match the whole word first.
        for (; i < s.size(); ++i) exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    // The test can be this coarse because it is only asked about values out of range: "1e400"
    // gives 1 + 400 and is too large, "0.001e-400" gives -2 - 400 and is too small.
    return order + exponent <= 0;
}

// The whole word must be one number. The sign is taken off by hand because from_chars accepts no
// plus; only one is removed, so "+-5" fails at the digit test. Too large a number is refused,
// while one too small to represent reads as zero.
template <class T>
std::optional<T> read_decimal(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    // from_chars would also take "inf" and "nan", which are no decimal numbers.
    if (word.empty() || !(is_digit(word[0]) || word[0] == '.')) return std::nullopt;
    T value{};
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value, std::chars_format::general);
    // from_chars sets ptr behind the matched text even when the value is out of range, so "1e999x"
    // is refused here before its size matters.
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        if (!underflows(word)) return std::nullopt;
        value = 0;
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool has_capital(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Halves away from zero, as round() does. From 2^52 / 1000 on, a double has no
// thousandths left to round, and multiplying and dividing would only change it.
double round_to_thousandths(double value) {
    // The comparison is negated so that NaN, for which it is false, is returned unchanged too, as
    // is infinity.
    if (!(std::abs(value) < 0x1p52 / 1000.0)) return value;
    return std::round(value * 1000.0) / 1000.0;
}

// Writes the colour as hex digits whatever the old text was, a name included. The old digit count
// is only a wish: with length 3, ff0000 stays "f00", but ff0001 needs six digits because 01 cannot
// be shortened.
std::string hex_form(tintkit::Color c, const ColorForm& form) {
    // A byte fits in one digit only if both its digits are equal: 0xCC can be written "c", 0x3C
    // cannot.
    const auto doubled = [](std::uint8_t v) { return (v >> 4) == (v & 0xF); };
    const bool all_doubled = doubled(c.r) && doubled(c.g) && doubled(c.b) && doubled(c.a);
    const bool grey = c.r == c.g && c.g == c.b;
    const std::size_t n = form.length;
    const auto low = [](std::uint8_t v) { return static_cast<std::uint8_t>(v & 0xF); };

    // Each digit count is the shortest that still reads back as this colour,
    // kept as close to the old text's count as the colour allows.
    std::array<std::uint8_t, 4> bytes{};
    std::size_t count = 0;
    DigitMode mode = DigitMode::Two;
    const auto use = [&](std::initializer_list<std::uint8_t> list, DigitMode m) {
        std::copy(list.begin(), list.end(), bytes.begin());
        count = list.size();
        mode = m;
    };
    // A colour that is not opaque needs its alpha written, so the only choice left is between four
    // digits and eight.
    if (c.a != 255) {
        if (n < 5 && all_doubled) use({low(c.r), low(c.g), low(c.b), low(c.a)}, DigitMode::One);
        else use({c.r, c.g, c.b, c.a}, DigitMode::Two);
    } else if ((n == 1 || n == 2) && grey) {
        // Grey needs just one component. With length 1, 0xCC becomes "c" and 0xCD becomes "cd".
        if (n == 1 && doubled(c.r)) use({low(c.r)}, DigitMode::One);
        else use({c.r}, DigitMode::Two);
    } else if ((n == 1 || n == 2 || n == 3) && all_doubled) {
        use({low(c.r), low(c.g), low(c.b)}, DigitMode::One);
    } else if (n == 4 && all_doubled) {
        use({low(c.r), low(c.g), low(c.b), low(c.a)}, DigitMode::One);
    } else if (n == 8) {
        // Eight digits are kept for an opaque colour as well, which then ends in "ff".
        use({c.r, c.g, c.b, c.a}, DigitMode::Two);
    } else {
        use({c.r, c.g, c.b}, DigitMode::Two);
    }

    // A colour that was read from a name gets the "#" even if the name stood without one.
    std::string text = form.hash || form.name ? "#" : "";
    text += hex_digits(std::span(bytes.data(), count), mode,
                       form.capitals ? LetterCase::Upper : LetterCase::Lower);
    return text;
}

} // namespace

// The limits are those of the type: "1e39" is too large for a float and is refused here, while
// read_double accepts it.
std::optional<float> read_float(std::string_view word) { return read_decimal<float>(word); }
std::optional<double> read_double(std::string_view word) { return read_decimal<double>(word); }

// The words are views into `text`, so they are valid only as long as its characters are. Runs of
// white space give no empty words.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    // npos means that the scan is between words.
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t len = white_space_at(text, i)) {
            if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
            i += len;
        } else {
            if (start == std::string_view::npos) start = i;
            // Stepping by single bytes through a longer character is harmless, since a
            // continuation byte is never taken for the start of white space.
            ++i;
        }
    }
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

std::string hex_digits(std::span<const std::uint8_t> bytes, DigitMode mode, LetterCase letter_case) {
    const char* digits = letter_case == LetterCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // Mode One drops the first digit only where it is zero: 0x0C becomes "c", but 0xCC still
        // becomes "cc". To get one digit for 0xCC, hex_form passes just its low half.
        if (mode == DigitMode::Two || b >= 16) text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

std::string short_decimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // The shortest round-trip digits come in scientific form ("-1.25e+02");
    // lay them out again in plain notation.
    std::array<char, 64> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific);
    const std::string_view sci(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.remove_prefix(1);
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = sci.substr(e + 1);
    // from_chars reads a minus but refuses a plus.
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    std::string text = negative ? "-" : "";
    // With digits "125", exponent -3 puts the point at -2 and gives "0.00125", exponent 1 puts it
    // at 2 and gives "12.5", and exponent 4 puts it at 5 and gives "12500".
    const long point = static_cast<long>(exponent) + 1; // digits before the decimal point
    const long count = static_cast<long>(digits.size());
    if (point <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-point), '0');
        text += digits;
    } else if (point >= count) {
        text += digits;
        text.append(static_cast<std::size_t>(point - count), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(point));
        text += '.';
        text.append(digits, static_cast<std::size_t>(point));
    }
    return text;
}

std::string format_number(double value) { return short_decimal(round_to_thousandths(value)); }

std::optional<ParsedColor> parse_color(std::string_view text) {
    const std::string_view trimmed = linecomb::trim_white_space(text);
    const bool hash = !trimmed.empty() && trimmed.front() == '#';
    const std::string_view rest = hash ? trimmed.substr(1) : trimmed;
    // This has to come before the search for numbers: a text such as "123" is a number as well as
    // three hex digits.
    const tintkit::ColorResult hex = tintkit::Color::parse(rest);
    if (const auto* color = std::get_if<tintkit::Color>(&hex)) {
        // Among texts accepted as a colour, one with any character that is no hex digit counts as
        // a name.
        const bool name = std::any_of(rest.begin(), rest.end(),
                                      [](char c) { return !std::isxdigit(static_cast<unsigned char>(c)); });
        const std::size_t length = rest.size();
        return ParsedColor{*color, name ? ColorForm::color_name(hash, length, has_capital(rest))
                                        : ColorForm::hex(hash, length, has_capital(rest))};
    }

    std::array<float, 3> numbers{};
    std::size_t count = 0;
    for (const std::string_view word : split_words(trimmed)) {
        const auto number = read_float(word);
        // Words that are not numbers are passed over, so "r 10 g 20 b 30" gives 10, 20, 30. A
        // comma stuck to a number spoils that word: "10," is skipped.
        if (!number) continue;
        // A fourth number makes the text ambiguous, so it is refused rather than cut to three.
        if (count == numbers.size()) return std::nullopt;
        numbers[count++] = *number;
    }
    if (count != numbers.size()) return std::nullopt;

    // One number above 1 makes all three byte values: "1 0.5 0" is read as fractions, "2 0.5 0" as
    // the bytes 2, 0, 0.
    const bool bytes = std::any_of(numbers.begin(), numbers.end(), [](float v) { return v > 1.0f; });
    std::array<std::uint8_t, 3> components{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double v = numbers[i];
        // Clamping comes before the cast because converting a double that does not fit the byte is
        // undefined. The fraction is cut off, not rounded: 12.9 gives 12, 300 gives 255 and -3
        // gives 0.
        components[i] = bytes ? static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)) : tintkit::unit_to_byte(numbers[i]);
    }
    return ParsedColor{tintkit::Color{components[0], components[1], components[2], 255},
                       bytes ? ColorForm::bytes() : ColorForm::unit_floats()};
}

std::string format_color(tintkit::Color color, const ColorForm& form) {
    // Three numbers none of which is above 1 read as fractions: a dark colour
    // such as (1, 0, 0) must not come back as bright red.
    const bool fractions_only = std::max({color.r, color.g, color.b}) <= 1;
    // For bytes (1, 0, 0) this writes "0.004 0 0", while (2, 0, 0) is kept as "2 0 0". Both number
    // forms leave alpha out; parse_color sets it to 255 when it reads them.
    if (form.kind == ColorForm::Kind::UnitFloats || (form.kind == ColorForm::Kind::Bytes && fractions_only)) {
        return format_number(color.r / 255.0) + ' ' + format_number(color.g / 255.0) + ' ' +
               format_number(color.b / 255.0);
    }
    if (form.kind == ColorForm::Kind::Bytes) {
        return std::to_string(color.r) + ' ' + std::to_string(color.g) + ' ' + std::to_string(color.b);
    }
    return hex_form(color, form);
}

} // namespace quillary
