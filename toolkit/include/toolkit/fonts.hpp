#pragma once
// Fonts: one ImFont per text style, plus an oblique body font.
//
// Inside a frame:
//     toolkit::FontScope heading(TextStyle::Heading);   // push/pop by scope
//     ImGui::TextUnformatted("Title");
//     ImFont* small = toolkit::font(TextStyle::Small);
//     toolkit::FontScope muted(toolkit::oblique_font()); // italic, for muted tabs
//
// The window shell finds the files (`find_system_fonts`: fontconfig on Linux,
// the files shipped beside the executable on Windows),
// preferring DejaVu Sans, and rasterises them at the sizes of the current
// style times the window's content scale, so text stays sharp and readable on
// HiDPI screens while layout stays in logical units. The test harness uses
// ImGui's built-in font unless asked for system fonts.

#include "toolkit/style.hpp"

#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {

// Font files for the sans, oblique and monospace faces. `fallbacks` are
// merged behind the sans face for glyphs it lacks.
struct FontFiles {
    std::string sans;
    std::string sans_oblique; // may equal `sans` when the family has no oblique face
    std::string monospace;
    std::vector<std::string> fallbacks;
};

// The system's fonts: DejaVu Sans when there (installed, found through
// fontconfig; on Windows, shipped beside the executable), otherwise the best
// sans font that has the program's symbols (× … • — → ▶). Empty when no
// usable file is found. Paths are UTF-8.
std::optional<FontFiles> find_system_fonts();

// The characters every sans font must draw (UTF-8), for checks and tests.
const char* required_symbols();

// The glyph ranges loaded into the atlas (Latin, Greek, Cyrillic,
// punctuation, arrows, maths, shapes and the symbols above).
const ImWchar* glyph_ranges();

class Fonts {
public:
    // Adds the fonts to `atlas` (cleared first) and builds it. With no files,
    // ImGui's built-in font stands in at every size. `scale` is the display's
    // content scale; fonts are rasterised at size × scale and drawn at size.
    // Returns false if a font file could not be loaded (the built-in font is
    // used for that face).
    bool build(ImFontAtlas& atlas, const std::optional<FontFiles>& files, const TextSizes& sizes,
               float scale);

    ImFont* get(TextStyle style) const { return fonts_[static_cast<int>(style)]; }
    ImFont* oblique() const { return oblique_; }
    const TextSizes& sizes() const { return sizes_; }
    float scale() const { return scale_; }
    bool built() const { return fonts_[0] != nullptr; }

private:
    std::array<ImFont*, text_style_count> fonts_{};
    ImFont* oblique_ = nullptr;
    TextSizes sizes_;
    float scale_ = 1.0f;
};

// The current context's font for a text style (nullptr before fonts exist).
ImFont* font(TextStyle style);
ImFont* oblique_font();

// Pushes a font for the lifetime of the scope (nothing for nullptr).
class FontScope {
public:
    explicit FontScope(TextStyle style);
    explicit FontScope(ImFont* font);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    bool pushed_ = false;
};

} // namespace toolkit
