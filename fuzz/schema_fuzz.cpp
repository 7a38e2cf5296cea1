// Schema texts: any text gives a schema (never a failure), and the schema
// written out again as one line per key reads back as the same schema.
// Lookups of listed keys give their type, of any other key Text.

#include "fuzz_check.hpp"
#include "quillary/schema.hpp"
#include "quillary/value_text.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quillary::Schema;
using quillary::ValueType;

namespace {

std::string type_words(const ValueType& type) {
    switch (type.kind) {
    case ValueType::Kind::Text: return "text"; // not a type word: reads as Text
    case ValueType::Kind::Multiline: return "multiline";
    case ValueType::Kind::Number: return "number";
    case ValueType::Kind::Color: return "color";
    case ValueType::Kind::Path: return "path";
    case ValueType::Kind::Slider:
        return "slider " + quillary::short_decimal(type.min) + " " + quillary::short_decimal(type.max);
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Schema schema = Schema::from_string(text);

    std::string written;
    for (const auto& [key, type] : schema.types) {
        FUZZ_CHECK(key.find('\n') == std::string::npos && key.find(' ') == std::string::npos);
        FUZZ_CHECK(schema.value_type(key) == type);
        if (type.kind == ValueType::Kind::Slider) FUZZ_CHECK(std::isfinite(type.min) && std::isfinite(type.max));
        written += key + " " + type_words(type) + "\n";
    }
    FUZZ_CHECK(Schema::from_string(written) == schema);

    // A key that no line lists.
    const std::string unlisted = "\n";
    FUZZ_CHECK(schema.value_type(unlisted) == ValueType::text());
    // Any word of the text used as a key.
    const std::string_view word = text.substr(0, text.find_first_of(" \n"));
    if (!schema.types.contains(word)) FUZZ_CHECK(schema.value_type(word) == ValueType::text());
    return 0;
}
