#include "confirmation.hpp"

#include "framewick/confirm.hpp"
#include "toolkit/context.hpp"

#include <string>
#include <variant>

namespace quillary {

namespace {

// Why the saves the dialog started did not happen, one line each.
std::string failures_of(const EditorApp& app) {
    std::string lines;
    for (std::size_t i : app.pending_tabs())
        if (const auto& failure = app.tab(i).failure()) lines += "\n" + *failure;
    return lines;
}

std::optional<ConfirmAnswer> overwrite_ui(const EditorApp& app) {
    const auto tabs = app.pending_tabs();
    if (tabs.empty()) return ConfirmAnswer::Cancel; // the tab went away meanwhile
    const Tab& tab = app.tab(tabs.front());
    const std::string message = "Write the text shown here over " + tab.title() + "?\nThe file cannot be read here: " +
                                tab.unreadable_cause() + ". What it holds now is kept as its first backup.";
    const auto answer = framewick::confirm::confirm_overwrite(toolkit::context(), message);
    if (!answer) return std::nullopt;
    return *answer == framewick::confirm::OverwriteAnswer::Overwrite ? ConfirmAnswer::Overwrite
                                                                     : ConfirmAnswer::Cancel;
}

} // namespace

std::optional<ConfirmAnswer> confirmation_ui(const EditorApp& app) {
    if (!app.pending()) return std::nullopt;
    const Confirm& pending = *app.pending();
    if (std::holds_alternative<confirm::Overwrite>(pending)) return overwrite_ui(app);
    const char* question = std::holds_alternative<confirm::Quit>(pending)       ? "Quit anyway?"
                           : std::holds_alternative<confirm::CloseTab>(pending) ? "Close it anyway?"
                                                                                : "Discard them and reload from disk?";
    std::string names;
    for (std::size_t i : app.pending_tabs()) names += (names.empty() ? "" : ", ") + app.tab(i).title();
    const std::string message = "Unsaved changes in " + names + ".\n" + question + failures_of(app);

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
