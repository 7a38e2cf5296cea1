#include "quillary/find.hpp"

#include <algorithm>

namespace quillary {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

void Finder::start(std::string query, bool match_case) {
    query_ = std::move(query);
    match_case_ = match_case;
    folded_ = query_;
    if (!match_case_) std::transform(folded_.begin(), folded_.end(), folded_.begin(), lower);
    hits_.clear();
    stack_.clear();
    path_.clear();
    started_ = false;
    done_ = query_.empty();
}

bool Finder::matches(std::string_view text) const {
    if (text.size() < folded_.size()) return false;
    if (match_case_) return text.find(folded_) != std::string_view::npos;
    const auto same = [](char a, char b) { return lower(a) == b; };
    return std::search(text.begin(), text.end(), folded_.begin(), folded_.end(), same) != text.end();
}

void Finder::look_at_entries(const std::vector<Entry>& entries, const arbolet::NodePath& path) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (matches(entries[i].key)) hits_.push_back({path, FindHit::Part::Key, i});
        if (matches(entries[i].value)) hits_.push_back({path, FindHit::Part::Value, i});
    }
}

bool Finder::advance(const Document& document, Clock::time_point until) {
    if (done_) return true;
    if (!started_) {
        started_ = true;
        look_at_entries(document.entries, {});
        stack_.push_back({&document.sections, 0});
    }
    // The clock is read every few sections, not for each.
    for (unsigned steps = 0; !stack_.empty(); ++steps) {
        if ((steps & 63u) == 63u && Clock::now() >= until) return false;
        Frame& top = stack_.back();
        if (top.next >= top.list->size()) {
            stack_.pop_back();
            if (!path_.empty()) path_.pop_back();
            continue;
        }
        const Section& section = (*top.list)[top.next];
        arbolet::NodePath path = path_;
        path.push_back(top.next);
        ++top.next;
        if (matches(section.name)) hits_.push_back({path, FindHit::Part::Name, 0});
        look_at_entries(section.entries, path);
        if (!section.sections.empty()) {
            path_ = std::move(path);
            stack_.push_back({&section.sections, 0});
        }
    }
    done_ = true;
    return true;
}

} // namespace quillary
