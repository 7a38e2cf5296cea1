#include "toolkit/fonts.hpp"

#include "toolkit/context.hpp"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace toolkit {
namespace {

// Codepoints that the program draws itself; a sans face must have all.
constexpr char32_t symbols[] = {0x00D7, 0x2026, 0x2022, 0x2014, 0x2192, 0x25B6, 0x2212, 0x2264};

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct Match {
    std::string file;
    std::string family;
    bool has_symbols = false;
};

// Best match for `query` (a fontconfig pattern text) among scalable fonts.
std::optional<Match> best_match(FcConfig* config, const char* query, bool want_symbols) {
    PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(query)));
    if (!pattern) return std::nullopt;
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    std::unique_ptr<FcCharSet, CharSetDeleter> wanted(FcCharSetCreate());
    for (char32_t c : symbols) FcCharSetAddChar(wanted.get(), c);
    if (want_symbols) FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr found(FcFontMatch(config, pattern.get(), &result));
    if (!found || result != FcResultMatch) return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    std::string path(reinterpret_cast<const char*>(file));
    // ImGui reads TrueType and OpenType outlines only.
    auto ends_with = [&](std::string_view ext) {
        return path.size() >= ext.size() &&
               std::equal(ext.rbegin(), ext.rend(), path.rbegin(),
                          [](char a, char b) { return a == (b | 0x20) || a == b; });
    };
    if (!ends_with(".ttf") && !ends_with(".otf")) return std::nullopt;
    Match m;
    m.file = std::move(path);
    FcChar8* family = nullptr;
    if (FcPatternGetString(found.get(), FC_FAMILY, 0, &family) == FcResultMatch && family)
        m.family = reinterpret_cast<const char*>(family);
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(found.get(), FC_CHARSET, 0, &charset) == FcResultMatch && charset)
        m.has_symbols = FcCharSetIsSubset(wanted.get(), charset) == FcTrue;
    return m;
}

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

ImFont* add_font(ImFontAtlas& atlas, const std::string& file, float size, float scale, bool& ok) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    ImFont* font = nullptr;
    if (!file.empty()) {
        // Probe first: ImGui asserts (and aborts) on a file it cannot read.
        if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
            std::fclose(f);
            font = atlas.AddFontFromFileTTF(file.c_str(), size * scale, &config, ranges);
        }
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
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) continue;
        std::fclose(f);
        ImFontConfig config;
        config.MergeMode = true;
        config.OversampleH = 2;
        config.OversampleV = 1;
        atlas.AddFontFromFileTTF(file.c_str(), size * scale, &config, ranges);
    }
}

} // namespace

const char* required_symbols() {
    return "\u00D7\u2026\u2022\u2014\u2192\u25B6\u2212\u2264";
}

const ImWchar* glyph_ranges() {
    return ranges;
}

std::optional<FontFiles> find_system_fonts() {
    if (!FcInit()) return std::nullopt;
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) return std::nullopt;

    FontFiles files;
    auto sans = best_match(config.get(), "DejaVu Sans:style=Book", false);
    if (!sans || sans->family != "DejaVu Sans" || !sans->has_symbols)
        sans = best_match(config.get(), "sans-serif", true);
    if (!sans) return std::nullopt;
    files.sans = sans->file;

    const std::string oblique_query = sans->family + ":slant=oblique";
    auto oblique = best_match(config.get(), oblique_query.c_str(), false);
    if (!oblique || oblique->family != sans->family) {
        const std::string italic_query = sans->family + ":slant=italic";
        oblique = best_match(config.get(), italic_query.c_str(), false);
    }
    files.sans_oblique = (oblique && oblique->family == sans->family) ? oblique->file : sans->file;

    auto mono = best_match(config.get(), "DejaVu Sans Mono", false);
    if (!mono || mono->family != "DejaVu Sans Mono") mono = best_match(config.get(), "monospace", false);
    files.monospace = mono ? mono->file : sans->file;

    if (!sans->has_symbols) {
        if (auto symbols_font = best_match(config.get(), "sans-serif", true);
            symbols_font && symbols_font->has_symbols && symbols_font->file != files.sans)
            files.fallbacks.push_back(symbols_font->file);
    }
    return files;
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
