#include "toolkit/fonts.hpp"

#include "file_bytes.hpp"
#include "toolkit/context.hpp"

#include <linecomb/path_utf8.hpp>

#include <cstring>
#include <memory>
#include <string_view>

namespace toolkit {
namespace {

constexpr ImWchar ranges[] = {
    0x0020, 0x024F, // Latin, Latin-1, Latin Extended-A and -B
    0x0370, 0x03FF, // Greek
    0x0400, 0x04FF, // Cyrillic
    0x2000, 0x206F, // general punctuation (— … •)
    0x20A0, 0x20CF, // currency
    0x2100, 0x214F, // letter-like symbols
    0x2190, 0x21FF, // arrows
    0x2200, 0x22FF, // mathematical operators
    0x2300, 0x23FF, // technical symbols
    0x25A0, 0x25FF, // geometric shapes (▶)
    0x2600, 0x26FF, // miscellaneous symbols
    0x2700, 0x27BF, // dingbats (✓ ✗)
    0xFFFD, 0xFFFD, // replacement character
    0,
};

// The font in `file` added from its bytes, or null when it cannot be read:
// ImGui asserts (and aborts) on a file it cannot open itself.
ImFont* add_font_file(ImFontAtlas& atlas, const std::string& file, float pixels, const ImFontConfig& config) {
    constexpr std::size_t limit = 64u << 20;
    FileBytes read = read_file_bytes(linecomb::path_from_utf8(file), limit);
    if (read.status != FileBytes::Status::Read || read.bytes.empty()) return nullptr;
    // The atlas frees the data it owns with ImGui's allocator.
    void* data = IM_ALLOC(read.bytes.size());
    std::memcpy(data, read.bytes.data(), read.bytes.size());
    return atlas.AddFontFromMemoryTTF(data, static_cast<int>(read.bytes.size()), pixels, &config, ranges);
}

ImFont* add_font(ImFontAtlas& atlas, const std::string& file, float size, float scale, bool& ok) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    ImFont* font = nullptr;
    if (!file.empty()) {
        font = add_font_file(atlas, file, size * scale, config);
        if (!font) ok = false;
    }
    if (!font) {
        ImFontConfig builtin;
        builtin.SizePixels = size * scale;
        font = atlas.AddFontDefault(&builtin);
    }
    return font;
}

void merge_fallbacks(ImFontAtlas& atlas, const std::vector<std::string>& files, float size, float scale) {
    for (const std::string& file : files) {
        ImFontConfig config;
        config.MergeMode = true;
        config.OversampleH = 2;
        config.OversampleV = 1;
        add_font_file(atlas, file, size * scale, config);
    }
}

} // namespace

const char* required_symbols() {
    return "\u00D7\u2026\u2022\u2014\u2192\u25B6\u2212\u2264";
}

const ImWchar* glyph_ranges() {
    return ranges;
}

bool Fonts::build(ImFontAtlas& atlas, const std::optional<FontFiles>& files, const TextSizes& sizes,
                  float scale) {
    if (!(scale > 0.0f)) scale = 1.0f;
    atlas.Clear();
    bool ok = true;
    static const std::vector<std::string> no_fallbacks;
    const std::string none;
    const auto& fallbacks = files ? files->fallbacks : no_fallbacks;
    for (int i = 0; i < text_style_count; ++i) {
        const auto style = static_cast<TextStyle>(i);
        const std::string& file =
            !files ? none : (style == TextStyle::Monospace ? files->monospace : files->sans);
        const float size = sizes.of(style);
        fonts_[i] = add_font(atlas, file, size, scale, ok);
        if (files && !file.empty() && style != TextStyle::Monospace) merge_fallbacks(atlas, fallbacks, size, scale);
    }
    oblique_ = add_font(atlas, files ? files->sans_oblique : none, sizes.body, scale, ok);
    if (files) merge_fallbacks(atlas, fallbacks, sizes.body, scale);

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    // Glyphs are rasterised at size × scale; drawing them 1/scale smaller keeps
    // layout in logical units while the framebuffer scale restores the pixels.
    for (ImFont* f : fonts_) f->Scale = 1.0f / scale;
    oblique_->Scale = 1.0f / scale;
    sizes_ = sizes;
    scale_ = scale;
    return ok;
}

ImFont* font(TextStyle style) {
    return context().fonts().get(style);
}

ImFont* oblique_font() {
    return context().fonts().oblique();
}

FontScope::FontScope(TextStyle style) : FontScope(font(style)) {}

FontScope::FontScope(ImFont* font) {
    if (font) {
        ImGui::PushFont(font);
        pushed_ = true;
    }
}

FontScope::~FontScope() {
    if (pushed_) ImGui::PopFont();
}

} // namespace toolkit
