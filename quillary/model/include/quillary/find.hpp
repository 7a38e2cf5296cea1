#pragma once
// Finding text in a document's section names, keys and values, a slice at a
// time, so that a large document never holds up a frame: the caller gives
// each slice a deadline and draws in between.

#include "quillary/document.hpp"

#include "arbolet/path.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillary {

// Where a match is: a section's name, or the key or value of an entry in the
// section at `section` (empty: the document's own entries).
struct FindHit {
    enum class Part { Name, Key, Value };
    arbolet::NodePath section;
    Part part = Part::Name;
    std::size_t entry = 0;
    friend bool operator==(const FindHit&, const FindHit&) = default;
};

class Finder {
public:
    using Clock = std::chrono::steady_clock;

    // Starts over, looking for `query` (ignoring the case of ASCII letters
    // unless `match_case`). An empty query finds nothing.
    void start(std::string query, bool match_case);
    // Goes on through `document` until it is finished or `until` has come;
    // true when finished. Start again after the document changed: a walk
    // that finds its way gone ends there (it never reads past a list).
    bool advance(const Document& document, Clock::time_point until);

    bool done() const { return done_; }
    // The matches in document order: the first `kept_hits` of them.
    const std::vector<FindHit>& hits() const { return hits_; }
    // All matches, also those beyond the ones kept.
    std::size_t count() const { return count_; }
    // A common word in a large document matches millions of times; only
    // this many are kept to walk through (the count goes on).
    static constexpr std::size_t kept_hits = 100000;
    const std::string& query() const { return query_; }
    bool match_case() const { return match_case_; }
    // Changes with every start.
    std::uint64_t generation() const { return generation_; }

private:
    bool matches(std::string_view text) const;
    void look_at_entries(const SharedList<Entry>& entries, const arbolet::NodePath& path);

    std::string query_;
    std::string folded_; // the query, ASCII letters lowered, unless match_case_
    bool match_case_ = false;
    std::uint64_t generation_ = 0;
    bool started_ = false;
    bool done_ = true;
    std::vector<FindHit> hits_;
    std::size_t count_ = 0;
    void hit(const arbolet::NodePath& section, FindHit::Part part, std::size_t entry);
    // The walk through the sections, depth first, as indices only (nothing
    // that could dangle between calls): the next index in each open list, and
    // the path of the section owning the innermost one.
    std::vector<std::size_t> next_;
    arbolet::NodePath path_;
};

} // namespace quillary
