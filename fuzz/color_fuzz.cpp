// Colour texts: any value text that reads as a colour is written back in its
// form and reads back as the same colour; so does any colour picked by the
// user and written in the form of the old text (alpha only where the form can
// carry it). The package parser's errors describe the text, and its own text
// form reads back. Numbers written as short decimals read back exactly.
//
// Input: the last four bytes are the picked colour, the last eight before
// them a double; the rest is the value text.

#include "fuzz_check.hpp"
#include "quillary/value_text.hpp"
#include "tintkit/color.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

using quillary::ColorForm;
using tintkit::Color;

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What a colour must read back as after being written in `form`.
Color as_written(Color c, const ColorForm& form) {
    if (form.kind != ColorForm::Kind::Hex) c.a = 255;
    return c;
}

void check_write_back(Color color, const ColorForm& form) {
    const std::string text = quillary::format_color(color, form);
    const auto again = quillary::parse_color(text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->color == as_written(color, form));
    if (form.kind == ColorForm::Kind::Hex) {
        FUZZ_CHECK(again->form.kind == ColorForm::Kind::Hex);
        // A name is written back as digits after a "#": never a name again,
        // nor bare digits that could read as something else.
        FUZZ_CHECK(again->form.hash == (form.hash || form.name));
        FUZZ_CHECK(!again->form.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Color picked;
    picked.r = input.ConsumeIntegral<std::uint8_t>();
    picked.g = input.ConsumeIntegral<std::uint8_t>();
    picked.b = input.ConsumeIntegral<std::uint8_t>();
    picked.a = input.ConsumeIntegral<std::uint8_t>();
    const std::uint64_t bits = input.ConsumeIntegral<std::uint64_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    // The package parser.
    const auto parsed = Color::parse(text);
    if (const auto* c = std::get_if<Color>(&parsed)) {
        const auto back = Color::parse(c->to_string());
        FUZZ_CHECK(std::holds_alternative<Color>(back) && std::get<Color>(back) == *c);
    } else {
        const auto& error = std::get<tintkit::ColorParsingError>(parsed);
        if (error.kind == tintkit::ColorParsingError::Kind::InvalidLength) {
            FUZZ_CHECK(error.length == text.size());
            FUZZ_CHECK(text.size() == 0 || text.size() == 5 || text.size() == 7 || text.size() > 8);
        } else {
            // The first byte that is not a hexadecimal digit.
            std::size_t at = 0;
            while (at < text.size() && is_hex(text[at])) ++at;
            FUZZ_CHECK(at < text.size());
            FUZZ_CHECK(error.character == static_cast<unsigned char>(text[at]));
        }
        (void)error.to_string();
    }

    // The value module: read, write back, and write a picked colour.
    if (const auto value = quillary::parse_color(text)) {
        check_write_back(value->color, value->form);
        check_write_back(picked, value->form);
    }
    // Every form, whatever text it came from.
    for (const ColorForm& form : {ColorForm::bytes(), ColorForm::unit_floats(),
                                  ColorForm::hex(bits & 1, (bits >> 1) % 10, bits & 0x800)})
        check_write_back(picked, form);

    // Short decimals read back as the same number.
    double number;
    std::memcpy(&number, &bits, sizeof number);
    if (std::isfinite(number)) {
        const std::string written = quillary::short_decimal(number);
        const auto read = quillary::read_double(written);
        FUZZ_CHECK(read.has_value());
        FUZZ_CHECK(std::memcmp(&*read, &number, sizeof number) == 0);
        FUZZ_CHECK(written.find_first_of("eE") == std::string::npos);
    }
    return 0;
}
