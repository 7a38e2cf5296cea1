#pragma once
// A property that must hold for every input. A failure is reported through the
// sanitizer's report stream (which stays open when the run discards the
// target's own standard error) and stops the run, so libFuzzer keeps the input.

#include <cstdlib>
#include <sanitizer/common_interface_defs.h>

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            __sanitizer_report_error_summary("property failed: " #condition " at " __FILE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)
