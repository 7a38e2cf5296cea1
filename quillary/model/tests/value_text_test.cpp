/*
 * Pins down how colours, numbers and words are read from text and written back. Fixed tables state
 * the expected result for chosen inputs, and two seeded random tests check that what is written
 * reads back as the same value. Colour checks run parse_color, hand the form it found to
 * format_color together with the old or a newly picked colour, and in the random test parse the
 * result again. The describe overloads turn colours and forms into strings, so that results can be
 * compared and printed in one step.
 */
#include "quillary/value_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

using quillary::ColorForm;
using quillary::ParsedColor;
using tintkit::Color;

namespace {

std::string describe(const Color& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// Leaves the name flag out of the text: color_name(false, 3, false) and hex(false, 3, false) both
// give "Hex{3}". The round-trip test therefore looks at form.name directly.
std::string describe(const ColorForm& f) {
    switch (f.kind) {
    case ColorForm::Kind::UnitFloats: return "UnitFloats";
    case ColorForm::Kind::Bytes: return "Bytes";
    case ColorForm::Kind::Hex: break;
    }
    return std::string("Hex{") + (f.hash ? "#" : "") + std::to_string(f.length) + (f.capitals ? " caps" : "") + "}";
}

// An empty result gets a text of its own, which no colour can produce because those start with
// "(". Rows that expect a colour and rows that expect none can thus share one comparison.
std::string describe(const std::optional<ParsedColor>& p) {
    return p ? describe(p->color) + " " + describe(p->form) : "no colour";
}

// Each channel is a doubled hex digit (ff, 88, 00), so this colour can be written both as f80 and
// as ff8800.
const Color kOrange{255, 136, 0, 255};

} // namespace

// One digit is doubled into a grey byte ("8" is 0x88, 136), while two digits are the grey byte
// itself ("05" is 5). Fractions are scaled by 255 and rounded: 0.5 gives 127.5, so 128. Bytes lose
// their fraction and are clamped: 12.7 gives 12, 300 gives 255 and -5 gives 0. One number above 1
// switches all three, which is why 0.5 is 128 in "1 0.5 0" but 0 in "1 0.5 2".
TEST(QuillaryParseColor, ReadsEveryFormAndRemembersIt) {
    const auto hex = ColorForm::hex;
    const auto unit = ColorForm::unit_floats();
    const auto bytes = ColorForm::bytes();
    const struct {
        std::string_view text;
        std::optional<ParsedColor> expected;
    } cases[] = {
        {"f", ParsedColor{{255, 255, 255, 255}, hex(false, 1, false)}},
        {"8", ParsedColor{{136, 136, 136, 255}, hex(false, 1, false)}},
        {"80", ParsedColor{{128, 128, 128, 255}, hex(false, 2, false)}},
        {"05", ParsedColor{{5, 5, 5, 255}, hex(false, 2, false)}},
        {"#F80", ParsedColor{kOrange, hex(true, 3, true)}},
        {"  #F80\t\n", ParsedColor{kOrange, hex(true, 3, true)}},
        {"\u00A0#f80\u3000", ParsedColor{kOrange, hex(true, 3, false)}},
        {"bad", ParsedColor{{0xbb, 0xaa, 0xdd, 255}, hex(false, 3, false)}},
        {"f808", ParsedColor{{255, 136, 0, 136}, hex(false, 4, false)}},
        {"#ff8800", ParsedColor{kOrange, hex(true, 6, false)}},
        {"ff880080", ParsedColor{{255, 136, 0, 128}, hex(false, 8, false)}},
        {"red", ParsedColor{{255, 0, 0, 255}, ColorForm::color_name(false, 3, false)}},
        {"Cyan", ParsedColor{{0, 255, 255, 255}, ColorForm::color_name(false, 4, true)}},
        {"#white", ParsedColor{{255, 255, 255, 255}, ColorForm::color_name(true, 5, false)}},
        // three numbers: fractions unless one is above 1
        {"1 0.5 0", ParsedColor{{255, 128, 0, 255}, unit}},
        {"1 0.5 2", ParsedColor{{1, 0, 2, 255}, bytes}},
        {"0 0 0", ParsedColor{{0, 0, 0, 255}, unit}},
        {"1 1 1", ParsedColor{{255, 255, 255, 255}, unit}},
        {"-0.2 0.001 0.002", ParsedColor{{0, 0, 1, 255}, unit}},
        {"+1 .5 1.", ParsedColor{{255, 128, 255, 255}, unit}},
        {"1e-50 0 1", ParsedColor{{0, 0, 255, 255}, unit}},
        {"rgb 10 20 30", ParsedColor{{10, 20, 30, 255}, bytes}},
        {"10, 20, 30", std::nullopt}, // "10," is no number
        {"300 -5 20", ParsedColor{{255, 0, 20, 255}, bytes}},
        {"12.7 0.9 2e2", ParsedColor{{12, 0, 200, 255}, bytes}},
        {"1.0000001 0 0", ParsedColor{{1, 0, 0, 255}, bytes}},
        {"  1\u00A00.5\u2003\u20030  ", ParsedColor{{255, 128, 0, 255}, unit}},
        // no colour
        {"1 2", std::nullopt},
        {"1 2 3 4", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"ggg", std::nullopt},
        {"12345", std::nullopt},
        {"#", std::nullopt},
        {"##fff", std::nullopt},
        {"# f80", std::nullopt},
        {"#1 0 0", std::nullopt},
        {"1,0,0", std::nullopt},
        {"inf 0 0", std::nullopt},
        {"nan 1 1", std::nullopt},
        {"1e40 0 0", std::nullopt},
        {"0x10 1 1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(quillary::parse_color(c.text)), describe(c.expected)) << "text: " << c.text;
}

// The form is a preference that gives way when it can't hold the colour. Alpha 51 is 0x33 and fits
// four digits; alpha 50 is 0x32 and forces eight. An opaque colour that doesn't fit four digits
// drops to six, without alpha. The number forms write no alpha, so {1, 0, 2, 7} becomes "1 0 2". A
// byte colour with no channel above 1 is written in fractions: 1/255 rounds to 0.004, which reads
// back as 1.02, so 1.
TEST(QuillaryFormatColor, WritesTheFormItWasReadIn) {
    const auto hex = ColorForm::hex;
    const struct {
        Color color;
        ColorForm form;
        std::string_view expected;
    } cases[] = {
        // #F80 keeps three capital digits while the colour allows it
        {kOrange, hex(true, 3, true), "#F80"},
        {{255, 137, 0, 255}, hex(true, 3, true), "#FF8900"},
        {{17, 34, 51, 255}, hex(true, 6, false), "#112233"},
        {{0xab, 0xcd, 0xef, 255}, hex(false, 6, true), "ABCDEF"},
        // translucent colours
        {{17, 34, 51, 128}, hex(false, 8, false), "11223380"},
        {kOrange, hex(false, 8, false), "ff8800ff"},
        {{255, 136, 0, 136}, hex(false, 4, false), "f808"},
        {{0, 17, 34, 51}, hex(false, 4, false), "0123"},
        {{0, 17, 34, 50}, hex(false, 4, false), "00112232"},
        {{0, 0, 0, 136}, hex(false, 1, false), "0008"},
        {{0, 0, 0, 128}, hex(false, 1, false), "00000080"},
        {{0, 0, 0, 0}, hex(false, 6, false), "00000000"},
        {kOrange, hex(false, 4, false), "f80f"},
        {{255, 137, 1, 255}, hex(false, 4, false), "ff8901"},
        // greys keep their one or two digits
        {{136, 136, 136, 255}, hex(false, 1, false), "8"},
        {{5, 5, 5, 255}, hex(false, 1, false), "05"},
        {{5, 5, 5, 255}, hex(false, 2, false), "05"},
        {{136, 136, 136, 255}, hex(false, 2, true), "88"},
        {kOrange, hex(false, 1, false), "f80"},
        {{255, 137, 0, 255}, hex(false, 2, false), "ff8900"},
        // names turn into digits
        {{255, 0, 0, 255}, hex(false, 3, false), "f00"},
        {{0, 255, 255, 255}, hex(false, 4, false), "0fff"},
        {{255, 255, 255, 255}, hex(false, 5, false), "ffffff"},
        {{255, 0, 255, 255}, hex(false, 7, true), "FF00FF"},
        {{1, 2, 3, 255}, hex(true, 3, false), "#010203"},
        // numbers
        {{255, 128, 0, 255}, ColorForm::unit_floats(), "1 0.502 0"},
        {{128, 0, 0, 255}, ColorForm::unit_floats(), "0.502 0 0"},
        {{1, 2, 254, 255}, ColorForm::unit_floats(), "0.004 0.008 0.996"},
        {{12, 200, 0, 255}, ColorForm::bytes(), "12 200 0"},
        {{1, 0, 2, 7}, ColorForm::bytes(), "1 0 2"},
        {{2, 0, 0, 255}, ColorForm::bytes(), "2 0 0"},
        // written as bytes these would read back as fractions: bright instead of near-black
        {{1, 0, 0, 255}, ColorForm::bytes(), "0.004 0 0"},
        {{1, 1, 1, 255}, ColorForm::bytes(), "0.004 0.004 0.004"},
        {{0, 0, 0, 255}, ColorForm::bytes(), "0 0 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillary::format_color(c.color, c.form), c.expected)
            << describe(c.color) << " as " << describe(c.form);
}

// Keeping the writing means keeping the form, not the exact text: outer blanks and the "rgb"
// prefix go, and 0.5 comes back as 0.502 because it was stored as byte 128. "1.9 0.5 0" is read as
// bytes (1, 0, 0), which can only be written as fractions.
TEST(QuillaryFormatColor, AnUnchangedColourKeepsItsWriting) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"#F80", "#F80"},
        {" 05 ", "05"},
        {"#ff880080", "#ff880080"},
        {"f808", "f808"},
        {"Red", "#F00"}, // a name is written as digits after a "#"
        {"rgb 10 20 30", "10 20 30"},
        {"1   0.5 0", "1 0.502 0"},
        {"1.9 0.5 0", "0.004 0 0"},
    };
    for (const auto& c : cases) {
        const auto read = quillary::parse_color(c.text);
        // ASSERT rather than EXPECT, since the next line dereferences the result and must not run
        // on an empty one.
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(quillary::format_color(read->color, read->form), c.expected) << c.text;
    }
}

// A pick keeps the value's own form: a name becomes "#" and digits, never
// bare digits; a short form stays short when the colour allows it.
TEST(QuillaryFormatColor, APickKeepsTheValuesForm) {
    const struct {
        std::string_view text;
        tintkit::Color picked;
        std::string_view expected;
    } cases[] = {
        {"green", {0x56, 0x8c, 0x56, 255}, "#568c56"},
        {"blue", {0x11, 0x22, 0x33, 0x80}, "#11223380"},
        {"#f80", {0xff, 0x99, 0x00, 255}, "#f90"},
        {"#f80", {0xff, 0x98, 0x00, 255}, "#ff9800"},
        {"f80", {0xff, 0x99, 0x00, 255}, "f90"},
    };
    for (const auto& c : cases) {
        const auto read = quillary::parse_color(c.text);
        ASSERT_TRUE(read) << c.text;
        // The form comes from the old text and the colour from the pick. 0x99 is a doubled digit,
        // so "#f80" can stay short as "#f90"; 0x98 is not, so six digits are needed. "blue" turns
        // into eight digits because the pick is translucent and 0x80 is no doubled digit.
        EXPECT_EQ(quillary::format_color(c.picked, read->form), c.expected) << c.text;
    }
}

// Builds a random valid text, reads it, replaces the colour in about half the rounds, then writes
// and reads again. The colour must survive exactly, and the form as far as the colour allows.
TEST(QuillaryFormatColor, RoundTripsThroughPicksInEveryForm) {
    // A fixed seed, so a failing round comes up again on the next run with the same standard
    // library.
    std::mt19937 rng(20240611);
    // Both ends are included, so an index range has to stop at the last element: 0 to 21 for the
    // 22 digit characters further down.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto chance = [&] { return pick(0, 1) == 1; };
    const auto random_byte = [&]() -> std::uint8_t {
        // Half of them doubled (0x33), so that the short hex forms come up.
        return static_cast<std::uint8_t>(chance() ? pick(0, 15) * 17 : pick(0, 255));
    };
    // Zero to four decimal places. Rounding can change which side of 1 a number is on: 1.001 with
    // two places is written "1.00". The checks below therefore go by the form that was read, not
    // by the case that built the text.
    const auto number = [&](double v) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, pick(0, 4));
        return std::string(buf, r.ptr);
    };
    const char* blanks[] = {" ", "  ", "\t", "\u00A0", "\u3000 "};
    const auto blank = [&] { return std::string(blanks[pick(0, 4)]); };

