// Every argument is a file to open, one tab each; none is an option.
#include "quillary/app.hpp"

#include <cstdio>
#include <filesystem>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);

    auto error = toolkit::run_shell(quillary::app_name, {}, [&](toolkit::CreationContext& creation) {
        return quillary::make_app(creation, paths);
    });
    if (error) {
        std::fprintf(stderr, "%s\n", error->text.c_str());
        return 1;
    }
    return 0;
}
