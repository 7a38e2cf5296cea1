#pragma once
// The file-system change notifier behind every Watcher. One instance and one
// thread serve all watchers: the system allows few notifier instances per
// user, and an editor may have many files open.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace stowhold::platform {

class Notifier {
public:
    using Flag = std::shared_ptr<std::atomic<bool>>;

    // The notifier in use, started when there is none; no value when the
    // system refuses one. It stops when the last watcher lets go of it.
    static std::shared_ptr<Notifier> shared();

    // Raises `flag` whenever `name`, directly inside `dir`, is created,
    // written or renamed onto, and on any error of the notifier. Returns the
    // registration, or no value when the folder cannot be watched.
    std::optional<std::uint64_t> watch(const std::filesystem::path& dir, std::string name, Flag flag);
    void unwatch(std::uint64_t registration);
    // When the folder of a registration went away, watches it again if it is
    // back (raising the flag, since its file may have changed meanwhile).
    // Cheap when no watch was lost.
    void restore(std::uint64_t registration);

    // For tests: while held, the notifier thread reads no events, so that
    // they pile up in the system's queue.
    static void hold_for_testing(bool held);

    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

private:
    struct State;
    explicit Notifier(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace stowhold::platform
