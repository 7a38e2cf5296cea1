#pragma once
// Another process of this test program that does one thing and then ends
// without cleaning up, as a killed one would: no destructor runs, and the
// system closes what it held (its locks are free again). It is a gtest death
// test: a fork where there is one; on Windows a fresh run of the test up to
// this point, with a temporary folder of its own (which it removes). So what
// it needs from this run, it finds in this run's folder, which it is given.

#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace testsupport {

// Runs `body` in such a process, given the folder `own` of this run (where a
// fresh run has its own elsewhere). `body` ends the process with
// std::_Exit(code), holding what it holds; the test fails unless the code is 0.
inline void in_vanishing_process(const TempDir& own, const std::function<void(const std::filesystem::path&)>& body) {
    constexpr const char* kVariable = "TESTSUPPORT_VANISHING_PROCESS_DIR";
    // A fresh run inherits the variable set here before it was started.
    const char* inherited = std::getenv(kVariable);
    const std::filesystem::path shared = inherited ? std::filesystem::path(inherited) : own.path();
    std::optional<ScopedEnv> passed;
    if (!inherited) passed.emplace(kVariable, shared.string());
    EXPECT_EXIT(
        {
            if (own.path() != shared) {
                std::error_code ignored;
                std::filesystem::remove_all(own.path(), ignored);
            }
            body(shared);
            std::_Exit(2); // it did not end
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace testsupport
