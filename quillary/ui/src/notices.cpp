#include "notices.hpp"

#include "toolkit/context.hpp"
#include "toolkit/input.hpp"
#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"
#include "toolkit/text_edit.hpp"

#include "stowhold/path.hpp"
#include "stowhold/utf8.hpp"

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

#include <optional>
#include <string>

namespace quillary {

namespace {

using toolkit::Key;

// The answer to the changed-elsewhere notice.
enum class ElsewhereChoice { TakeTheirs, KeepMine };

// A frame in the warning colour around `content`: a faint fill, a thin line.
template <class F>
void notice_frame(F&& content) {
    constexpr float margin = 8.0f;
    const ImVec4 warning = toolkit::style().warning_text;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;

    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
    ImGui::BeginGroup();
    {
        toolkit::StyleColors text(ImGuiCol_Text, warning);
        ImGui::PushTextWrapPos(right - margin - ImGui::GetWindowPos().x);
        content();
        ImGui::PopTextWrapPos();
    }
    ImGui::EndGroup();
    const ImVec2 end(right, ImGui::GetItemRectMax().y + margin);

    draw->ChannelsSetCurrent(0);
    // The warning colour at a tenth of its strength.
    ImVec4 fill = warning;
    fill.w *= 0.1f;
    draw->AddRectFilled(start, end, ImGui::ColorConvertFloat4ToU32(fill), 3.0f);
    draw->AddRect(start, end, ImGui::ColorConvertFloat4ToU32(warning), 3.0f, 0, 1.0f);
    draw->ChannelsMerge();

    ImGui::SetCursorScreenPos(ImVec2(start.x, end.y));
    ImGui::Dummy(ImVec2(end.x - start.x, 0.0f));
}

bool button_with_hover(const char* label, const char* hover) {
    bool clicked = false;
    {
        // A button is a control, in the theme's text like every other; the
        // warning colour would not read on its fill under the pointer.
        const toolkit::StyleColors ink(ImGuiCol_Text, toolkit::style().imgui.Colors[ImGuiCol_Text]);
        clicked = ImGui::Button(label);
    }
    if (toolkit::marking()) toolkit::mark(std::string("notice.") + label);
    toolkit::hover_text(hover);
    return clicked;
}

// The file changed on disk while there are edits here; R, O and M answer it
// while no field has the keyboard and no dialog is open. The keys that
// answered are consumed: the overwrite dialog an O opens must not take the
// same press as its own answer.
std::optional<ConflictChoice> disk_conflict_ui(const Tab& tab, bool mergeable, bool keys) {
    std::optional<ConflictChoice> choice;
    if (keys && !toolkit::keyboard_focus()) {
        toolkit::input().consume_keys([&](const toolkit::KeyPress& press) {
            if (press.modifiers.ctrl || press.modifiers.shift || press.modifiers.alt || press.modifiers.super ||
                press.modifiers.command)
                return false;
            if (press.key == Key::R) choice = ConflictChoice::ReloadFromDisk;
            else if (press.key == Key::O) choice = ConflictChoice::Overwrite;
            else if (press.key == Key::M) choice = ConflictChoice::Merge;
            else return false;
            return true;
        });
    }
    notice_frame([&] {
        const std::string text =
            tab.unreadable_from_the_start()
                ? tab.title() + " cannot be read here: " + tab.unreadable_cause() +
                      ". Nothing of it is shown, and saving is blocked so that it is not overwritten; "
                      "overwriting it asks first."
            : tab.disk_unreadable()
                ? tab.title() + " was changed by another program and can no longer be read here: " +
                      tab.unreadable_cause() +
                      ". The last readable version is shown. Saving is blocked until you choose."
                : tab.title() + " was changed by another program, and you have unsaved changes here. "
                                "Saving is blocked until you choose.";
        ImGui::TextWrapped("%s", text.c_str());
        if (button_with_hover("Reload from disk (R)", "Throw away your changes and take the version on disk"))
            choice = ConflictChoice::ReloadFromDisk;
        ImGui::SameLine();
        if (button_with_hover("Overwrite the file (O)", "Throw away the other program's changes and write yours"))
            choice = ConflictChoice::Overwrite;
        if (mergeable) {
            ImGui::SameLine();
            if (button_with_hover("Merge both (M)", "Combine the other program's changes with yours"))
                choice = ConflictChoice::Merge;
        } else if (tab.weighed_for() > std::chrono::milliseconds(300)) {
            // A large file takes a moment: the button comes once it is known
            // that the two merge. (A small one, at once: no flicker.)
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted("Working out whether the two merge\xE2\x80\xA6");
        }
    });
    return choice;
}

// Another tab on the file published a text this one has not taken.
std::optional<ElsewhereChoice> changed_elsewhere_ui(const Tab& tab) {
    std::optional<ElsewhereChoice> choice;
    notice_frame([&] {
        const std::string text = tab.title() + " was changed in another panel. Your next edit overwrites it.";
        ImGui::TextWrapped("%s", text.c_str());
        if (button_with_hover("Take their version", "Throw away your changes here and take the other panel's"))
            choice = ElsewhereChoice::TakeTheirs;
        ImGui::SameLine();
        if (button_with_hover("Keep mine", "Throw away the other panel's version and keep yours"))
            choice = ElsewhereChoice::KeepMine;
    });
    return choice;
}

// The file is gone from disk: the tab holds the only copy of its text.
void deleted_ui(const Tab& tab) {
    notice_frame([&] {
        const std::string text = tab.title() +
                                 " was deleted on disk. Its text is only here now: save to write the file "
                                 "again, or close the tab to let it go.";
        ImGui::TextWrapped("%s", text.c_str());
    });
}

// "14:02 on 2026-12-16", in local time.
std::string local_time(std::int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    // The interface thread is the only one that asks.
    const std::tm* parts = std::localtime(&t);
    if (!parts) return "an unknown time";
    char text[64];
    std::strftime(text, sizeof text, "%H:%M on %Y-%m-%d", parts);
    return text;
}

// Work a run that ended abnormally kept: recover it, look at the file as it
// is, or throw the work away.
std::optional<RecoveryChoice> recovery_ui(const RecoveryOffer& offer) {
    std::optional<RecoveryChoice> choice;
    const toolkit::IdScope id(static_cast<int>(offer.id));
    notice_frame([&] {
        std::string text;
        if (offer.file) {
            const std::string path = stowhold::replace_invalid_utf8(offer.file->string());
            const auto name = stowhold::file_name_of(*offer.file);
            text = "Unsaved work on " + (name ? stowhold::replace_invalid_utf8(name->string()) : path) + " (" + path +
                   ") was kept at " + local_time(offer.kept_unix) + " by a run of quillary that ended abnormally.";
            if (offer.file_changed) text += " The file has changed on disk since.";
        } else {
            text = "Unsaved work in an untitled tab was kept at " + local_time(offer.kept_unix) +
                   " by a run of quillary that ended abnormally.";
        }
        ImGui::TextWrapped("%s", text.c_str());
        if (button_with_hover("Recover", "Open it with the work kept, as unsaved changes"))
            choice = RecoveryChoice::Recover;
        if (offer.file && !offer.file_shown) {
            ImGui::SameLine();
            if (button_with_hover("Show the file as it is", "Open the file without the work kept; this stays"))
                choice = RecoveryChoice::ShowFile;
        }
        ImGui::SameLine();
        if (button_with_hover("Discard", "Throw the work kept away")) choice = RecoveryChoice::Discard;
    });
    return choice;
}

// A save, reload or edit failed; true once the user has read why.
bool failure_ui(const std::string& failure) {
    bool read = false;
    notice_frame([&] {
        ImGui::TextWrapped("%s", failure.c_str());
        read = button_with_hover("OK##failure", "Hide this notice");
    });
    return read;
}

// True once the user has read it.
bool unwatched_ui(const Tab& tab) {
    bool read = false;
    notice_frame([&] {
        const std::string text = tab.title() +
                                 ": its folder cannot be watched, so changes other programs make to it are "
                                 "noticed only when you save.";
        ImGui::TextWrapped("%s", text.c_str());
        read = button_with_hover("OK", "Hide this notice");
    });
    return read;
}

} // namespace

void notices_ui(EditorApp& app) {
    // Offers are the app's, not a tab's: shown whichever tab is active.
    std::optional<std::pair<std::uint64_t, RecoveryChoice>> recovery;
    for (const RecoveryOffer& offer : app.recovery_offers()) {
        if (const auto choice = recovery_ui(offer)) recovery.emplace(offer.id, *choice);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
    }
    // After the list is drawn: the answer changes it.
    if (recovery) app.answer_recovery(recovery->first, recovery->second);

    const Tab* tab = app.active_tab();
    if (!tab) return;
    if (const auto& failure = tab->failure()) {
        const bool read = failure_ui(*failure);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        if (read) app.dismiss_failure();
    }
    if (tab->deleted_on_disk()) {
        deleted_ui(*tab);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
    }
    if (const auto mergeable = tab->conflict()) {
        const auto choice = disk_conflict_ui(*tab, *mergeable, !app.pending());
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        if (choice) app.resolve_conflict(*choice);
    }
    if (tab->changed_elsewhere()) {
        const auto choice = changed_elsewhere_ui(*tab);
        ImGui::Separator();
        if (choice == ElsewhereChoice::TakeTheirs) app.take_their_version();
        if (choice == ElsewhereChoice::KeepMine) app.keep_mine();
    }
    if (tab->unwatched_notice()) {
        const bool read = unwatched_ui(*tab);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        if (read) app.dismiss_unwatched_notice();
    }
}

} // namespace quillary
