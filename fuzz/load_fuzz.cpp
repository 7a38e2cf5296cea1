// Loading arbitrary bytes as a document, as opening a file does: strict UTF-8
// (checked against a plain reference decoder, with the position of the first
// bad byte), then reading; a loaded document becomes a clean lifecycle
// document whose text loads again.

#include "fuzz_check.hpp"
#include "quillary/document.hpp"
#include "stowhold/lifecycle.hpp"
#include "stowhold/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The first byte at which the text stops being UTF-8 as RFC 3629 defines it:
// the shortest form, no surrogates, nothing above U+10FFFF.
std::optional<std::size_t> reference_first_invalid(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t c, min;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            return i;
        }
        if (i + len > s.size()) return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + k]);
            if ((cont & 0xC0) != 0x80) return i;
            c = c << 6 | (cont & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
        i += len;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto bad = reference_first_invalid(bytes);
    FUZZ_CHECK(stowhold::first_invalid_utf8(bytes) == bad);

    const std::string shown = stowhold::replace_invalid_utf8(bytes);
    FUZZ_CHECK(stowhold::is_valid_utf8(shown));
    if (!bad) FUZZ_CHECK(shown == bytes);

    auto loaded = quillary::Document::load(bytes);
    FUZZ_CHECK(loaded.ok() == !bad);
    if (!loaded) {
        FUZZ_CHECK(loaded.error().position == *bad);
        return 0;
    }
    const std::string text = loaded->store(bytes.size()); // sized from the text read, as a save is
    FUZZ_CHECK(text == quillary::Document::from_string(bytes).to_string());
    FUZZ_CHECK(stowhold::is_valid_utf8(text));

    stowhold::Document<quillary::Document> doc(std::move(loaded).value());
    FUZZ_CHECK(!doc.is_modified());
    FUZZ_CHECK(doc.disk_text() == text);
    auto again = quillary::Document::load(doc.disk_text());
    FUZZ_CHECK(again.ok());

    // An edit that cancels out leaves the document clean and adds no step.
    doc.value_mut().entries.emplace_back();
    doc.value_mut().entries.erase(doc.value().entries.size() - 1);
    doc.commit();
    FUZZ_CHECK(!doc.is_modified() && doc.history().size() == 1);
    return 0;
}
