#include "large_buffer.hpp"

namespace quillary {

// Windows gives large pages only to processes holding the "lock pages in
// memory" privilege, which an editor should not ask for: small pages it is.
void prefer_large_pages(char*, std::size_t) {}

} // namespace quillary
