/*
 * Finds the interface fonts on Windows by testing fixed file names in two folders. The folder
 * beside the executable is tried first, and its sans file alone decides whether that set is used;
 * otherwise the system's font folder is searched. In either set a missing oblique or monospaced
 * file is replaced by the sans file, and without a sans file there is no result.
 */
#include "toolkit/fonts.hpp"

#include <linecomb/path_utf8.hpp>

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace toolkit {
namespace {

namespace fs = std::filesystem;

// GetModuleFileNameW returns the buffer's size when the path was cut short, so only a smaller
// count is a whole path. Until then the buffer doubles: 260, 520, 1040 characters and so on.
fs::path executable_dir() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (got == 0) return {};
        if (got < name.size()) {
            name.resize(got);
            return fs::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

fs::path windows_fonts_dir() {
    wchar_t dir[MAX_PATH];
    const UINT got = GetWindowsDirectoryW(dir, MAX_PATH);
    // A count of MAX_PATH or more is the size that would have been needed; `dir` then holds no
    // usable path.
    if (got == 0 || got >= MAX_PATH) return {};
    return fs::path(dir) / L"Fonts";
}

// The error_code overload turns an unreadable or absent path into false instead of an exception.
bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

// The DejaVu files shipped beside the executable (in "fonts"), else the
// system's Segoe UI and Consolas, with Segoe UI Symbol behind them for the
// symbols Segoe UI lacks.
std::optional<FontFiles> find_system_fonts() {
    const fs::path shipped = executable_dir() / L"fonts";
    FontFiles files;
    if (is_file(shipped / L"DejaVuSans.ttf")) {
        files.sans = linecomb::utf8_of(shipped / L"DejaVuSans.ttf");
        const fs::path oblique = shipped / L"DejaVuSans-Oblique.ttf";
        files.sans_oblique = is_file(oblique) ? linecomb::utf8_of(oblique) : files.sans;
        const fs::path mono = shipped / L"DejaVuSansMono.ttf";
        files.monospace = is_file(mono) ? linecomb::utf8_of(mono) : files.sans;
        return files;
    }
    const fs::path system = windows_fonts_dir();
    // The test for an empty folder matters: joined to an empty path, the name would be looked up
    // in the current directory.
    if (system.empty() || !is_file(system / L"segoeui.ttf")) return std::nullopt;
    files.sans = linecomb::utf8_of(system / L"segoeui.ttf");
    files.sans_oblique = is_file(system / L"segoeuii.ttf") ? linecomb::utf8_of(system / L"segoeuii.ttf") : files.sans;
    files.monospace = is_file(system / L"consola.ttf") ? linecomb::utf8_of(system / L"consola.ttf") : files.sans;
    if (is_file(system / L"seguisym.ttf")) files.fallbacks.push_back(linecomb::utf8_of(system / L"seguisym.ttf"));
    return files;
}

} // namespace toolkit
