#pragma once
// What a program gets from the system before its window exists.
//
//     int main(int argc, char** argv) {
//         for (const std::string& argument : toolkit::program_arguments(argc, argv)) ...
//         if (auto error = toolkit::run_shell(...)) toolkit::tell_startup_failure("quillary", error->text);
//     }

#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

// The command line's arguments after the program's name, as UTF-8. On Windows
// they are read from the system's UTF-16 command line: `argv` there holds
// them in the ANSI code page, which cannot spell every name.
std::vector<std::string> program_arguments(int argc, char** argv);

// Tells the user why `program` could not start: on standard error, and on
// Windows, where a windowed program has no console, in a message box too.
void tell_startup_failure(std::string_view program, std::string_view text);

} // namespace toolkit
