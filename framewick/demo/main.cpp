// A small program that shows every framewick piece in a real window, in the
// dressed theme, for trying by hand and for the screenshot test:
//   - a top bar with the save indicator, an outline panel on the left
//     painted in the teal accent with the accent palette, the file tab strip
//     and a status bar at the bottom, and a document area in the middle;
//   - both dialogs open at start: S, D or Escape answer the unsaved-changes
//     dialog, R or O the conflict dialog; each answer closes its dialog and
//     goes into the status bar and the window title;
//   - Ctrl+L switches between the dark and the light theme, Ctrl+Q quits;
//   - with --light it starts in the light theme.

#include "framewick/accent.hpp"
#include "framewick/confirm.hpp"
#include "framewick/panel.hpp"
#include "framewick/save.hpp"
#include "framewick/tabs.hpp"

#include <toolkit/color.hpp>
#include <toolkit/fonts.hpp>
#include <toolkit/shell.hpp>

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using framewick::accent::Accent;
using framewick::tabs::FileTab;
using framewick::tabs::TabAction;
using toolkit::Key;

const char* accent_name(Accent kind) {
    switch (kind) {
    case Accent::Blue: return "Blue";
    case Accent::Violet: return "Violet";
    case Accent::Green: return "Green";
    case Accent::Amber: return "Amber";
    case Accent::Teal: return "Teal";
    case Accent::Neutral: return "Neutral";
    }
    return "";
}

