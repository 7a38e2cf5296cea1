/*
 * Asks fontconfig for the files of a sans, an oblique and a monospaced face and returns their
 * paths. find_system_fonts() loads a configuration of its own and puts each query to best_match(),
 * which reports the file, its family and whether it covers the symbols. fontconfig answers with
 * the nearest font it has, so the caller compares the family that came back with the one it named.
 * Once fontconfig has loaded, only a missing sans face ends the search without a result; the other
 * faces fall back to the sans file.
 */
#include "toolkit/fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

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
    // Filled even when want_symbols is false, because the coverage test at the end compares
    // against it. Adding it to the pattern leaves this handle ours to free.
    std::unique_ptr<FcCharSet, CharSetDeleter> wanted(FcCharSetCreate());
    for (char32_t c : symbols) FcCharSetAddChar(wanted.get(), c);
    if (want_symbols) FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    // FcFontMatch expects both steps to have run: the configuration's rules first, then defaults
    // for what is still unset.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr found(FcFontMatch(config, pattern.get(), &result));
    if (!found || result != FcResultMatch) return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    // The string belongs to `found`, so it is copied before that pattern is freed.
    std::string path(reinterpret_cast<const char*>(file));
    // ImGui reads TrueType and OpenType outlines only.
    auto ends_with = [&](std::string_view ext) {
        // The size test must come first, or std::equal would run past the start of a short path.
        // Setting bit 0x20 lowers an ASCII capital: 'T' (0x54) becomes 't' (0x74), so "A.TTF"
        // passes as ".ttf".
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

} // namespace

std::optional<FontFiles> find_system_fonts() {
    if (!FcInit()) return std::nullopt;
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) return std::nullopt;

    FontFiles files;
    auto sans = best_match(config.get(), "DejaVu Sans:style=Book", false);
    // The symbols are only a preference in the second query, so its answer is taken even when
    // has_symbols is false.
    if (!sans || sans->family != "DejaVu Sans" || !sans->has_symbols)
        sans = best_match(config.get(), "sans-serif", true);
    if (!sans) return std::nullopt;
    files.sans = sans->file;

    const std::string oblique_query = sans->family + ":slant=oblique";
    auto oblique = best_match(config.get(), oblique_query.c_str(), false);
    // A slanted face of another family would not go with the sans text, so it is refused here and
    // again after the italic query.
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

} // namespace toolkit
