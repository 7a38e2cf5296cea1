#pragma once
// Native file dialogs: open one file, save a file. Both block until the user
// answers and return the chosen path, or nothing when cancelled.
//
//     if (auto path = toolkit::context().dialogs().open_file(folder)) open(*path);
//
// The window shell installs the system's dialogs (src/native_dialogs.hpp); the
// test harness installs `ScriptedDialogs`, which answers from a script and
// records every call:
//
//     auto& dialogs = harness.dialogs();
//     dialogs.answer_save("/tmp/x/new.txt");
//     ... run the code that asks ...
//     EXPECT_EQ(dialogs.calls()[0].suggested_name, "untitled.txt");

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Asks for one existing file, starting in `folder` (ignored when empty or
    // not a folder).
    virtual std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder) = 0;
    // Asks where to save, starting in `folder` with `suggested_name` filled in.
    // The user confirms overwriting an existing file inside the dialog.
    virtual std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                           std::string_view suggested_name) = 0;
};

class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Open, Save };
    struct Call {
        Kind kind;
        std::filesystem::path folder;
        std::string suggested_name; // empty for Open
    };

    // Queues the answer of the next open (or save) dialog; std::nullopt
    // answers "cancelled". With nothing queued a dialog is cancelled.
    void answer_open(std::optional<std::filesystem::path> answer) { open_answers_.push_back(std::move(answer)); }
    void answer_save(std::optional<std::filesystem::path> answer) { save_answers_.push_back(std::move(answer)); }

    const std::vector<Call>& calls() const { return calls_; }
    // Answers queued but not asked for yet.
    std::size_t unused_answers() const { return open_answers_.size() + save_answers_.size(); }

    std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder) override;
    std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                   std::string_view suggested_name) override;

private:
    std::deque<std::optional<std::filesystem::path>> open_answers_;
    std::deque<std::optional<std::filesystem::path>> save_answers_;
    std::vector<Call> calls_;
};

} // namespace toolkit