class Demo final : public toolkit::App {
public:
    void ui(toolkit::Frame& frame) override {
        toolkit::Context& context = frame.context();
        const bool light = context.theme() == toolkit::Theme::Light;
        if (framewick::command_pressed(toolkit::input(), Key::Q, false)) frame.close();
        if (framewick::command_pressed(toolkit::input(), Key::L, false))
            context.set_theme(light ? toolkit::Theme::Dark : toolkit::Theme::Light);

        framewick::top("toolbar").show([&] {
            if (auto request = framewick::save::save_indicator(tabs_[active_].modified))
                status_ = *request == framewick::save::SaveRequest::Save ? "Save requested" : "Save As requested";
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("framewick demo");
        });

        framewick::bottom("status").show([&] {
            ImGui::AlignTextToFramePadding();
            ImGui::Text("%s  \xE2\x80\x94  keyboard goes to: %s", status_.c_str(), keyboard_);
        });

        // The strip sits at the bottom, where the conflict dialog does not
        // cover it.
        framewick::bottom("tabs").show([&] {
            if (auto action = framewick::tabs::file_tabs(tabs_, active_)) act(*action);
        });

        framewick::left("outline").default_size(230.0f).show([&] {
            const auto scope = framewick::accent::apply(Accent::Teal, 1.0f, light);
            if (framewick::is_active()) keyboard_ = "outline";
            palette(light);
        });

        {
            const ImGuiID id = ImGui::GetID("document");
            ImGui::BeginChild(id, ImGui::GetContentRegionAvail(), false, ImGuiWindowFlags_None);
            if (framewick::is_active()) keyboard_ = "document";
            document();
            ImGui::EndChild();
        }

        if (ask_unsaved_) {
            if (auto answer = framewick::confirm::confirm_unsaved(
                    context, "notes.txt has unsaved changes.\nSave them before closing?")) {
                const char* names[] = {"Save", "Discard", "Cancel"};
                answered(names[static_cast<int>(*answer)]);
                ask_unsaved_ = false;
            }
        }
        if (ask_conflict_) {
            if (auto answer = framewick::confirm::resolve_conflict(context, "todo.md")) {
                answered(*answer == framewick::confirm::ConflictAnswer::Reload ? "Reload" : "Overwrite");
                ask_conflict_ = false;
            }
        }
        frame.set_title(title_);
    }

private:
    void act(const TabAction& action) {
        switch (action.kind) {
        case TabAction::Kind::Select: active_ = action.index; break;
        case TabAction::Kind::Close:
            if (tabs_.size() > 1) {
                tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(action.index));
                if (active_ >= tabs_.size() || active_ > action.index) active_ = active_ > 0 ? active_ - 1 : 0;
            }
            break;
        case TabAction::Kind::New:
            tabs_.push_back({"untitled " + std::to_string(++untitled_)});
            active_ = tabs_.size() - 1;
            break;
        }
        status_ = "Tab: " + tabs_[active_].title;
    }

    void answered(const std::string& answer) {
        status_ = "Answer: " + answer;
        title_ = "framewick demo \xE2\x80\x94 " + answer;
    }

    static void palette(bool light) {
        {
            const toolkit::FontScope heading(toolkit::TextStyle::Heading);
            ImGui::TextUnformatted("Accents");
        }
        ImDrawList* draw = ImGui::GetWindowDrawList();
        for (Accent kind : framewick::accent::all_accents) {
            const tintkit::Color fill = framewick::accent::filled(kind, 1.0f, light);
            const tintkit::Color ink = framewick::accent::on_filled(kind, 1.0f, light);
            const tintkit::Color text = framewick::accent::accent(kind, 1.0f, light);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const ImVec2 chip(76.0f, ImGui::GetFrameHeight());
            draw->AddRectFilled(at, ImVec2(at.x + chip.x, at.y + chip.y), toolkit::to_imgui(fill), 6.0f);
            draw->AddText(ImVec2(at.x + 8, at.y + (chip.y - ImGui::GetFontSize()) / 2), toolkit::to_imgui(ink),
                          accent_name(kind));
            ImGui::Dummy(chip);
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(toolkit::to_vec4(text), "%s text", accent_name(kind));
        }
        ImGui::Spacing();
        static bool check = true;
        ImGui::Checkbox("Outline on", &check);
        ImGui::Button("Accent button");
    }

    static void document() {
        {
            const toolkit::FontScope heading(toolkit::TextStyle::Heading);
            ImGui::TextUnformatted("# Project notes");
        }
        ImGui::TextUnformatted("owner  Ada");
        ImGui::TextUnformatted("status  drafting");
        ImGui::Separator();
        static char name[64] = "notes.txt";
        ImGui::SetNextItemWidth(280.0f);
        ImGui::InputText("Name", name, sizeof name);
        static float size = 0.4f;
        ImGui::SetNextItemWidth(280.0f);
        ImGui::SliderFloat("Size", &size, 0.0f, 1.0f);
        ImGui::Button("Button");
        ImGui::SameLine();
        ImGui::SmallButton("Small");
        {
            const toolkit::FontScope small(toolkit::TextStyle::Small);
            ImGui::TextDisabled("Small print in the small text style.");
        }
    }

    std::vector<FileTab> tabs_{
        {"notes.txt", true, false},
        {"todo.md", false, false},
        {"a-very-long-file-name-for-the-strip.txt", false, false},
        {"archive.txt", false, true},
        {"changelog-of-the-year.md", true, false},
        {"readme.txt", false, false},
        {"schema.txt.schema", false, true},
    };
    std::size_t active_ = 0;
    int untitled_ = 0;
    std::string status_ = "Ready";
    const char* keyboard_ = "nobody yet";
    std::string title_ = "framewick demo";
    bool ask_unsaved_ = true;
    bool ask_conflict_ = true;
};

} // namespace

int main(int argc, char** argv) {
    const bool light = argc > 1 && std::strcmp(argv[1], "--light") == 0;
    toolkit::ShellOptions options;
    options.width = 1100;
    options.height = 680;
    auto error = toolkit::run_shell("framewick demo", std::move(options),
                                    [light](toolkit::CreationContext& cc) {
                                        framewick::accent::dress(cc.context, 1.0f);
                                        if (light) cc.context.set_theme(toolkit::Theme::Light);
                                        return std::make_unique<Demo>();
                                    });
    if (error) {
        std::fprintf(stderr, "%s\n", error->text.c_str());
        return 1;
    }
    return 0;
}
