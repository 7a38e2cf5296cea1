/*
 * Keeps one hook per thread and a shared count of the threads that have one armed, which lets
 * injected_fault return early at zero.
 */
#include "fault_hook.hpp"

#include <utility>

namespace stowhold::platform {

namespace {
// Each thread's own: another thread's calls never reach it.
thread_local FaultHook armed_here;
} // namespace

void set_fault_hook(FaultHook hook) {
    const bool was = static_cast<bool>(armed_here);
    armed_here = std::move(hook);
    const bool is = static_cast<bool>(armed_here);
    // Swapping one armed hook for another leaves the count alone, so arming twice and disarming
    // once ends at zero.
    if (is && !was) detail::armed_fault_hooks.fetch_add(1, std::memory_order_relaxed);
    if (was && !is) detail::armed_fault_hooks.fetch_sub(1, std::memory_order_relaxed);
}

std::error_code detail::consult_fault_hook(std::string_view call) {
    if (!armed_here) return {};
    return armed_here(call);
}

} // namespace stowhold::platform
