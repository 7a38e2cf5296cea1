/*
 * Asks the question the editor is waiting on and translates the dialog's answer into a
 * ConfirmAnswer. The kind of pending confirmation picks the dialog: overwriting an unreadable file
 * and saving rows that would change have their own, while quitting, closing a tab and reloading
 * share the unsaved-changes one. The app is only read; the caller hands the answer back to it.
 */
#include "confirmation.hpp"

#include "framewick/confirm.hpp"
#include "toolkit/context.hpp"

#include <string>
#include <variant>

namespace quillary {

namespace {

// Why the saves the dialog started did not happen, one line each.
std::string failures_of(const EditorApp& app) {
    // Each failure brings its own leading line break, so the result can be appended straight to
    // the question and adds nothing when no tab has failed.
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
    // Only an explicit Overwrite leads to writing; any other answer counts as Cancel.
    return *answer == framewick::confirm::OverwriteAnswer::Overwrite ? ConfirmAnswer::Overwrite
                                                                     : ConfirmAnswer::Cancel;
}

// Where a row is, in words: "the key of entry 3 of Settings › Colours".
std::string place_of(const Document& document, const ChangingRow& row) {
    std::string section;
    const SharedList<Section>* list = &document.sections;
    // Goes down one level per index, collecting names. Section {0, 2} with entry index 0 gives
    // "entry 1 of A › B", where A is the first top-level section and B its third child. An index
    // past the end stops the walk, leaving the names found so far.
    for (std::size_t index : row.section) {
        if (index >= list->size()) break;
        const Section& s = (*list)[index];
        section += (section.empty() ? "" : " \u203a ") + s.name;
        list = &s.sections;
    }
    // A row without an entry is a section's header; entry indices count from 0, the words from 1.
    if (!row.entry) return "the header of " + section;
    const std::string entry = "entry " + std::to_string(*row.entry + 1);
    return row.section.empty() ? entry + " at the top" : entry + " of " + section;
}

std::optional<ConfirmAnswer> changing_rows_ui(const EditorApp& app, const confirm::ChangingRows& rows) {
    const auto tabs = app.pending_tabs();
    if (tabs.empty()) return ConfirmAnswer::Cancel; // the tab went away meanwhile
    const Tab& tab = app.tab(tabs.front());
    const std::string count = rows.count == 1 ? "1 row" : std::to_string(rows.count) + " rows";
    // The wording follows the count, but only the first row is located and shown as it would read
    // back. With three rows the text runs "3 rows of … as they stand", then "The first, entry 1 at
    // the top, will be saved as:".
    const std::string message = count + " of " + tab.title() +
                                (rows.count == 1 ? " will not read back as it stands" : " will not read back as they stand") +
                                ": the format has no escapes for line breaks, blanks in keys or a leading "
                                "\u201c#\u201d.\n" +
                                (rows.count == 1 ? "It" : "The first") + ", " + place_of(tab.document(), rows.first) +
                                ", will be saved as:\n" + rows.first.reads_back_as;
    const auto answer = framewick::confirm::confirm_changing_rows(toolkit::context(), message);
    // No answer yet: the confirmation stays pending, and the dialog is drawn again when the caller
    // next asks.
    if (!answer) return std::nullopt;
    using Answer = framewick::confirm::ChangingRowsAnswer;
    switch (*answer) {
    case Answer::SaveAnyway: return ConfirmAnswer::SaveAnyway;
    case Answer::ShowFirst: return ConfirmAnswer::ShowFirst;
    case Answer::Cancel: return ConfirmAnswer::Cancel;
    }
    return std::nullopt;
}

} // namespace

std::optional<ConfirmAnswer> confirmation_ui(const EditorApp& app) {
    if (!app.pending()) return std::nullopt;
    const Confirm& pending = *app.pending();
    if (std::holds_alternative<confirm::Overwrite>(pending)) return overwrite_ui(app);
    if (const auto* rows = std::get_if<confirm::ChangingRows>(&pending)) return changing_rows_ui(app, *rows);
    // The reload question is the fallback for whatever kind is left, so a new alternative of
    // Confirm needs its own branch before it.
    const char* question = std::holds_alternative<confirm::Quit>(pending)       ? "Quit anyway?"
                           : std::holds_alternative<confirm::CloseTab>(pending) ? "Close it anyway?"
                                                                                : "Discard them and reload from disk?";
    std::string names;
    // Tabs "a" and "b" are named as "a, b": the separator goes before every name but the first.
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
