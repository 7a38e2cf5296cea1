#pragma once
// Generated documents of a chosen size for the benchmarks: sections at depths
// 1 to 6, about twenty entries each.

#include "quillary/document.hpp"

#include <cstddef>
#include <string>

namespace bench {

// The text of a document with `sections` sections; deterministic.
std::string sample_text(std::size_t sections, std::size_t entries_per_section = 20);

} // namespace bench
