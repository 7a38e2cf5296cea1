#include "notifier.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace stowhold::platform {

namespace {

// Creation, writing, a finished write, a rename onto the name; removal and a
// rename away (the editor then holds the only copy); and a change of
// permissions, which can make the file unreadable without touching its bytes.
constexpr std::uint32_t kEvents =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;
// The folder itself moved away: the watch would follow it, not its name.
constexpr std::uint32_t kMask = kEvents | IN_MOVE_SELF | IN_ONLYDIR;

struct Current {
    std::mutex mutex;
    std::weak_ptr<Notifier> notifier;
};

// Never destroyed, so that a watcher dropped late in the program's exit still
// finds it.
Current& current() {
    static Current* c = new Current;
    return *c;
}

std::atomic<bool> held_for_testing{false};

} // namespace

struct Notifier::State {
    int inotify = -1;
    int wake = -1; // eventfd that tells the thread to stop
    std::thread thread;
    std::atomic<bool> broken{false};

    struct Registration {
        int wd; // -1 while the folder's watch is lost
        std::filesystem::path dir;
        std::string name;
        Flag flag;
    };
    std::mutex mutex; // guards everything below
    std::uint64_t next_id = 1;
    std::unordered_map<std::uint64_t, Registration> registrations;
    std::unordered_map<int, std::vector<std::uint64_t>> by_watch;
    std::atomic<std::size_t> lost{0}; // registrations whose watch is lost

    ~State() {
        if (inotify >= 0) ::close(inotify);
        if (wake >= 0) ::close(wake);
    }

    void raise_all() {
        std::lock_guard lock(mutex);
        for (auto& [id, r] : registrations) r.flag->store(true);
    }

    void dispatch(const char* buffer, std::size_t size) {
        std::lock_guard lock(mutex);
        for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += sizeof event + event.len;

            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: any file may have changed.
                for (auto& [id, r] : registrations) r.flag->store(true);
                continue;
            }
            auto watchers = by_watch.find(event.wd);
            if (watchers == by_watch.end()) continue;
            if (event.mask & (IN_IGNORED | IN_MOVE_SELF)) {
                // The folder went away (deleted, moved or unmounted): nothing
                // more will be reported for its name, so let each poll look
                // for itself, and watch the name again once it is back.
                if (event.mask & IN_MOVE_SELF) ::inotify_rm_watch(inotify, event.wd);
                for (auto id : watchers->second) {
                    auto& r = registrations.at(id);
                    r.wd = -1;
                    r.flag->store(true);
                    ++lost;
                }
                by_watch.erase(watchers);
                continue;
            }
            if (!(event.mask & kEvents) || event.len == 0) continue;
            const std::string_view changed(name, ::strnlen(name, event.len));
            for (auto id : watchers->second) {
                auto& r = registrations.at(id);
                if (r.name == changed) r.flag->store(true);
            }
        }
    }

    void run() {
        alignas(inotify_event) char buffer[64 * 1024];
        pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents != 0) return;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
            if (!(fds[0].revents & POLLIN)) continue;
            while (held_for_testing.load()) {
                pollfd wake_fd{wake, POLLIN, 0};
                if (::poll(&wake_fd, 1, 1) > 0) return;
            }
            const ssize_t n = ::read(inotify, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                break;
            }
            dispatch(buffer, static_cast<std::size_t>(n));
        }
        // The notifier failed: every watcher must look at its file, and new
        // watchers get a fresh notifier.
        broken = true;
        raise_all();
    }
};

Notifier::Notifier(std::unique_ptr<State> state) : state_(std::move(state)) {}

Notifier::~Notifier() {
    const std::uint64_t one = 1;
    (void)!::write(state_->wake, &one, sizeof one);
    if (state_->thread.joinable()) state_->thread.join();
}

std::shared_ptr<Notifier> Notifier::shared() {
    Current& c = current();
    std::lock_guard lock(c.mutex);
    if (auto existing = c.notifier.lock(); existing && !existing->state_->broken) return existing;

    auto state = std::make_unique<State>();
    state->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->inotify < 0 || state->wake < 0) return nullptr;
    State* raw = state.get();
    try {
        state->thread = std::thread([raw] { raw->run(); });
    } catch (...) {
        return nullptr;
    }
    std::shared_ptr<Notifier> made(new Notifier(std::move(state)));
    c.notifier = made;
    return made;
}

void Notifier::hold_for_testing(bool held) { held_for_testing.store(held); }

std::optional<std::uint64_t> Notifier::watch(const std::filesystem::path& dir, std::string name, Flag flag) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    const int wd = ::inotify_add_watch(s.inotify, dir.c_str(), kMask);
    if (wd < 0) return std::nullopt;
    const std::uint64_t id = s.next_id++;
    s.registrations.emplace(id, State::Registration{wd, dir, std::move(name), std::move(flag)});
    s.by_watch[wd].push_back(id);
    return id;
}

void Notifier::restore(std::uint64_t registration) {
    State& s = *state_;
    if (s.lost.load() == 0) return;
    std::lock_guard lock(s.mutex);
    auto found = s.registrations.find(registration);
    if (found == s.registrations.end() || found->second.wd >= 0) return;
    auto& r = found->second;
    const int wd = ::inotify_add_watch(s.inotify, r.dir.c_str(), kMask);
    if (wd < 0) return;
    r.wd = wd;
    s.by_watch[wd].push_back(registration);
    --s.lost;
    // The file may have been written while nobody watched.
    r.flag->store(true);
}

void Notifier::unwatch(std::uint64_t registration) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    auto found = s.registrations.find(registration);
    if (found == s.registrations.end()) return;
    const int wd = found->second.wd;
    s.registrations.erase(found);
    if (wd < 0) {
        --s.lost;
        return;
    }
    auto& ids = s.by_watch[wd];
    std::erase(ids, registration);
    if (ids.empty()) {
        s.by_watch.erase(wd);
        ::inotify_rm_watch(s.inotify, wd);
    }
}

} // namespace stowhold::platform
