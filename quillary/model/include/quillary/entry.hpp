#pragma once
// One "key value" line of a document, in eight bytes.
//
// An entry read from a file views its line in the file's text, which the
// list holding it keeps alive (SharedList::keep_text): a large file is held
// once, as read, and its entries cost a pointer each. An entry made or
// changed here owns its text, in one block. Both kinds start where the key
// starts, and the byte before tells them apart: a viewed line follows a line
// feed, an owned text follows a zero after its two lengths.
//
// A copy always owns its text, so that it may outlive the text the original
// views; only moving keeps a view (a list's own elements move within it).
// The price: changing one entry of a leaf that a copy shares copies the leaf
// and so the texts of its entries, one block each.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace quillary {

class Entry {
public:
    // A new entry: key "key", no value.
    Entry();
    Entry(std::string_view key, std::string_view value);
    Entry(const Entry& other);
    Entry(Entry&& other) noexcept : at_(std::exchange(other.at_, nullptr)) {}
    Entry& operator=(const Entry& other);
    Entry& operator=(Entry&& other) noexcept {
        if (this != &other) {
            release();
            at_ = std::exchange(other.at_, nullptr);
        }
        return *this;
    }
    ~Entry() { release(); }

    // Lists of entries keep the text their entries view.
    static constexpr bool views_kept_text = true;

    // A view of the line starting at `line`: the byte before it is a line
    // feed and a line feed ends it (a carriage return right before that
    // belongs to the line end). The caller keeps that text alive and
    // unchanged for as long as the entry or anything moved from it lives.
    static Entry viewing(const char* line) {
        Entry entry(nullptr);
        entry.at_ = line;
        return entry;
    }

    // Up to the first blank of the line; the value is what follows it.
    struct Parts {
        std::string_view key;
        std::string_view value;
    };
    Parts parts() const;
    std::string_view key() const { return parts().key; }
    std::string_view value() const { return parts().value; }

    void set_key(std::string_view key);
    void set_value(std::string_view value);

    // Whether the entry views a file's text rather than owning its own.
    bool views_text() const { return at_ != nullptr && at_[-1] == '\n'; }
    // Whether it views a line of `text`, told by its address alone.
    bool views(std::string_view text) const {
        return at_ != nullptr && !text.empty() && std::less_equal<>()(text.data(), at_) &&
               std::less<>()(at_, text.data() + text.size());
    }
    // The heap block an owned entry holds, about as the allocator counts it.
    std::size_t own_bytes() const;

    friend bool operator==(const Entry& a, const Entry& b) {
        const Parts x = a.parts(), y = b.parts();
        return x.key == y.key && x.value == y.value;
    }

private:
    explicit Entry(std::nullptr_t) {}

    void release() noexcept;

    // Where the key starts; null for an entry moved from (empty key and value).
    const char* at_ = nullptr;
};

} // namespace quillary