    for (int i = 0; i < 4000; ++i) {
        std::string text;
        // The four kinds of text take turns, 1000 rounds each.
        switch (i % 4) {
        case 0: { // hexadecimal digits
            // Only lengths that read as a colour belong here; five digits, for example, do not,
            // and would fail the first assertion.
            static constexpr int lengths[] = {1, 2, 3, 4, 6, 8};
            const int length = lengths[pick(0, 5)];
            if (chance()) text += '#';
            for (int d = 0; d < length; ++d) text += "0123456789abcdefABCDEF"[pick(0, 21)];
            break;
        }
        case 1: { // a name in any letter case
            if (chance()) text += '#';
            // The upper-case arithmetic holds for lower-case ASCII letters only, so the first
            // eight names must consist of those.
            for (char c : tintkit::named_colors[static_cast<std::size_t>(pick(0, 7))].name)
                text += chance() ? static_cast<char>(c - 'a' + 'A') : c;
            break;
        }
        case 2: // fractions, none above 1
            for (int k = 0; k < 3; ++k) text += (k ? blank() : "") + number(pick(-200, 1000) / 1000.0);
            break;
        default: { // bytes: at least one above 1
            const int big = pick(0, 2);
            // Position `big` gets a number from 1.001 to 300; the other two may also be negative,
            // down to -20. This brings up clamping at both ends.
            for (int k = 0; k < 3; ++k)
                text += (k ? blank() : "") + number(k == big ? pick(1001, 300000) / 1000.0 : pick(-20000, 300000) / 1000.0);
            if (chance()) text = "rgb " + text;
            break;
        }
        }
        if (chance()) text = blank() + text + blank();

        const auto read = quillary::parse_color(text);
        ASSERT_TRUE(read) << text;
        Color color = read->color;
        // A four-letter name such as "cyan" counts too, since its form has length 4.
        const bool with_alpha = read->form.kind == ColorForm::Kind::Hex && (read->form.length == 4 || read->form.length == 8);
        if (chance()) {
            // a pick: alpha only where the form can carry it
            color = Color{random_byte(), random_byte(), random_byte(), with_alpha ? random_byte() : color.a};
        }
        const std::string written = quillary::format_color(color, read->form);
        const auto again = quillary::parse_color(written);
        ASSERT_TRUE(again) << text << " -> " << written;
        // Three places are enough for fractions: the rounding error of at most 0.0005 is about
        // 0.13 of a byte step, so rounding finds the same byte. 128 is written 0.502, which is
        // 128.01 when read.
        ASSERT_EQ(describe(again->color), describe(color)) << text << " -> " << written;
        if (read->form.kind == ColorForm::Kind::Hex) {
            ASSERT_EQ(again->form.kind, ColorForm::Kind::Hex) << written;
            // A name comes back as digits after a "#".
            ASSERT_EQ(again->form.hash, read->form.hash || read->form.name) << written;
        } else if (std::max({color.r, color.g, color.b}) > 1) {
            // Compared only when a channel is above 1. Byte colours such as (1, 0, 0) and (0, 0,
            // 0) are written "0.004 0 0" and "0 0 0", and both read back as fractions.
            ASSERT_EQ(again->form.kind, read->form.kind) << text << " -> " << written;
        }
    }
}

