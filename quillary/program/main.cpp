// Every argument is a file to open, one tab each; none is an option.
#include "quillary/app.hpp"
#include "quillary/editor.hpp"

#include "toolkit/pictures.hpp"
#include "toolkit/shell.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);

    auto error = toolkit::run_shell(quillary::app_name, {}, [&](toolkit::CreationContext& creation) {
        toolkit::install_image_loaders(creation.context);
        quillary::configure_style(creation.context);
        return std::make_unique<quillary::App>(quillary::EditorApp(paths, quillary::toolkit_save_dialog(),
                                                                           quillary::toolkit_open_dialog()));
    });
    if (error) {
        std::fprintf(stderr, "%s\n", error->text.c_str());
        return 1;
    }
    return 0;
}
