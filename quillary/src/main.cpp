// Placeholder until the editor window lands: reads each file given and prints
// it back in canonical form.
#include "quillary/document.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto doc = quillary::Document::load(bytes);
        if (!doc) {
            std::fprintf(stderr, "%s: not UTF-8 (byte %zu)\n", argv[i], doc.error().position);
            continue;
        }
        const std::string text = doc->store();
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
}
