#pragma once
// One tab's search, as the find bar drives it: the query and its options, the
// search going through the document a slice per frame, the match the user is
// at, and the copy of the document narrowed to the sections with a match.
// The editor frame keeps one per tab between frames; the bar reports what the
// user asked, and the frame's step carries it out before the document is drawn.

#include "quillary/document.hpp"
#include "quillary/find.hpp"
#include "quillary/narrowed.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillary {

// What the user asked of the find bar in one frame.
struct FindRequest {
    std::optional<std::string> query; // the text, when it was edited
    std::optional<bool> match_case;   // when the option was changed
    std::optional<bool> narrow;       // likewise
    int step = 0;                     // +1 next match, -1 previous
    bool close = false;
    // Enter ended the field's edit; the field takes the keyboard again.
    bool keep_keyboard = false;
};

// What the frame's step asks of the view.
struct FindStep {
    bool reveal = false; // bring the current match into view
    // The narrowed copy shows other sections than before at some of its
    // places: a field being typed into there lets go, or it would write its
    // text into the section that took its place.
    bool narrowed_moved = false;
};

class FindSession {
public:
    // --- what there is to show -----------------------------------------------
    bool is_open() const { return open_; }
    const std::string& query() const { return query_; }
    bool match_case() const { return match_case_; }
    // Only the sections holding a match are to be shown, with their ancestors.
    bool narrows() const { return narrow_; }
    // The bar's field takes the keyboard when next drawn.
    bool wants_keyboard() const { return wants_keyboard_; }
    // The matches found so far, in document order (see Finder).
    const std::vector<FindHit>& hits() const { return finder_.hits(); }
    std::size_t count() const { return finder_.count(); }
    bool searching() const { return !finder_.done(); }
    // The match the user is at, as an index into hits().
    std::optional<std::size_t> current() const { return current_; }
    std::optional<FindHit> current_hit() const;
    // While narrowing, the copy to draw in place of the document, made at the
    // last step from the document as it then was: of the sections the last
    // finished search found (kept while a search of a changed document runs).
    // None until a search has finished.
    const Narrowed* narrowed() const;

    // --- operations ------------------------------------------------------------
    // Shows the bar, its field taking the keyboard.
    void open();
    // Hides the bar and lets go of the matches; the query stays for the next time.
    void close();
    // The document changed: it is searched again, and the narrowed copy is
    // made again from it before it is next shown.
    void restart();
    // The editor's count of documents replaced underneath the view
    // (EditorApp::replacements): a change since the last call restarts.
    void follow(std::uint64_t replacements);
    // The frame's step, while open: takes the bar's `request`, searches
    // `document` on until `until`, moves to the match asked for and makes the
    // narrowed copy.
    FindStep step(const FindRequest& request, const Document& document, Finder::Clock::time_point until);

private:
    // Whether the copy's places now stand for other sections.
    bool narrow(const Document& document);

    bool open_ = false;
    bool wants_keyboard_ = false;
    std::string query_;
    bool match_case_ = false;
    bool narrow_ = false;
    Finder finder_;
    std::optional<std::size_t> current_;
    bool show_first_ = false; // make the first match found current
    std::uint64_t replacements_ = 0;
    std::optional<Narrowed> narrowed_;
    std::uint64_t narrowed_generation_ = 0; // of the search it was made from
    bool document_changed_ = false;         // since narrowed_ was made
};

} // namespace quillary
