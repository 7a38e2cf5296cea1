/*
 * Answers file dialogs from queued replies instead of showing any, and records each call with its
 * folder.
 */
#include "toolkit/dialogs.hpp"

namespace toolkit {

std::optional<std::filesystem::path> ScriptedDialogs::open_file(const std::filesystem::path& folder) {
    calls_.push_back({Kind::Open, folder, {}});
    // With no reply left the result is nullopt, yet the call is already recorded.
    if (open_answers_.empty()) return std::nullopt;
    auto answer = std::move(open_answers_.front());
    open_answers_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedDialogs::save_file(const std::filesystem::path& folder,
                                                                std::string_view suggested_name) {
    calls_.push_back({Kind::Save, folder, std::string(suggested_name)});
    // Save replies have their own queue, so open calls never use them up.
    if (save_answers_.empty()) return std::nullopt;
    auto answer = std::move(save_answers_.front());
    save_answers_.pop_front();
    return answer;
}

} // namespace toolkit
