// Writes a generated document of about the given size, for measuring the
// editor on it from outside (start-up, memory): write_sample <MB> <file>.

#include "sample_document.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_sample <megabytes> <file>\n");
        return 2;
    }
    const std::size_t megabytes = std::strtoul(argv[1], nullptr, 10);
    // About 445 bytes a section.
    const std::string text = bench::sample_text(megabytes * (std::size_t{1} << 20) / 445);
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
