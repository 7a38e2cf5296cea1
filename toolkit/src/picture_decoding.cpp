#include "picture_decoding.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace toolkit {
namespace {

// The memory one decode may still take; its allocations are counted here,
// on the thread that decodes.
struct Budget {
    std::size_t left = 0;
};
thread_local Budget* current_budget = nullptr;

class BudgetScope {
public:
    explicit BudgetScope(Budget& budget) : previous_(current_budget) { current_budget = &budget; }
    ~BudgetScope() { current_budget = previous_; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    Budget* previous_;
};

// Each block keeps its size just before the memory handed out.
constexpr std::size_t block_header = alignof(std::max_align_t);

unsigned char* block_start(void* memory) {
    return static_cast<unsigned char*>(memory) - block_header;
}

std::size_t block_size(void* memory) {
    std::size_t size = 0;
    std::memcpy(&size, block_start(memory), sizeof size);
    return size;
}

void* handed_out(void* start, std::size_t size) {
    std::memcpy(start, &size, sizeof size);
    return static_cast<unsigned char*>(start) + block_header;
}

void* budget_malloc(std::size_t size) {
    Budget* budget = current_budget;
    if (!budget || size > budget->left) return nullptr;
    void* start = std::malloc(block_header + size);
    if (!start) return nullptr;
    budget->left -= size;
    return handed_out(start, size);
}

void* budget_realloc(void* memory, std::size_t size) {
    if (!memory) return budget_malloc(size);
    Budget* budget = current_budget;
    const std::size_t old = block_size(memory);
    if (!budget || (size > old && size - old > budget->left)) return nullptr;
    void* start = std::realloc(block_start(memory), block_header + size);
    if (!start) return nullptr;
    budget->left = budget->left + old - size;
    return handed_out(start, size);
}

void budget_free(void* memory) {
    if (!memory) return;
    if (Budget* budget = current_budget) budget->left += block_size(memory);
    std::free(block_start(memory));
}

} // namespace
} // namespace toolkit

// stb_image compiled here, private to this file, so that its allocations go
// through the budget; it reads from memory only.
#define STBI_MALLOC(size) toolkit::budget_malloc(size)
#define STBI_REALLOC(memory, size) toolkit::budget_realloc(memory, size)
#define STBI_FREE(memory) toolkit::budget_free(memory)
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <stb/stb_image_resize.h>

namespace toolkit {
namespace {

// Decoder state that does not grow with the picture: a JPEG's tables, a
// GIF's code table, a TGA's palette; all well under this.
constexpr std::size_t fixed_budget = std::size_t{1} << 20;

// The most memory stb_image holds at once while decoding a picture of
// `width` × `height` with `channels` from `file`, with room to spare.
std::size_t decoding_budget(std::span<const unsigned char> file, int length, int width, int height, int channels) {
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // A pixel at its widest: as the file keeps it or as four 8-bit channels.
    const std::size_t sample = stbi_is_hdr_from_memory(file.data(), length)      ? 4
                               : stbi_is_16_bit_from_memory(file.data(), length) ? 2
                                                                                 : 1;
    const std::size_t widest = std::max<std::size_t>(static_cast<std::size_t>(std::max(channels, 1)), 4) * sample;
    // Four pixels at their widest: an interlaced PNG holds its inflated rows
    // (grown up to twice their size while inflating), the picture and one
    // pass, 3.5 in all; a progressive JPEG keeps each of up to four channels
    // as samples and as coefficients beside the picture, 4 in all, but over
    // whole blocks of up to 32 × 32 pixels. The other formats take less.
    const bool jpeg = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    const std::size_t area = jpeg ? (w + 32) * (h + 32) : w * h;
    // Rows and columns add a few bytes each (PNG's filter bytes, HDR's
    // scanline); PNG gathers its compressed data first, in up to twice its
    // size.
    return 4 * widest * area + 16 * (w + h) + 2 * file.size() + fixed_budget;
}

struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

} // namespace

Pictures::Decoded decode_picture(std::span<const unsigned char> file) {
    Pictures::Decoded out;
    if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return out;
    const int length = static_cast<int>(file.size());

    // Reading the header takes only the fixed part.
    Budget budget{fixed_budget};
    const BudgetScope scope(budget);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(file.data(), length, &width, &height, &channels) || width <= 0 || height <= 0)
        return out;
    if (std::int64_t{width} * std::int64_t{height} > Pictures::max_pixels) {
        out.state = Picture::State::TooLarge;
        return out;
    }
    budget.left = decoding_budget(file, length, width, height, channels);
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(file.data(), length, &width, &height, &channels, 4));
    if (!pixels || width <= 0 || height <= 0) return out;

    int w = width, h = height;
    if (std::max(width, height) > Pictures::max_side) {
        const double f = static_cast<double>(Pictures::max_side) / std::max(width, height);
        w = std::max(1, static_cast<int>(std::lround(width * f)));
        h = std::max(1, static_cast<int>(std::lround(height * f)));
        out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        if (!stbir_resize_uint8(pixels.get(), width, height, 0, out.rgba.data(), w, h, 0, 4)) return out;
    } else {
        out.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    }
    out.state = Picture::State::Ready;
    out.width = width;
    out.height = height;
    out.scaled_width = w;
    out.scaled_height = h;
    return out;
}

} // namespace toolkit
