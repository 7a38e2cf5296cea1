#pragma once
// Starting a helper program with extra environment variables and its standard
// output in a file, then waiting for it to stop, end or be killed.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace stowhold_test {

class Child {
public:
    // Runs `args` with the environment changed by `env` (a value of nullopt
    // removes the variable); standard output goes to `out`.
    Child(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
          const std::filesystem::path& out) {
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != entry.npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : env) {
            if (value)
                vars[name] = *value;
            else
                vars.erase(name);
        }
        std::vector<std::string> env_text;
        for (const auto& [name, value] : vars) env_text.push_back(name + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args_copy = args;
        for (auto& a : args_copy) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits until the child stops itself or ends. True when it stopped.
    bool wait_stopped() {
        int status = 0;
        if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
        if (WIFSTOPPED(status)) return true;
        ended_ = true;
        status_ = status;
        return false;
    }
    void resume() { ::kill(pid_, SIGCONT); }
    void kill() { ::kill(pid_, SIGKILL); }
    // Waits for the end; the wait status.
    int wait() {
        if (!ended_) {
            ::waitpid(pid_, &status_, 0);
            ended_ = true;
        }
        return status_;
    }
    bool exited_cleanly() { return WIFEXITED(wait()) && WEXITSTATUS(status_) == 0; }

    // What the child has open, as the system names it: a path, and for a
    // file with no name left, "<folder>/#<inode> (deleted)".
    std::vector<std::string> open_files() const {
        std::vector<std::string> files;
        std::error_code ec;
        const std::filesystem::path fds = "/proc/" + std::to_string(pid_) + "/fd";
        for (auto it = std::filesystem::directory_iterator(fds, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            std::error_code link_ec;
            const auto target = std::filesystem::read_symlink(it->path(), link_ec);
            if (!link_ec) files.push_back(target.string());
        }
        return files;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

} // namespace stowhold_test
