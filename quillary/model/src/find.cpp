/*
 * Searches section names, entry keys and values for a query in slices: advance works until a
 * deadline and goes on from there at the next call. Between calls the place is kept only as
 * indices, in next_ and path_, so no pointer into the document outlives a call. The indices mean
 * nothing in a document whose sections have moved, which is why a changed document needs a new
 * start.
 */
#include "quillary/find.hpp"

#include <algorithm>

namespace quillary {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

void Finder::start(std::string query, bool match_case) {
    query_ = std::move(query);
    match_case_ = match_case;
    ++generation_;
    folded_ = query_;
    if (!match_case_) std::transform(folded_.begin(), folded_.end(), folded_.begin(), lower);
    hits_.clear();
    count_ = 0;
    next_.clear();
    path_.clear();
    started_ = false;
    // An empty query is finished at once, with no hits.
    done_ = query_.empty();
}

bool Finder::matches(std::string_view text) const {
    if (text.size() < folded_.size()) return false;
    if (match_case_) return text.find(folded_) != std::string_view::npos;
    // folded_ is lower case already, so only the text's side is folded. Only A to Z fold; other
    // bytes must be equal.
    const auto same = [](char a, char b) { return lower(a) == b; };
    return std::search(text.begin(), text.end(), folded_.begin(), folded_.end(), same) != text.end();
}

void Finder::hit(const arbolet::NodePath& section, FindHit::Part part, std::size_t entry) {
    ++count_;
    // The count goes on past kept_hits, while the list stops growing there.
    if (hits_.size() < kept_hits) hits_.push_back({section, part, entry});
}

void Finder::look_at_entries(const SharedList<Entry>& entries, const arbolet::NodePath& path) {
    std::size_t i = 0;
    for (const Entry& entry : entries) {
        const Entry::Parts parts = entry.parts();
        if (matches(parts.key)) hit(path, FindHit::Part::Key, i);
        if (matches(parts.value)) hit(path, FindHit::Part::Value, i);
        ++i;
    }
}

bool Finder::advance(const Document& document, Clock::time_point until) {
    if (done_) return true;
    if (!started_) {
        started_ = true;
        look_at_entries(document.entries, {});
        // From here on next_ is one longer than path_: it also holds the place in the top-level
        // list.
        next_.push_back(0);
    }
    // The lists on the way down, found again from the indices.
    std::vector<const SharedList<Section>*> lists{&document.sections};
    for (const std::size_t owner : path_) {
        if (owner >= lists.back()->size()) {
            done_ = true;
            return true;
        }
        lists.push_back(&(*lists.back())[owner].sections);
    }
    // The clock is read every few sections, not for each.
    for (unsigned steps = 0; !next_.empty(); ++steps) {
        // First read at step 7, so a call whose deadline has passed still gets seven steps
        // further.
        if ((steps & 7u) == 7u && Clock::now() >= until) return false;
        std::size_t& next = next_.back();
        const SharedList<Section>& list = *lists.back();
        if (next >= list.size()) {
            next_.pop_back();
            lists.pop_back();
            if (!path_.empty()) path_.pop_back();
            continue;
        }
        const Section& section = list[next];
        path_.push_back(next);
        // Moved on before the push into next_ below, which may reallocate and leave this reference
        // dangling.
        ++next;
        if (matches(section.name)) hit(path_, FindHit::Part::Name, 0);
        look_at_entries(section.entries, path_);
        if (section.sections.empty()) {
            path_.pop_back();
        } else {
            next_.push_back(0);
            lists.push_back(&section.sections);
        }
    }
    done_ = true;
    return true;
}

} // namespace quillary
