#pragma once
// The undo history of a document: whole snapshots, a cursor on the one the
// current value corresponds to, and the one that matches the file on disk.

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace stowhold {

template <class T>
class History {
public:
    explicit History(T first) { restart(std::move(first)); }

    const std::deque<T>& snapshots() const { return snapshots_; }
    std::size_t size() const { return snapshots_.size(); }
    std::size_t cursor() const { return cursor_; }
    // The snapshot that matches the file on disk, if one still does.
    std::optional<std::size_t> saved() const { return saved_; }
    const T& current() const { return snapshots_[cursor_]; }

    // One snapshot, which matches the disk.
    void restart(T value) {
        snapshots_.clear();
        snapshots_.push_back(std::move(value));
        cursor_ = 0;
        saved_ = 0;
    }

    // Appends a snapshot after the cursor. The redo steps are lost; if the
    // saved snapshot was among them, no snapshot matches the disk any more.
    void push(T value) {
        snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(cursor_) + 1, snapshots_.end());
        if (saved_ && *saved_ > cursor_) saved_.reset();
        snapshots_.push_back(std::move(value));
        cursor_ = snapshots_.size() - 1;
    }

    bool back() {
        if (cursor_ == 0) return false;
        --cursor_;
        return true;
    }

    bool forward() {
        if (cursor_ + 1 >= snapshots_.size()) return false;
        ++cursor_;
        return true;
    }

    void mark_saved() { saved_ = cursor_; }

private:
    std::deque<T> snapshots_;
    std::size_t cursor_ = 0;
    std::optional<std::size_t> saved_;
};

} // namespace stowhold
