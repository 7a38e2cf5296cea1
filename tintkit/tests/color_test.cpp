/*
 * Checks colour parsing, its error texts, the text form and the conversion from linear light. Most
 * tests walk a table of inputs and expected values. Parsed results and expected values both go
 * through describe, so they are compared as strings and a mismatch prints readable components or
 * the error message.
 */
#include "tintkit/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using tintkit::Color;
using tintkit::ColorParsingError;

namespace {

// The two alternatives start with different words, so a colour can't compare equal to an error.
std::string describe(const tintkit::ColorResult& result) {
    if (const auto* c = std::get_if<Color>(&result))
        return "colour (" + std::to_string(c->r) + ", " + std::to_string(c->g) + ", " +
               std::to_string(c->b) + ", " + std::to_string(c->a) + ")";
    return "error: " + std::get<ColorParsingError>(result).to_string();
}

// Wrapping a plain colour in a ColorResult gives the expected side the same wording as a parsed
// one.
std::string describe(const Color& c) { return describe(tintkit::ColorResult{c}); }
std::string describe(const ColorParsingError& e) { return describe(tintkit::ColorResult{e}); }

} // namespace

// Covers each accepted length and the names in mixed case. "f808" shows the short form with alpha:
// its digits become 15 * 17 = 255, 8 * 17 = 136, 0 and again 136.
TEST(TintkitColorParse, AcceptedForms) {
    const struct {
        std::string_view text;
        Color expected;
    } cases[] = {
        {"black", {0, 0, 0, 255}},
        {"red", {255, 0, 0, 255}},
        {"green", {0, 255, 0, 255}},
        {"blue", {0, 0, 255, 255}},
        {"cyan", {0, 255, 255, 255}},
        {"magenta", {255, 0, 255, 255}},
        {"yellow", {255, 255, 0, 255}},
        {"white", {255, 255, 255, 255}},
        {"RED", {255, 0, 0, 255}},
        {"YeLLoW", {255, 255, 0, 255}},
        // one digit: grey, the digit repeated
        {"f", {255, 255, 255, 255}},
        {"8", {136, 136, 136, 255}},
        {"0", {0, 0, 0, 255}},
        // two digits: grey, the byte they spell
        {"80", {128, 128, 128, 255}},
        {"05", {5, 5, 5, 255}},
        {"Ab", {171, 171, 171, 255}},
        {"F80", {255, 136, 0, 255}},
        {"f808", {255, 136, 0, 136}},
        {"ff8800", {255, 136, 0, 255}},
        {"FF880080", {255, 136, 0, 128}},
        {"01234567", {0x01, 0x23, 0x45, 0x67}},
        {"89aBcDeF", {0x89, 0xab, 0xcd, 0xef}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(Color::parse(c.text)), describe(c.expected)) << "text: " << c.text;
}

// The cases pin down which error wins. "#ff8800" has a bad character but also seven bytes, so the
// length is reported; "#fff" has four, a permitted length, so its '#' is. In "fg" the first digit
// passes and the second is named.
TEST(TintkitColorParse, Errors) {
    const struct {
        std::string_view text;
        ColorParsingError expected;
    } cases[] = {
        {"ggg", ColorParsingError::invalid_hex_character('g')},
        {"fg", ColorParsingError::invalid_hex_character('g')},
        {"zq", ColorParsingError::invalid_hex_character('z')},
        {"12345", ColorParsingError::invalid_length(5)},
        {"", ColorParsingError::invalid_length(0)},
        {"1234567", ColorParsingError::invalid_length(7)},
        {"123456789", ColorParsingError::invalid_length(9)},
        // no "#" and no blanks: they are characters like any other
        {"#fff", ColorParsingError::invalid_hex_character('#')},
        {" fff", ColorParsingError::invalid_hex_character(' ')},
        {"fff ", ColorParsingError::invalid_hex_character(' ')},
        {"#ff8800", ColorParsingError::invalid_length(7)},
        // a name only when it is the whole text
        {"reds", ColorParsingError::invalid_hex_character('r')},
        {"bluee", ColorParsingError::invalid_length(5)},
        // lengths count bytes; the lead byte of a UTF-8 sequence is reported
        {"\xC3\xA9", ColorParsingError::invalid_hex_character(U'\u00C3')},
        {"a\xE2\x82\xAC", ColorParsingError::invalid_hex_character(U'\u00E2')},
        {std::string_view("ab\0", 3), ColorParsingError::invalid_hex_character(U'\0')},
    };
    // The loop uses EXPECT, so one wrong case does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(describe(Color::parse(c.text)), describe(c.expected)) << "text: " << c.text;
}

TEST(TintkitColorParsingError, Texts) {
    EXPECT_EQ(ColorParsingError::invalid_hex_character('g').to_string(), "Invalid hex character 'g'");
    // The character is written out as UTF-8, so the single value 0xC3 appears as the two bytes C3
    // 83.
    EXPECT_EQ(ColorParsingError::invalid_hex_character(U'\u00C3').to_string(),
              "Invalid hex character '\xC3\x83'");
    EXPECT_EQ(ColorParsingError::invalid_length(5).to_string(),
              "Invalid length 5 - expected 1, 2, 3, 4, 6 or 8");
    EXPECT_EQ(ColorParsingError::invalid_length(0).to_string(),
              "Invalid length 0 - expected 1, 2, 3, 4, 6 or 8");
}

TEST(TintkitComponentFromBytes, SpellsTheByteOrNamesTheFirstBadDigit) {
    using R = std::variant<std::uint8_t, ColorParsingError>;
    EXPECT_EQ(tintkit::component_from_bytes('f', 'f'), R{std::uint8_t{255}});
    EXPECT_EQ(tintkit::component_from_bytes('0', 'A'), R{std::uint8_t{10}});
    EXPECT_EQ(tintkit::component_from_bytes('8', '0'), R{std::uint8_t{128}});
    // Both characters are bad here, and the high one is named because it is checked first.
    EXPECT_EQ(tintkit::component_from_bytes('g', 'z'), R{ColorParsingError::invalid_hex_character('g')});
    EXPECT_EQ(tintkit::component_from_bytes('a', 'z'), R{ColorParsingError::invalid_hex_character('z')});
}

TEST(TintkitColorText, TwoLowercaseDigitsPerComponentAndAlphaOnlyWhenTranslucent) {
    EXPECT_EQ((Color{255, 136, 0, 255}.to_string()), "ff8800");
    EXPECT_EQ((Color{0, 0, 0, 128}.to_string()), "00000080");
    EXPECT_EQ((Color{0, 0, 0, 255}.to_string()), "000000");
    // Alpha 0 is still written, as "00"; only 255 is left out. The 0x0C component shows that a
    // leading zero is kept.
    EXPECT_EQ((Color{0xAB, 0x0C, 0xDE, 0}.to_string()), "ab0cde00");
}

TEST(TintkitColorText, ReadsBackAsTheSameColour) {
    // The fixed seed repeats the same colours on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 5000; ++i) {
        // Every fourth colour is opaque, so both text lengths are covered.
        const Color c{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                      static_cast<std::uint8_t>(byte(rng)),
                      static_cast<std::uint8_t>(i % 4 == 0 ? 255 : byte(rng))};
        // Parsing must undo to_string exactly, for six digits and for eight. ASSERT stops at the
        // first colour that does not survive.
        ASSERT_EQ(describe(Color::parse(c.to_string())), describe(c)) << c.to_string();
    }
}

