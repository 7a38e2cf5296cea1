#include "notifier.hpp"

#include <windows.h>

#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace stowhold::platform {

namespace {

// Names made, removed or renamed; writes; sizes; attributes and security
// (which can make a file unreadable without touching its bytes).
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_CREATION;
constexpr ULONG_PTR kWakeKey = 0;

struct Current {
    std::mutex mutex;
    std::weak_ptr<Notifier> notifier;
};

Current& current() {
    static Current* c = new Current;
    return *c;
}

std::atomic<bool> held_for_testing{false};

// Windows compares names without regard to case.
bool same_name(const std::wstring& a, const wchar_t* b, std::size_t b_length) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, static_cast<int>(b_length), TRUE) ==
           CSTR_EQUAL;
}

std::wstring wide_name(const std::string& utf8) {
    const std::u8string text(utf8.begin(), utf8.end());
    return std::filesystem::path(text).native();
}

} // namespace

struct Notifier::State {
    // One watched folder: its handle, and the read under way into its buffer.
    // Owned by the thread's map; only the thread frees it, once the system has
    // given its last read back.
    struct Folder {
        HANDLE handle = INVALID_HANDLE_VALUE;
        std::filesystem::path path;
        OVERLAPPED overlapped{};
        alignas(DWORD) unsigned char buffer[64 * 1024];
        std::vector<std::uint64_t> ids;
        bool closing = false;
        bool pending = false;
    };

    HANDLE port = nullptr;
    std::thread thread;
    std::atomic<bool> broken{false};

    struct Registration {
        Folder* folder; // null while the folder's watch is lost
        std::filesystem::path dir;
        std::wstring name;
        Flag flag;
    };
    std::mutex mutex; // guards everything below
    std::uint64_t next_id = 1;
    std::unordered_map<std::uint64_t, Registration> registrations;
    std::unordered_map<std::wstring, Folder*> folders; // by the folder's path
    std::vector<Folder*> closing;                      // waiting for their last read to come back
    std::atomic<std::size_t> lost{0};
    bool stopping = false;

    ~State() {
        if (port) CloseHandle(port);
    }

    void raise_all() {
        for (auto& [id, r] : registrations) r.flag->store(true);
    }

    // Starts the next read of a folder's changes. False when the folder
    // cannot be read any more.
    static bool read(Folder& f) {
        f.overlapped = OVERLAPPED{};
        f.pending = ReadDirectoryChangesW(f.handle, f.buffer, sizeof f.buffer, FALSE, kFilter, nullptr,
                                          &f.overlapped, nullptr) != 0;
        return f.pending;
    }

    Folder* open_folder(const std::filesystem::path& dir) {
        const std::wstring key = dir.native();
        if (auto found = folders.find(key); found != folders.end()) return found->second;
        // Shared for deleting and renaming: watching a folder must not keep
        // anybody from removing it.
        HANDLE h = CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        auto folder = std::make_unique<Folder>();
        folder->handle = h;
        folder->path = dir;
        if (!CreateIoCompletionPort(h, port, reinterpret_cast<ULONG_PTR>(folder.get()), 0) || !read(*folder)) {
            CloseHandle(h);
            return nullptr;
        }
        Folder* raw = folder.release();
        folders.emplace(key, raw);
        return raw;
    }

    // Stops watching a folder; it is freed when its read comes back.
    void close_folder(Folder* f) {
        folders.erase(f->path.native());
        f->closing = true;
        CancelIoEx(f->handle, &f->overlapped);
        CloseHandle(f->handle);
        f->handle = INVALID_HANDLE_VALUE;
        if (f->pending)
            closing.push_back(f);
        else
            delete f;
    }

    // The folder went away (removed, renamed, its drive gone): nothing more
    // will be reported for its names, so each poll looks for itself, and the
    // name is watched again once it is back.
    void lose(Folder* f) {
        for (auto id : f->ids) {
            auto& r = registrations.at(id);
            r.folder = nullptr;
            r.flag->store(true);
            ++lost;
        }
        f->ids.clear();
        close_folder(f);
    }

    void dispatch(Folder* f, DWORD size) {
        if (size == 0) {
            // The system's buffer overflowed: any file may have changed.
            raise_all();
            return;
        }
        for (DWORD at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(f->buffer + at);
            const std::size_t length = info->FileNameLength / sizeof(wchar_t);
            for (auto id : f->ids) {
                auto& r = registrations.at(id);
                if (same_name(r.name, info->FileName, length)) r.flag->store(true);
            }
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }

    void run() {
        for (;;) {
            DWORD size = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* overlapped = nullptr;
            const BOOL ok = GetQueuedCompletionStatus(port, &size, &key, &overlapped, INFINITE);
            if (!overlapped) {
                if (!ok) break; // the port itself failed
                // Only the wake-up comes without a read.
                std::lock_guard lock(mutex);
                if (stopping && closing.empty() && folders.empty()) return;
                continue;
            }
            while (held_for_testing.load()) {
                std::lock_guard lock(mutex);
                if (stopping) break;
                Sleep(1);
            }
            std::lock_guard lock(mutex);
            auto* f = reinterpret_cast<Folder*>(key);
            f->pending = false;
            if (f->closing) {
                std::erase(closing, f);
                delete f;
                if (stopping && closing.empty() && folders.empty()) return;
                continue;
            }
            if (!ok) {
                lose(f);
                continue;
            }
            dispatch(f, size);
            if (!read(*f)) lose(f);
        }
        // The notifier failed: every watcher must look at its file, and new
        // watchers get a fresh notifier.
        broken = true;
        std::lock_guard lock(mutex);
        raise_all();
    }
};

Notifier::Notifier(std::unique_ptr<State> state) : state_(std::move(state)) {}

Notifier::~Notifier() {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        std::vector<State::Folder*> open;
        for (auto& [key, f] : s.folders) open.push_back(f);
        for (auto* f : open) s.close_folder(f);
    }
    PostQueuedCompletionStatus(s.port, 0, kWakeKey, nullptr);
    if (s.thread.joinable()) s.thread.join();
}

std::shared_ptr<Notifier> Notifier::shared() {
    Current& c = current();
    std::lock_guard lock(c.mutex);
    if (auto existing = c.notifier.lock(); existing && !existing->state_->broken) return existing;

    auto state = std::make_unique<State>();
    state->port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (!state->port) return nullptr;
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
    State::Folder* folder = s.open_folder(dir);
    if (!folder) return std::nullopt;
    const std::uint64_t id = s.next_id++;
    s.registrations.emplace(id, State::Registration{folder, dir, wide_name(name), std::move(flag)});
    folder->ids.push_back(id);
    return id;
}

void Notifier::restore(std::uint64_t registration) {
    State& s = *state_;
    if (s.lost.load() == 0) return;
    std::lock_guard lock(s.mutex);
    auto found = s.registrations.find(registration);
    if (found == s.registrations.end() || found->second.folder) return;
    auto& r = found->second;
    State::Folder* folder = s.open_folder(r.dir);
    if (!folder) return;
    r.folder = folder;
    folder->ids.push_back(registration);
    --s.lost;
    // The file may have been written while nobody watched.
    r.flag->store(true);
}

void Notifier::unwatch(std::uint64_t registration) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    auto found = s.registrations.find(registration);
    if (found == s.registrations.end()) return;
    State::Folder* folder = found->second.folder;
    s.registrations.erase(found);
    if (!folder) {
        --s.lost;
        return;
    }
    std::erase(folder->ids, registration);
    if (folder->ids.empty()) s.close_folder(folder);
}

} // namespace stowhold::platform
