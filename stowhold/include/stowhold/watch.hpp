#pragma once
// Tells a document that its file may have changed on disk: a flag raised by
// the file-system change notifier, read and cleared by the document's poll.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace stowhold {

namespace platform {
class Notifier;
}

class Watcher {
public:
    // Watches the folder that holds `file` (not its subfolders) for the
    // creation, modification, removal or change of permissions of that one
    // name, including renames onto it and away.
    // For a symbolic link, the file it leads to is watched as well, since that
    // is the file saves replace. No value when the path has no file name or
    // its folder cannot be watched (for example, it does not exist).
    static std::optional<Watcher> create(const std::filesystem::path& file);

    Watcher(Watcher&& other) noexcept;
    Watcher& operator=(Watcher&& other) noexcept;
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    // Stops watching at once; never waits for the notifier.
    ~Watcher();

    // Raises the flag, so that the next poll examines the file again.
    void rearm();
    // Reads and clears the flag in one step. A folder that went away and is
    // back is watched again first (which raises the flag).
    bool take_change();
    // Reads the flag and leaves it as it is.
    bool pending() const;

private:
    Watcher(std::shared_ptr<platform::Notifier> notifier, std::shared_ptr<std::atomic<bool>> changed);
    void release();

    std::shared_ptr<platform::Notifier> notifier_;
    std::vector<std::uint64_t> watches_;
    std::shared_ptr<std::atomic<bool>> changed_;
};

} // namespace stowhold
