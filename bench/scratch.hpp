#pragma once
// A private folder for a benchmark's files, its schema lookup and its
// backups, so that nothing of the user's is read or written; and a sample
// document of a given size in it, generated once.

#include "sample_document.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

struct Scratch {
    std::filesystem::path dir;
    explicit Scratch(const std::string& name) {
        std::string made = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(made.data())) std::abort();
        dir = made;
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Generated once per size: generating and parsing 100 MB takes seconds.
    std::filesystem::path document_file(std::size_t megabytes) const {
        const std::filesystem::path file = dir / ("doc-" + std::to_string(megabytes) + ".txt");
        if (!std::filesystem::exists(file)) {
            // About 445 bytes a section.
            const std::string text = sample_text(megabytes * (std::size_t{1} << 20) / 445);
            std::ofstream(file, std::ios::binary) << text;
        }
        return file;
    }
};

} // namespace bench
