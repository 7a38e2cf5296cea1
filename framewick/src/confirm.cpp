/*
 * Asks the user a question in a fixed, centred or top-aligned window and returns the answer given
 * in this frame, or nothing while there is none. Each dialog function first takes its shortcut
 * keys from the frame's input, then places and draws the window, where a clicked button replaces
 * an answer from the keys. No state is kept here between frames, so the caller has to call again
 * each frame until an answer comes.
 */
#include "framewick/confirm.hpp"

#include "toolkit/mark.hpp"
#include "toolkit/scopes.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace framewick::confirm {
namespace {

using toolkit::Key;
using toolkit::KeyPress;

// The position is set anew in every frame and the size follows the content, so the user can change
// neither and ImGui has nothing worth saving in its settings.
constexpr ImGuiWindowFlags dialog_flags =
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

// Consumes the first fresh press of `key` that `accept` allows; held keys
// repeating do not answer a dialog that appeared under them.
template <class Accept>
bool take_press(toolkit::FrameInput& input, Key key, Accept accept) {
    bool found = false;
    // Once found is set the filter refuses further matches, so a second press of the same key in
    // one frame is not taken by this call.
    input.consume_keys([&](const KeyPress& press) {
        if (found || press.key != key || press.repeat || !accept(press)) return false;
        found = true;
        return true;
    });
    return found;
}

// With a modifier held the press is left in the input: Ctrl+S does not answer Save.
bool bare(const KeyPress& press) { return !press.modifiers.any(); }
// Used for Escape, which cancels whatever modifiers are held.
bool any_modifiers(const KeyPress&) { return true; }

// Long messages and file names wrap instead of widening the window past the
// screen.
float wrap_width() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Four fifths of the work area within fixed bounds: 700 wide gives 560, 1920 gives 1536 and is
    // cut to 640, and 200 gives 160 and is raised to 200.
    return std::clamp(viewport->WorkSize.x * 0.8f, 200.0f, 640.0f);
}

