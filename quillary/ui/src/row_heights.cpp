/*
 * Keeps per-block sums in step with the single row heights, so that a change to one row costs a
 * pass over its own block and not over the list.
 */
#include "row_heights.hpp"

#include <algorithm>

namespace quillary {

void RowHeights::resize(std::size_t count) {
    if (count == heights_.size()) return;
    heights_.resize(count, 0.0f);
    // Rounded up: 300 rows make 3 blocks, the last with 44 rows.
    const std::size_t blocks = (count + block - 1) / block;
    known_.assign(blocks, 0.0f);
    unknown_.assign(blocks, 0);
    for (std::size_t b = 0; b < blocks; ++b) recount(b);
}

void RowHeights::set(std::size_t row, float height) {
    if (heights_[row] == height) return;
    heights_[row] = height;
    recount(row / block);
}

// Reads heights_, so the new height must be stored first.
void RowHeights::recount(std::size_t b) {
    // Summed afresh, not adjusted, so that no rounding builds up.
    float known = 0.0f;
    std::uint32_t unknown = 0;
    const std::size_t end = std::min(heights_.size(), (b + 1) * block);
    for (std::size_t i = b * block; i < end; ++i) {
        if (heights_[i] > 0.0f)
            known += heights_[i];
        else
            ++unknown;
    }
    known_[b] = known;
    unknown_[b] = unknown;
}

} // namespace quillary