TEST(QuillaryHexDigits, OneOrTwoDigitsPerByteInEitherCase) {
    using quillary::DigitMode;
    using quillary::LetterCase;
    // Mode One writes a byte as a single digit, so these values stay within 0 to 15.
    const std::uint8_t bytes[] = {0x0a, 0x0b, 0x00, 0x0f};
    const std::uint8_t wide[] = {0x05, 0xab, 0xff};
    EXPECT_EQ(quillary::hex_digits(bytes, DigitMode::One, LetterCase::Lower), "ab0f");
    EXPECT_EQ(quillary::hex_digits(bytes, DigitMode::One, LetterCase::Upper), "AB0F");
    EXPECT_EQ(quillary::hex_digits(wide, DigitMode::Two, LetterCase::Lower), "05abff");
    EXPECT_EQ(quillary::hex_digits(wide, DigitMode::Two, LetterCase::Upper), "05ABFF");
    EXPECT_EQ(quillary::hex_digits({}, DigitMode::Two, LetterCase::Upper), "");
}

TEST(QuillaryShortDecimal, ShortestPlainText) {
    const struct {
        double value;
        std::string_view expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {250.0, "250"},
        {-3.0, "-3"},
        {0.5, "0.5"},
        {0.502, "0.502"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000"},
        {1e23, "100000000000000000000000"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
    };
    for (const auto& c : cases) EXPECT_EQ(quillary::short_decimal(c.value), c.expected);

    // The smallest positive double: its only digit stands at decimal place 324, after 323 zeros.
    const std::string tiny = quillary::short_decimal(5e-324);
    EXPECT_EQ(tiny, "0." + std::string(323, '0') + "5");
}

TEST(QuillaryShortDecimal, ReadsBackExactlyAndNeverUsesAnExponent) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 5000; ++i) {
        double value;
        // Random bit patterns cover the whole exponent range, tiny and huge values alike.
        // Infinities and NaNs are drawn again, because read_double gives no value for their words.
        do {
            const std::uint64_t bits = rng();
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        const std::string text = quillary::short_decimal(value);
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        const auto back = quillary::read_double(text);
        ASSERT_TRUE(back) << text;
        // Compares bits, since == would accept 0 for -0.
        ASSERT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << text;
    }
}

// Halves round away from zero, on both sides: 0.0005 gives 0.001 and -0.0005 gives -0.001. Times
// 1000, 4503599627370.5 lies above 2^52, where doubles have no fraction left, so it must come out
// as it went in.
TEST(QuillaryFormatNumber, RoundsToThreePlaces) {
    const struct {
        double value;
        std::string_view expected;
    } cases[] = {
        {2.34567, "2.346"},
        {3.0, "3"},
        {static_cast<double>(0.1f), "0.1"},
        {12.5, "12.5"},
        {0.0005, "0.001"},
        {-0.0005, "-0.001"},
        {-1234.5678, "-1234.568"},
        // large values have nothing to round and must not change
        {1e20, "100000000000000000000"},
        {4503599627370.5, "4503599627370.5"},
        {-123456789012.3456, "-123456789012.346"},
    };
    for (const auto& c : cases) EXPECT_EQ(quillary::format_number(c.value), c.expected) << c.value;
}

// The whole word must be a number; a leading or trailing blank already rules it out. Too large
// gives no value, too small gives zero, each judged by the target type: 1e40 fits a double but not
// a float, and 1e-50 is a double but 0 as a float.
TEST(QuillaryReadNumber, WholeWordsInDecimalNotationOnly) {
    const struct {
        std::string_view word;
        std::optional<double> as_double;
        std::optional<float> as_float;
    } cases[] = {
        {"1", 1.0, 1.0f},
        {"+1", 1.0, 1.0f},
        {"-2.5", -2.5, -2.5f},
        {".5", 0.5, 0.5f},
        {"5.", 5.0, 5.0f},
        {"1e3", 1000.0, 1000.0f},
        {"1E-3", 1e-3, 1e-3f},
        {"1e40", 1e40, std::nullopt},
        {"1e-50", 1e-50, 0.0f},
        {"1e999", std::nullopt, std::nullopt},
        {"1e-999", 0.0, 0.0f},
        // too large or too small only after the exponent is applied
        {"0.000000000000000000000000000000000000000000000000001e999", std::nullopt, std::nullopt},
        {"1000000e-999", 0.0, 0.0f},
        {"0.0001e-44", 1e-48, 0.0f},
        {"inf", std::nullopt, std::nullopt},
        {"-inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillary::read_double(c.word), c.as_double) << c.word;
        EXPECT_EQ(quillary::read_float(c.word), c.as_float) << c.word;
    }
    // The sign needs its own check, because -0.0 == 0.0 holds and a plain comparison would miss
    // its loss. The second line shows that it also survives when a float underflows to zero.
    EXPECT_TRUE(std::signbit(*quillary::read_double("-0")));
    EXPECT_TRUE(std::signbit(*quillary::read_float("-1e-50")));
}

// White space is recognised by decoded character, not by byte. Runs of it, also mixed ones,
// separate words without leaving empty ones between them or at the ends.
TEST(QuillarySplitWords, AtRunsOfUnicodeWhiteSpace) {
    using Words = std::vector<std::string_view>;
    EXPECT_EQ(quillary::split_words("  a  b\tc\n"), (Words{"a", "b", "c"}));
    EXPECT_EQ(quillary::split_words("a\u00A0b\u3000\u2028c"), (Words{"a", "b", "c"}));
    EXPECT_EQ(quillary::split_words("\u00E9 \u00FC\u00A0x"), (Words{"\u00E9", "\u00FC", "x"}));
    EXPECT_EQ(quillary::split_words(""), Words{});
    EXPECT_EQ(quillary::split_words(" \u00A0 "), Words{});
    // Bytes that do not decode are word characters.
    EXPECT_EQ(quillary::split_words("\xff \xC2"), (Words{"\xff", "\xC2"}));
    // E3 80 is the start of U+3000 (E3 80 80) cut short, so it stays in the word instead of ending
    // it.
    EXPECT_EQ(quillary::split_words("a\xE3\x80"), (Words{"a\xE3\x80"}));
}
