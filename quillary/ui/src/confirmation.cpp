#include "confirmation.hpp"

#include "framewick/confirm.hpp"
#include "toolkit/context.hpp"

#include <string>
#include <variant>

namespace quillary {

std::optional<ConfirmAnswer> confirmation_ui(const EditorApp& app) {
    if (!app.pending()) return std::nullopt;
    const Confirm& pending = *app.pending();
    const char* question = std::holds_alternative<confirm::Quit>(pending)       ? "Quit anyway?"
                           : std::holds_alternative<confirm::CloseTab>(pending) ? "Close it anyway?"
                                                                                : "Discard them and reload from disk?";
    std::string names;
    for (std::size_t i : app.pending_tabs()) names += (names.empty() ? "" : ", ") + app.tab(i).title();
    const std::string message = "Unsaved changes in " + names + ".\n" + question;

    const auto answer = framewick::confirm::confirm_unsaved(toolkit::context(), message);
    if (!answer) return std::nullopt;
    using Answer = framewick::confirm::UnsavedAnswer;
    switch (*answer) {
    case Answer::Save: return ConfirmAnswer::Save;
    case Answer::Discard: return ConfirmAnswer::Discard;
    case Answer::Cancel: return ConfirmAnswer::Cancel;
    }
    return std::nullopt;
}

} // namespace quillary
