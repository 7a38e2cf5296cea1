#pragma once
// How far a long task on another thread has got, and whether it is still
// wanted. The task counts what it has done out of a total; the interface
// reads the fraction once a frame and may cancel, which the task notices at
// its next count and stops there.

#include <atomic>
#include <cstdint>

namespace quillary {

class Progress {
public:
    void set_total(std::uint64_t total) { total_.store(total, std::memory_order_relaxed); }
    void set_done(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
    // Between 0 and 1; 0 while the total is unknown.
    float fraction() const {
        const std::uint64_t total = total_.load(std::memory_order_relaxed);
        const std::uint64_t done = done_.load(std::memory_order_relaxed);
        if (total == 0) return 0.0f;
        return done >= total ? 1.0f : static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
    }
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> total_{0};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> cancelled_{false};
};

} // namespace quillary
