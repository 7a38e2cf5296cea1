#include "quillary/entry.hpp"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace quillary {

namespace {

static_assert(sizeof(void*) == 8, "a viewed line is searched with a bound that only 64-bit addresses leave room for");

// Where a viewed line ends. A line feed is known to follow, so the search is
// bounded by it; the bound given only has to keep the end address from
// wrapping around.
const char* line_end(const char* line) {
    constexpr std::size_t far = std::numeric_limits<std::ptrdiff_t>::max() / 2;
    const char* end = static_cast<const char*>(std::memchr(line, '\n', far));
    if (end > line && end[-1] == '\r') --end;
    return end;
}

// An owned text: its two lengths, a zero, then key and value.
constexpr std::size_t kHead = 2 * sizeof(std::uint32_t) + 1;

std::uint32_t length_field(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("entry text too long");
    return static_cast<std::uint32_t>(n);
}

// A fresh owned text of the two parts; returns where its key starts.
const char* make_owned(std::string_view key, std::string_view value) {
    const std::uint32_t key_size = length_field(key.size()), value_size = length_field(value.size());
    auto* block = static_cast<char*>(::operator new(kHead + key.size() + value.size()));
    std::memcpy(block, &key_size, sizeof key_size);
    std::memcpy(block + sizeof key_size, &value_size, sizeof value_size);
    block[kHead - 1] = '\0';
    char* text = block + kHead;
    if (!key.empty()) std::memcpy(text, key.data(), key.size());
    if (!value.empty()) std::memcpy(text + key.size(), value.data(), value.size());
    return text;
}

} // namespace

Entry::Entry() : at_(make_owned("key", {})) {}

Entry::Entry(std::string_view key, std::string_view value) : at_(make_owned(key, value)) {}

Entry::Entry(const Entry& other) {
    if (other.at_ == nullptr) return;
    const Parts parts = other.parts();
    at_ = make_owned(parts.key, parts.value);
}

Entry& Entry::operator=(const Entry& other) {
    if (this != &other) *this = Entry(other);
    return *this;
}

void Entry::release() noexcept {
    if (at_ != nullptr && at_[-1] == '\0') ::operator delete(const_cast<char*>(at_ - kHead));
    at_ = nullptr;
}

Entry::Parts Entry::parts() const {
    if (at_ == nullptr) return {};
    if (at_[-1] == '\n') {
        const char* end = line_end(at_);
        const std::size_t length = static_cast<std::size_t>(end - at_);
        const auto* blank = static_cast<const char*>(std::memchr(at_, ' ', length));
        if (blank == nullptr) return {{at_, length}, {}};
        return {{at_, static_cast<std::size_t>(blank - at_)}, {blank + 1, static_cast<std::size_t>(end - blank - 1)}};
    }
    std::uint32_t key_size = 0, value_size = 0;
    std::memcpy(&key_size, at_ - kHead, sizeof key_size);
    std::memcpy(&value_size, at_ - kHead + sizeof key_size, sizeof value_size);
    return {{at_, key_size}, {at_ + key_size, value_size}};
}

// Either part may view this very entry's text: the new text is made before
// the old one goes.
void Entry::set_key(std::string_view key) {
    const char* fresh = make_owned(key, value());
    release();
    at_ = fresh;
}

void Entry::set_value(std::string_view value) {
    const char* fresh = make_owned(key(), value);
    release();
    at_ = fresh;
}

std::size_t Entry::own_bytes() const {
    if (at_ == nullptr || views_text()) return 0;
    const Parts parts = this->parts();
    // The allocator's word of bookkeeping, rounded up to its 16 bytes.
    return (kHead + parts.key.size() + parts.value.size() + 8 + 15) / 16 * 16;
}

} // namespace quillary
