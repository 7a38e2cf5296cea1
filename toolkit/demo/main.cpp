// A small program on the toolkit's window shell, for trying the toolkit by
// hand and for the end-to-end tests:
//   - the window title is "toolkit demo" and changes with Ctrl+T;
//   - the first close request is intercepted (the title says so), the next
//     one closes the window;
//   - a row of cells shows ×, …, •, —, ▶ next to '?' and a glyph the fonts
//     lack, for screenshot checks; their rectangles (and the checkbox's) go
//     to standard output;
//   - Ctrl+O opens the native open dialog and Ctrl+Shift+S the save dialog
//     (suggesting "untitled.txt"); the answer goes into the title;
//   - Ctrl+Q quits without the interception;
//   - it asks for a repaint every second, as the editor does with open files;
//   - with --stats, the number of frames goes to standard output at the end.

#include "toolkit/cursor.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/pictures.hpp"
#include "toolkit/shell.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui_stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using toolkit::Key;
using toolkit::Modifiers;

struct Cell {
    const char* name;
    const char* text;
};

// The glyphs to check, then the two ways a missing glyph could look.
constexpr Cell cells[] = {
    {"times", "\u00D7"},   {"ellipsis", "\u2026"}, {"bullet", "\u2022"}, {"dash", "\u2014"},
    {"triangle", "\u25B6"}, {"question", "?"},      {"missing", "\uE000"},
};

class Demo final : public toolkit::App {
public:
    Demo(bool stats, std::string picture) : stats_(stats), picture_(std::move(picture)) {}
    ~Demo() override {
        if (stats_) std::printf("frames %llu\n", static_cast<unsigned long long>(frames_));
        std::fflush(stdout);
    }

    void ui(toolkit::Frame& frame) override {
        ++frames_;
        auto& in = toolkit::input();
        if (in.consume_key(Modifiers::Command(), Key::T)) title_ = "toolkit demo " + std::to_string(++renames_);
        if (in.consume_key(Modifiers::Command(), Key::Q)) {
            guard_ = false; // quitting on purpose
            frame.close();
        }
        if (in.consume_key(Modifiers::Command(), Key::L))
            frame.context().set_theme(frame.context().theme() == toolkit::Theme::Dark ? toolkit::Theme::Light
                                                                                       : toolkit::Theme::Dark);
        if (in.consume_key(Modifiers::Command() | Modifiers::Shift(), Key::S)) {
            auto chosen = frame.context().dialogs().save_file(std::filesystem::current_path(), "untitled.txt");
            title_ = chosen ? "save to " + chosen->string() : "save cancelled";
        }
        if (in.consume_key(Modifiers::Command(), Key::O)) {
            auto chosen = frame.context().dialogs().open_file(std::filesystem::current_path());
            title_ = chosen ? "opened " + chosen->string() : "open cancelled";
        }

        if (frame.close_requested() && guard_) {
            frame.cancel_close();
            guard_ = false;
            title_ = "close intercepted \u2014 toolkit demo";
        }
        frame.set_title(title_);
        toolkit::request_repaint_after(1.0);

        {
            toolkit::FontScope heading(toolkit::TextStyle::Heading);
            ImGui::TextUnformatted("toolkit demo");
        }
        ImGui::TextUnformatted("Ctrl+T renames the window, Ctrl+O opens a file, Ctrl+L switches the theme.");
        ImGui::Checkbox("Intercept the next close request", &guard_);
        report("guard", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::SetNextItemWidth(280);
        ImGui::InputTextWithHint("##note", "type here", &note_);
        if (ImGui::Button("End the edit")) toolkit::end_text_edit();
        ImGui::SameLine();
        ImGui::Button("Drag me");
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
            toolkit::set_cursor(toolkit::Cursor::Grabbing);
        ImGui::SameLine();
        ImGui::Button("Not allowed");
        if (ImGui::IsItemHovered()) toolkit::set_cursor(toolkit::Cursor::NotAllowed);
        {
            toolkit::FontScope small(toolkit::TextStyle::Small);
            ImGui::TextUnformatted("small \u2022 text");
        }
        {
            toolkit::FontScope oblique(toolkit::oblique_font());
            ImGui::TextUnformatted("muted tab \u2026");
        }
        {
            toolkit::FontScope mono(toolkit::TextStyle::Monospace);
            ImGui::TextUnformatted("monospace 0123456789");
        }
        if (!picture_.empty()) toolkit::image("file://" + picture_, ImVec2(128, 128));

        draw_cells();
    }

private:
    void draw_cells() {
        ImGui::Spacing();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        constexpr float size = 40.0f, gap = 12.0f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        toolkit::FontScope heading(toolkit::TextStyle::Heading);
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            const ImVec2 min(origin.x + i * (size + gap), origin.y);
            const ImVec2 max(min.x + size, min.y + size);
            const ImVec2 extent = ImGui::CalcTextSize(cells[i].text);
            draw->AddText(ImVec2(min.x + (size - extent.x) / 2, min.y + (size - extent.y) / 2),
                          ImGui::GetColorU32(ImGuiCol_Text), cells[i].text);
            report(cells[i].name, min, max);
        }
        if (!reported_) std::fflush(stdout);
        reported_ = true;
        ImGui::Dummy(ImVec2(std::size(cells) * (size + gap), size));
    }

    // The first frame's rectangles in window pixels, for the end-to-end tests:
    // "item NAME X Y W H".
    void report(const char* name, ImVec2 min, ImVec2 max) const {
        if (reported_) return;
        const float s = ImGui::GetIO().DisplayFramebufferScale.x;
        std::printf("item %s %d %d %d %d\n", name, static_cast<int>(min.x * s), static_cast<int>(min.y * s),
                    static_cast<int>((max.x - min.x) * s), static_cast<int>((max.y - min.y) * s));
    }

    bool stats_;
    std::string picture_;
    std::string title_ = "toolkit demo";
    std::string note_;
    bool guard_ = true;
    bool reported_ = false;
    int renames_ = 0;
    unsigned long long frames_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    bool stats = false;
    std::string picture;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stats") == 0) stats = true;
        else if (std::strcmp(argv[i], "--picture") == 0 && i + 1 < argc) picture = argv[++i];
    }
    auto error = toolkit::run_shell("toolkit demo", {}, [&](toolkit::CreationContext& creation) {
        toolkit::install_image_loaders(creation.context);
        return std::make_unique<Demo>(stats, picture);
    });
    if (error) {
        std::fprintf(stderr, "%s\n", error->text.c_str());
        return 1;
    }
    return 0;
}
