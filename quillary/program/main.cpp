// Every argument is a file to open, one tab each; none is an option.
#include "quillary/app.hpp"
#include "quillary/editor.hpp"

#include "linecomb/path_utf8.hpp"
#include "stowhold/journal.hpp"
#include "toolkit/pictures.hpp"
#include "toolkit/program.hpp"
#include "toolkit/shell.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Unsaved work is kept for recovery unless QUILLARY_NO_RECOVERY says
// otherwise: "1" or "*" for every file, else patterns (with * and ?)
// separated by ":", matched against a file's whole path and its name.
std::optional<quillary::JournalOptions> journal_options() {
    auto root = stowhold::journal_root("quillary");
    if (!root) return std::nullopt;
    quillary::JournalOptions options{*root, {}};
    const char* off = std::getenv("QUILLARY_NO_RECOVERY");
    const std::string patterns = off ? off : "";
    if (patterns == "1" || patterns == "*") return std::nullopt;
    for (std::size_t at = 0; at < patterns.size();) {
        const std::size_t end = std::min(patterns.find(':', at), patterns.size());
        if (end > at) options.skip.push_back(patterns.substr(at, end - at));
        at = end + 1;
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& argument : toolkit::program_arguments(argc, argv))
        paths.push_back(linecomb::path_from_utf8(argument));
    const auto journals = journal_options();

    // Large files are read on threads of their own, which start now: they
    // run while the window system starts and the window is made.
    quillary::EditorApp app(paths, quillary::toolkit_save_dialog(), quillary::toolkit_open_dialog(), journals);
    auto error = toolkit::run_shell(quillary::app_name, {}, [&](toolkit::CreationContext& creation) {
        toolkit::install_image_loaders(creation.context);
        quillary::configure_style(creation.context);
        return std::make_unique<quillary::App>(std::move(app));
    });
    if (error) {
        toolkit::tell_startup_failure(quillary::app_name, error->text);
        return 1;
    }
    return 0;
}
