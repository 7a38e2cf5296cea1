#pragma once
// The find bar above the document: the text to find, the count of matches,
// next and previous, and the case option. It reports what the user asked;
// the editor frame keeps the search and reveals the matches.

#include "quillary/find.hpp"
#include "quillary/narrowed.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillary {

// One tab's search, kept by the frame between frames.
struct FindState {
    bool open = false;
    bool focus = false; // give the field the keyboard when next drawn
    std::string query;
    bool match_case = false;
    Finder finder;
    std::optional<std::size_t> current; // index into finder.hits()
    bool reveal = false;                // bring the current match into view
    bool show_first = false;            // make the first match found current
    std::uint64_t replacements = 0;     // of the editor when last searched
    // Only the sections holding a match are shown, with their ancestors.
    bool narrow = false;
    std::optional<Narrowed> narrowed;     // built from the finished search
    std::uint64_t narrowed_generation = 0; // of the search it was built from
};

// What the user asked of the bar in this frame.
struct FindRequest {
    bool query_changed = false; // the text or the case option changed
    int step = 0;               // +1 next match, -1 previous
    bool close = false;
};

// Draws the bar for `state` (whose query and case option it edits in place,
// as fields do) and reports the rest.
FindRequest find_bar_ui(FindState& state);

// "3 of 17", "17" while no match is current, "3 of 17+" while counting,
// "no matches".
std::string find_count_text(const FindState& state);

} // namespace quillary
