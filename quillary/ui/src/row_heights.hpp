#pragma once
// The heights of a long list's rows as last drawn, for stepping over the rows
// out of view: sums per block of rows let a run of thousands be measured
// without visiting each row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillary {

class RowHeights {
public:
    static constexpr std::size_t block = 128;

    std::size_t size() const { return heights_.size(); }
    // Keeps the heights of rows that stay; new rows are unknown.
    void resize(std::size_t count);

    // The row's height as last drawn, or `estimate` for a row never drawn.
    float height(std::size_t row, float estimate) const {
        return heights_[row] > 0.0f ? heights_[row] : estimate;
    }
    void set(std::size_t row, float height);

    // The rows [first, first + block) of a block that starts at `first`.
    float block_height(std::size_t first, float estimate) const {
        const std::size_t b = first / block;
        return known_[b] + static_cast<float>(unknown_[b]) * estimate;
    }

private:
    void recount(std::size_t b);

    std::vector<float> heights_; // 0: never drawn
    std::vector<float> known_;   // per block: the sum of the drawn rows' heights
    std::vector<std::uint32_t> unknown_; // per block: rows never drawn
};

} // namespace quillary
