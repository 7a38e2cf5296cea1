#pragma once
// A hook the file layer asks before each of its system calls, so that a test
// can make any one of them fail, on every system: platform_linux.cpp and
// platform_windows.cpp consult it at each call through a tiny helper of their
// own that turns the error into the system's (errno, GetLastError()).
//
// It counts only for the thread that armed it: the notifier's thread, or any
// other, runs untouched beside a loop that numbers the calls of a save. With
// no hook armed anywhere, consulting it is one relaxed atomic load.

#include <atomic>
#include <functional>
#include <string_view>
#include <system_error>

namespace stowhold::platform {

// Given the name of the call about to be made ("open", "WriteFile"); an error
// makes that call fail with it, unmade.
using FaultHook = std::function<std::error_code(std::string_view call)>;

// Arms `hook` for the calls the calling thread makes from now on; an empty
// hook disarms it.
void set_fault_hook(FaultHook hook);

namespace detail {
inline std::atomic<int> armed_fault_hooks{0};
std::error_code consult_fault_hook(std::string_view call);
} // namespace detail

// The error the call `call` is to fail with; none, nearly always.
inline std::error_code injected_fault(std::string_view call) {
    if (detail::armed_fault_hooks.load(std::memory_order_relaxed) == 0) [[likely]]
        return {};
    return detail::consult_fault_hook(call);
}

} // namespace stowhold::platform
