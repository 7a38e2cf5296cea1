/*
 * Shows GTK's native open and save dialogs behind the Dialogs interface. Each call makes sure GTK
 * has started, builds a chooser, points it at a folder and passes it to run(), which blocks until
 * the user answers and then disposes of it. Cancelling, a failed start and an answer without a
 * local file name all come back as an empty optional.
 */
#include "native_dialogs.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace toolkit {
namespace {

// The static is initialised once per process, so a failed start is remembered: later calls neither
// try again nor repeat the message.
bool gtk_ready() {
    static const bool ready = [] {
        if (gtk_init_check(nullptr, nullptr)) return true;
        std::fprintf(stderr, "file dialogs are not available: GTK could not start\n");
        return false;
    }();
    return ready;
}

// Lets GTK finish tearing the dialog down before control returns.
void drain_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Takes over the caller's reference to `native`, which must not be used afterwards. The name is
// read while the dialog still exists, and GTK's copy of it is freed here.
std::optional<std::filesystem::path> run(GtkFileChooserNative* native) {
    std::optional<std::filesystem::path> chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
            chosen = std::filesystem::path(name);
            g_free(name);
        }
    }
    // Destroying closes the dialog but does not drop the reference that
    // gtk_file_chooser_native_new gave out, so the unref is needed too.
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native));
    g_object_unref(native);
    drain_gtk_events();
    return chosen;
}

// An empty, missing or unreadable folder is passed over without an error, and GTK picks the
// starting place.
void start_in(GtkFileChooserNative* native, const std::filesystem::path& folder) {
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(native), folder.c_str());
}

class GtkDialogs final : public Dialogs {
public:
    std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder) override {
        if (!gtk_ready()) return std::nullopt;
        GtkFileChooserNative* native = gtk_file_chooser_native_new(
            "Open File", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
        // The result is read as a file name, which GTK can give only for local files, so remote
        // places are kept out.
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(native), TRUE);
        start_in(native, folder);
        return run(native);
    }

    std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                   std::string_view suggested_name) override {
        if (!gtk_ready()) return std::nullopt;
        GtkFileChooserNative* native = gtk_file_chooser_native_new(
            "Save File", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(native), TRUE);
        // GTK itself asks before an existing file is chosen.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(native), TRUE);
        start_in(native, folder);
        if (!suggested_name.empty()) {
            // A string_view need not end in NUL, while GTK wants a C string, hence the copy.
            const std::string name(suggested_name);
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(native), name.c_str());
        }
        return run(native);
    }
};

} // namespace

std::unique_ptr<Dialogs> make_native_dialogs() {
    return std::make_unique<GtkDialogs>();
}

} // namespace toolkit
