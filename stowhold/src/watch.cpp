/*
 * A file is watched through a shared notifier by folder and name, under the name given and, where
 * links lead elsewhere, under the resolved one too. Both watches are given the same atomic flag,
 * which take_change reads and clears. A Watcher owns its watch ids and gives them back when
 * destroyed or assigned over, so it is moved with care that no id is released twice.
 */
#include "stowhold/watch.hpp"

#include "notifier.hpp"
#include "platform.hpp"
#include "stowhold/path.hpp"

#include <linecomb/path_utf8.hpp>

namespace stowhold {
namespace fs = std::filesystem;

namespace {

struct Place {
    fs::path dir;
    std::string name;
};

std::optional<Place> place_of(const fs::path& file) {
    auto name = file_name_of(file);
    if (!name) return std::nullopt;
    fs::path dir = parent_of(file).value_or(fs::path());
    // A bare name has no parent, so the current folder is watched.
    if (dir.empty()) dir = ".";
    return Place{std::move(dir), linecomb::utf8_of(*name)};
}

} // namespace

Watcher::Watcher(std::shared_ptr<platform::Notifier> notifier, std::shared_ptr<std::atomic<bool>> changed)
    : notifier_(std::move(notifier)), changed_(std::move(changed)) {}

std::optional<Watcher> Watcher::create(const fs::path& file) {
    const auto place = place_of(file);
    if (!place) return std::nullopt;
    auto notifier = platform::Notifier::shared();
    if (!notifier) return std::nullopt;

    Watcher watcher(std::move(notifier), std::make_shared<std::atomic<bool>>(false));
    if (auto id = watcher.notifier_->watch(place->dir, place->name, watcher.changed_))
        watcher.watches_.push_back(*id);

    // Saves replace the file a link leads to, and other programs may write
    // through either name: watch both.
    if (auto resolved = platform::resolve_links(file); resolved && *resolved != file) {
        if (const auto target = place_of(*resolved)) {
            if (auto id = watcher.notifier_->watch(target->dir, target->name, watcher.changed_))
                watcher.watches_.push_back(*id);
        }
    }
    // One watch of the two is enough; only when neither could be set is there no Watcher.
    if (watcher.watches_.empty()) return std::nullopt;
    return watcher;
}

Watcher::Watcher(Watcher&& other) noexcept
    : notifier_(std::move(other.notifier_)), watches_(std::move(other.watches_)), changed_(std::move(other.changed_)) {
    // Leaves the source nothing to unwatch when it is destroyed.
    other.watches_.clear();
}

Watcher& Watcher::operator=(Watcher&& other) noexcept {
    if (this != &other) {
        // Our own watches must go back to the old notifier before it is replaced.
        release();
        notifier_ = std::move(other.notifier_);
        watches_ = std::move(other.watches_);
        changed_ = std::move(other.changed_);
        other.watches_.clear();
    }
    return *this;
}

Watcher::~Watcher() { release(); }

void Watcher::release() {
    // Safe to repeat: after a release or a move the notifier is null and the list empty.
    if (notifier_)
        for (auto id : watches_) notifier_->unwatch(id);
    watches_.clear();
    notifier_.reset();
}

void Watcher::rearm() {
    // Makes the next take_change report a change again, for a caller that could not act on the
    // last one.
    if (changed_) changed_->store(true);
}

bool Watcher::take_change() {
    if (notifier_)
        for (auto id : watches_) notifier_->restore(id);
    // Read after the restore calls, so a flag set during them counts now. The exchange reads and
    // clears in one step: a change arriving later stays for the next call.
    return changed_ && changed_->exchange(false);
}

// Leaves the flag set and restores no watch.
bool Watcher::pending() const { return changed_ && changed_->load(); }

} // namespace stowhold