// The same input of 0.5 gives 188 for a colour channel, which goes through the curve, and 128 for
// alpha, which is only scaled and rounded. Near black the curve is a line: 0.001 * 12.92 * 255 is
// about 3.29, hence 3. Infinities end at 0 or 255 through the clamp, while NaN becomes 255 in all
// four channels.
TEST(TintkitColorFromLinear, EncodesColourButNotAlpha) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float r, g, b, a;
        Color expected;
    } cases[] = {
        {0, 0, 0, 0, {0, 0, 0, 0}},
        {1, 1, 1, 1, {255, 255, 255, 255}},
        // mid-grey in linear light is far brighter than half in sRGB; alpha stays linear
        {0.5f, 0.5f, 0.5f, 0.5f, {188, 188, 188, 128}},
        {0.2158605f, 0.0f, 1.0f, 1.0f, {128, 0, 255, 255}},
        // the straight segment near black
        {0.0031308f, 0.001f, 0.0001f, 1.0f, {10, 3, 0, 255}},
        // out of range and NaN
        {-1, 2, -inf, -0.5f, {0, 255, 0, 0}},
        {inf, 0, 0, 7, {255, 0, 0, 255}},
        {nan, nan, nan, nan, {255, 255, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(Color::from_linear(c.r, c.g, c.b, c.a)), describe(c.expected))
            << c.r << " " << c.g << " " << c.b << " " << c.a;
}
