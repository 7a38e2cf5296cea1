#include "toolkit/program.hpp"

#include "linecomb/path_utf8.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>

namespace toolkit {

std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(linecomb::utf8_of(std::filesystem::path(wide[i])));
    LocalFree(wide);
    return arguments;
}

void tell_startup_failure(std::string_view program, std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(text.size()), text.data());
    const std::wstring title = linecomb::path_from_utf8(std::string(program) + " could not start").wstring();
    const std::wstring message = linecomb::path_from_utf8(text).wstring();
    MessageBoxW(nullptr, message.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

} // namespace toolkit
