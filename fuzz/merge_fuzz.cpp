// The three-way text merge with arbitrary bytes (NUL bytes and invalid UTF-8
// included): a side that did not change takes the other side's text, two
// sides that made the same change give that text, and input that is not
// UTF-8 gives no value. The document merge agrees with the text merge.

#include "fuzz_check.hpp"
#include "quillary/document.hpp"
#include "stowhold/merge.hpp"
#include "stowhold/utf8.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using stowhold::merge_text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string base = input.ConsumeRandomLengthString();
    const std::string ours = input.ConsumeRandomLengthString();
    const std::string theirs = input.ConsumeRemainingBytesAsString();
    const bool text = stowhold::is_valid_utf8(base) && stowhold::is_valid_utf8(ours) && stowhold::is_valid_utf8(theirs);

    // Only one side changed: the merge is that side.
    for (const auto& [a, o] : {std::pair{&ours, &base}, std::pair{&theirs, &base}, std::pair{&ours, &theirs}}) {
        const bool valid = stowhold::is_valid_utf8(*a) && stowhold::is_valid_utf8(*o);
        const auto mine = merge_text(*o, *a, *o);
        const auto other = merge_text(*o, *o, *a);
        FUZZ_CHECK(mine.has_value() == valid && other.has_value() == valid);
        if (valid) FUZZ_CHECK(*mine == *a && *other == *a);
        // Both sides made the same change.
        const auto same = merge_text(*o, *a, *a);
        FUZZ_CHECK(same.has_value() == valid);
        if (valid) FUZZ_CHECK(*same == *a);
    }

    // Any three texts: no value for bytes that are not UTF-8; a merged text is
    // UTF-8 text.
    const auto merged = merge_text(base, ours, theirs);
    if (!text) FUZZ_CHECK(!merged);
    if (merged) FUZZ_CHECK(stowhold::is_valid_utf8(*merged));

    const auto doc = quillary::Document::merge(base, ours, theirs);
    FUZZ_CHECK(doc.has_value() == merged.has_value());
    if (doc) FUZZ_CHECK(*doc == quillary::Document::from_string(*merged));
    return 0;
}
