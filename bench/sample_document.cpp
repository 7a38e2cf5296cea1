#include "sample_document.hpp"

#include <random>

namespace bench {

std::string sample_text(std::size_t sections, std::size_t entries_per_section) {
    std::mt19937 rng(42);
    std::string text;
    text.reserve(sections * (entries_per_section * 26 + 24));
    std::size_t depth = 0;
    for (std::size_t s = 0; s < sections; ++s) {
        // A depth that stays legal: at most one deeper than the last header.
        const std::size_t max_depth = std::min<std::size_t>(depth + 1, 6);
        depth = 1 + rng() % max_depth;
        text.append(depth, '#');
        text += " Section " + std::to_string(s) + "\n\n";
        for (std::size_t e = 0; e < entries_per_section; ++e) {
            text += "key_" + std::to_string(e) + " value " + std::to_string(rng() % 100000) + " ok\n";
        }
    }
    return text;
}

} // namespace bench
