#pragma once
// Skips a test on Windows, saying why: what it checks does not exist there
// (permission bits, FIFOs, links made without a privilege, another user).

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << (why)
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif

namespace testsupport {

// The variables that name the user's folders: for data kept on this machine,
// and for settings.
#ifdef _WIN32
inline constexpr const char* kDataHomeVariable = "LOCALAPPDATA";
inline constexpr const char* kConfigHomeVariable = "APPDATA";
#else
inline constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";
inline constexpr const char* kConfigHomeVariable = "XDG_CONFIG_HOME";
#endif

} // namespace testsupport
