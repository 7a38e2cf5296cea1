#pragma once
// The cause of a failed file operation as the user is told it.

#include <string>
#include <system_error>

namespace stowhold {

// A short clause in plain words, lower case, without a full stop: "there is
// no space left on the disk". Causes without words of their own fall back to
// the system's message.
std::string in_plain_words(const std::error_code& error);

} // namespace stowhold
