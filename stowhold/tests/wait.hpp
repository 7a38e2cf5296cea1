/*
 * Polls a condition every two milliseconds, testing it once before any wait, and gives up with
 * false once the limit has passed.
 */
#pragma once
// Bounded waiting for something another thread does.

#include <chrono>
#include <thread>

namespace stowhold_test {

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace stowhold_test
