#include "quillary/find_session.hpp"

#include <utility>

namespace quillary {

std::optional<FindHit> FindSession::current_hit() const {
    if (!current_) return std::nullopt;
    return finder_.hits()[*current_];
}

const Narrowed* FindSession::narrowed() const {
    return open_ && narrow_ && narrowed_ ? &*narrowed_ : nullptr;
}

void FindSession::open() {
    open_ = true;
    wants_keyboard_ = true;
}

void FindSession::close() {
    open_ = false;
    finder_.start("", false);
    current_.reset();
}

void FindSession::restart() {
    finder_.start(query_, match_case_);
    document_changed_ = true;
}

void FindSession::follow(std::uint64_t replacements) {
    if (replacements == replacements_) return;
    replacements_ = replacements;
    restart();
}

FindStep FindSession::step(const FindRequest& request, const Document& document, Finder::Clock::time_point until) {
    FindStep result;
    if (!open_) return result;
    wants_keyboard_ = request.keep_keyboard;
    if (request.query) query_ = *request.query;
    if (request.match_case) match_case_ = *request.match_case;
    if (request.narrow) narrow_ = *request.narrow;
    if (request.close) {
        close();
        return result;
    }
    if (request.query || request.match_case || finder_.query() != query_ || finder_.match_case() != match_case_) {
        finder_.start(query_, match_case_);
        current_.reset();
        show_first_ = !query_.empty();
    }
    finder_.advance(document, until);

    const std::vector<FindHit>& hits = finder_.hits();
    if (current_ && *current_ >= hits.size()) current_.reset();
    if (request.step != 0 && !hits.empty()) {
        const std::size_t n = hits.size();
        if (!current_)
            current_ = request.step > 0 ? 0 : n - 1;
        else
            current_ = request.step > 0 ? (*current_ + 1) % n : (*current_ + n - 1) % n;
        result.reveal = true;
        show_first_ = false;
    } else if (show_first_ && !hits.empty()) {
        // As the user types, the first match shows as soon as it is found.
        current_ = 0;
        result.reveal = true;
        show_first_ = false;
    }
    if (narrow_) result.narrowed_moved = narrow(document);
    return result;
}

// Made from a finished search, and again from a document that changed since:
// an edit in the copy is carried over by paths, which must be the document's
// as it is now, whatever an undo or another tab did to it.
bool FindSession::narrow(const Document& document) {
    const bool changed = std::exchange(document_changed_, false);
    std::optional<Narrowed> before;
    if (finder_.done() && (!narrowed_ || narrowed_generation_ != finder_.generation())) {
        before = std::exchange(narrowed_, Narrowed::of(document, finder_.hits()));
        narrowed_generation_ = finder_.generation();
    } else if (narrowed_ && changed) {
        before = std::exchange(narrowed_, narrowed_->again(document));
    } else {
        return false;
    }
    return !before || before->paths != narrowed_->paths;
}

} // namespace quillary
