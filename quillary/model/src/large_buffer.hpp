#pragma once
// Memory hints for the large text buffers a whole document is written into.

#include <cstddef>

namespace quillary {

// Asks the system to back [data, data + size) with large pages before it is
// first touched: mapping a fresh buffer of tens of megabytes page by page
// costs more than writing the text into it. Only a hint; nothing is reported.
void prefer_large_pages(char* data, std::size_t size);

} // namespace quillary
