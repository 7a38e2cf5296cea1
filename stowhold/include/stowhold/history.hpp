#pragma once
// The undo history of a document: whole snapshots, a cursor on the one the
// current value corresponds to, and the one that matches the file on disk.
// The snapshots together stay within a memory budget: the oldest steps go
// first, but never the current one nor the one that matches the disk.
//
// Snapshots share what they did not change with the one before: each is
// weighed by what it holds of its own, the first by all it holds. Dropping
// one then frees about what its successor changed (the rest lives on in the
// successor), so the successor takes its weight.

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace stowhold {

template <class T>
class History {
public:
    // What the snapshots may hold together, in bytes, unless told otherwise.
    static constexpr std::size_t default_budget = std::size_t{512} * 1024 * 1024;

    explicit History(T first, std::size_t weight = 0) { restart(std::move(first), weight); }

    const std::deque<T>& snapshots() const { return snapshots_; }
    std::size_t size() const { return snapshots_.size(); }
    std::size_t cursor() const { return cursor_; }
    // The snapshot that matches the file on disk, if one still does.
    std::optional<std::size_t> saved() const { return saved_; }
    const T& current() const { return snapshots_[cursor_]; }
    // The snapshot one step back or forward, if there is one.
    const T* previous() const { return cursor_ > 0 ? &snapshots_[cursor_ - 1] : nullptr; }
    const T* next() const { return cursor_ + 1 < snapshots_.size() ? &snapshots_[cursor_ + 1] : nullptr; }
    std::size_t weight() const { return total_; }
    // The weight of the oldest snapshot: of a whole document, also when the
    // others weigh what they changed.
    std::size_t first_weight() const { return weights_.front(); }
    std::size_t budget() const { return budget_; }
    void set_budget(std::size_t bytes) {
        budget_ = bytes;
        trim();
    }

    // Corrects the weight of the current snapshot, once it is known.
    void set_current_weight(std::size_t weight) {
        total_ = total_ - weights_[cursor_] + weight;
        weights_[cursor_] = weight;
        trim();
    }

    // One snapshot, which matches the disk.
    void restart(T value, std::size_t weight = 0) {
        snapshots_.clear();
        weights_.clear();
        snapshots_.push_back(std::move(value));
        weights_.push_back(weight);
        total_ = weight;
        cursor_ = 0;
        saved_ = 0;
    }

    // Appends a snapshot of `weight` bytes after the cursor. The redo steps
    // are lost; if the saved snapshot was among them, no snapshot matches the
    // disk any more. Then old steps go until the budget holds.
    void push(T value, std::size_t weight = 0) {
        // Room first, so that a failure to allocate leaves the history whole.
        snapshots_.emplace_back(std::move(value));
        try {
            weights_.push_back(weight);
        } catch (...) {
            snapshots_.pop_back();
            throw;
        }
        const std::size_t first_redo = cursor_ + 1, last = snapshots_.size() - 1;
        if (first_redo < last) {
            for (std::size_t i = first_redo; i < last; ++i) total_ -= weights_[i];
            snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(first_redo),
                             snapshots_.begin() + static_cast<std::ptrdiff_t>(last));
            weights_.erase(weights_.begin() + static_cast<std::ptrdiff_t>(first_redo),
                           weights_.begin() + static_cast<std::ptrdiff_t>(last));
        }
        if (saved_ && *saved_ > cursor_) saved_.reset();
        total_ += weight;
        cursor_ = snapshots_.size() - 1;
        trim();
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

    // Drops the oldest step that is neither current nor saved; false when
    // there is none.
    bool drop_oldest() {
        for (std::size_t i = 0; i < snapshots_.size(); ++i) {
            if (i == cursor_ || (saved_ && i == *saved_)) continue;
            if (i + 1 < snapshots_.size()) {
                total_ -= weights_[i + 1];
                weights_[i + 1] = weights_[i];
            } else {
                total_ -= weights_[i];
            }
            snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(i));
            weights_.erase(weights_.begin() + static_cast<std::ptrdiff_t>(i));
            if (cursor_ > i) --cursor_;
            if (saved_ && *saved_ > i) --*saved_;
            return true;
        }
        return false;
    }

private:
    void trim() {
        while (total_ > budget_ && drop_oldest()) {
        }
    }

    std::deque<T> snapshots_;
    std::deque<std::size_t> weights_;
    std::size_t total_ = 0;
    std::size_t budget_ = default_budget;
    std::size_t cursor_ = 0;
    std::optional<std::size_t> saved_;
};

} // namespace stowhold
