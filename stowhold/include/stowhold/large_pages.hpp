#pragma once
// A memory hint for the large buffers a whole file is read or written into.

#include <cstddef>

namespace stowhold {

// Asks the system to back [data, data + size) with large pages before it is
// first touched: mapping a fresh buffer of tens of megabytes page by page
// costs more than reading or writing the text in it. Only a hint; nothing is
// reported, and small buffers are left alone.
void prefer_large_pages(char* data, std::size_t size);

} // namespace stowhold
