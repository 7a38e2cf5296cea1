#pragma once
// Large files are read on threads of their own: a test that opens one goes
// on once its tabs have the documents, as the frames do.

#include "quillary/editor_app.hpp"

#include <chrono>
#include <thread>

namespace quillary::testing {

// Follows, frame by frame, until no tab is reading; false when one still is
// after a minute.
inline bool read_all(EditorApp& app) {
    for (int i = 0; i < 12000 && app.any_reading(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        app.follow_outside_changes();
    }
    return !app.any_reading();
}

} // namespace quillary::testing
