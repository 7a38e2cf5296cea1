/*
 * Advises the kernel to use huge pages for buffers of 8 MiB and more.
 */
#include "large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quillary {

void prefer_large_pages(char* data, std::size_t size) {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    if (size < 4 * huge) return;
    // Rounded inwards to 2 MiB bounds, so the advice covers nothing outside the buffer.
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace quillary
