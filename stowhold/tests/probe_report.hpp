#pragma once
// The save probe writes one line per step: a tag, then key=value words.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace stowhold_test {

// The last line of `out` that starts with `tag`, as key=value pairs; empty
// when there is none.
inline std::map<std::string, std::string> probe_line(const std::filesystem::path& out, const std::string& tag) {
    std::ifstream in(out);
    std::string line;
    std::map<std::string, std::string> values;
    while (std::getline(in, line)) {
        if (line.rfind(tag + " ", 0) != 0) continue;
        values.clear();
        std::istringstream words(line.substr(tag.size()));
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            values[word.substr(0, eq)] = eq == word.npos ? "" : word.substr(eq + 1);
        }
    }
    return values;
}

} // namespace stowhold_test