void label(std::string_view text) {
    // ImGui takes the wrap position in window coordinates, not as a width, hence the cursor's x is
    // added.
    const toolkit::TextWrapPos wrap(ImGui::GetCursorPosX() + wrap_width());
    // Passing both ends means the view needs no terminating zero, and a % in a file name is drawn
    // as it stands.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

// Dialogs are floating windows: they take the floating-window fill, which
// ImGui otherwise reserves for popups.
toolkit::StyleColors floating_fill() {
    // ImGui reads WindowBg when the window begins, so the caller has to keep the returned object
    // alive until its Window has been constructed.
    return toolkit::StyleColors(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
}

} // namespace

// Keys are taken before the window is begun, so they answer even in a frame where its contents are
// skipped.
std::optional<UnsavedAnswer> confirm_unsaved(toolkit::Context& context, std::string_view message) {
    std::optional<UnsavedAnswer> answer;
    toolkit::FrameInput& input = context.input();
    // Later tests win: D over S over Escape.
    if (take_press(input, Key::Escape, any_modifiers)) answer = UnsavedAnswer::Cancel;
    if (take_press(input, Key::S, bare)) answer = UnsavedAnswer::Save;
    if (take_press(input, Key::D, bare)) answer = UnsavedAnswer::Discard;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot (0.5, 0.5) puts the window's middle, not its corner, on the centre. Doing this in
    // every frame keeps it centred when the message changes its size.
    ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Declared before the window so that the colour is in force when it begins; destruction runs
    // in reverse, ending the window before the colour is popped.
    const toolkit::StyleColors fill = floating_fill();
    const toolkit::Window window("Unsaved changes", dialog_flags);
    // Nothing is drawn in this case, but an answer from the keys still counts.
    if (!window) return answer;

    label(message);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    if (ImGui::Button("Cancel (Esc)")) answer = UnsavedAnswer::Cancel;
    toolkit::mark("confirm_unsaved.cancel");
    ImGui::SameLine();
    if (ImGui::Button("Save (S)")) answer = UnsavedAnswer::Save;
    toolkit::mark("confirm_unsaved.save");
    ImGui::SameLine();
    if (ImGui::Button("Discard (D)")) answer = UnsavedAnswer::Discard;
    toolkit::mark("confirm_unsaved.discard");
    return answer;
}

// Same course as confirm_unsaved with two answers. If Escape and O arrive in one frame, both
// presses are taken and O, tested last, wins.
std::optional<OverwriteAnswer> confirm_overwrite(toolkit::Context& context, std::string_view message) {
    std::optional<OverwriteAnswer> answer;
    toolkit::FrameInput& input = context.input();
    if (take_press(input, Key::Escape, any_modifiers)) answer = OverwriteAnswer::Cancel;
    if (take_press(input, Key::O, bare)) answer = OverwriteAnswer::Overwrite;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const toolkit::StyleColors fill = floating_fill();
    const toolkit::Window window("Overwrite the file?", dialog_flags);
    if (!window) return answer;

    label(message);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    if (ImGui::Button("Cancel (Esc)")) answer = OverwriteAnswer::Cancel;
    toolkit::mark("confirm_overwrite.cancel");
    ImGui::SameLine();
    if (ImGui::Button("Overwrite (O)")) answer = OverwriteAnswer::Overwrite;
    toolkit::mark("confirm_overwrite.overwrite");
    return answer;
}

// Here S means SaveAnyway, which is tested last and so wins over F, which in turn wins over
// Escape.
std::optional<ChangingRowsAnswer> confirm_changing_rows(toolkit::Context& context, std::string_view message) {
    std::optional<ChangingRowsAnswer> answer;
    toolkit::FrameInput& input = context.input();
    if (take_press(input, Key::Escape, any_modifiers)) answer = ChangingRowsAnswer::Cancel;
    if (take_press(input, Key::F, bare)) answer = ChangingRowsAnswer::ShowFirst;
    if (take_press(input, Key::S, bare)) answer = ChangingRowsAnswer::SaveAnyway;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const toolkit::StyleColors fill = floating_fill();
    const toolkit::Window window("Some rows will change", dialog_flags);
    if (!window) return answer;

    label(message);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    if (ImGui::Button("Cancel (Esc)")) answer = ChangingRowsAnswer::Cancel;
    toolkit::mark("confirm_changing_rows.cancel");
    ImGui::SameLine();
    if (ImGui::Button("Show the first (F)")) answer = ChangingRowsAnswer::ShowFirst;
    toolkit::mark("confirm_changing_rows.show_first");
    ImGui::SameLine();
    if (ImGui::Button("Save anyway (S)")) answer = ChangingRowsAnswer::SaveAnyway;
    toolkit::mark("confirm_changing_rows.save_anyway");
    return answer;
}

// Escape is not read and there is no cancel button: the only answers are Reload and Overwrite, and
// O wins over R when both are pressed in one frame.
std::optional<ConflictAnswer> resolve_conflict(toolkit::Context& context, std::string_view name) {
    std::optional<ConflictAnswer> answer;
    toolkit::FrameInput& input = context.input();
    if (take_press(input, Key::R, bare)) answer = ConflictAnswer::Reload;
    if (take_press(input, Key::O, bare)) answer = ConflictAnswer::Overwrite;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot (0.5, 0) hangs the window by the middle of its top edge, 40 below the top of the
    // work area: in an area 1280 wide starting at (0, 0) that point is (640, 40).
    ImGui::SetNextWindowPos(ImVec2(viewport->GetWorkCenter().x, viewport->WorkPos.y + 40.0f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    const toolkit::StyleColors fill = floating_fill();
    const toolkit::Window window("File changed on disk", dialog_flags);
    if (!window) return answer;

    // A string_view cannot be appended to, so the sentence is built in a string of its own, which
    // outlives the label call.
    std::string text(name);
    text += " was changed by another program while you have unsaved edits.";
    label(text);
    label("Choose which version to keep.");
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    if (ImGui::Button("Reload from disk (R)")) answer = ConflictAnswer::Reload;
    toolkit::mark("resolve_conflict.reload");
    toolkit::hover_text("Discard your unsaved edits and load the version on disk");
    ImGui::SameLine();
    if (ImGui::Button("Overwrite the file (O)")) answer = ConflictAnswer::Overwrite;
    toolkit::mark("resolve_conflict.overwrite");
    toolkit::hover_text("Write your version over the change on disk");
    return answer;
}

} // namespace framewick::confirm
