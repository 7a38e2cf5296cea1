#pragma once
// File dialogs through GTK 3's GtkFileChooserNative (target toolkit_gtk).
// GTK is started on first use; when it cannot start (no display), every
// dialog answers "cancelled" and one line goes to standard error.

#include "toolkit/dialogs.hpp"

#include <memory>

namespace toolkit {

std::unique_ptr<Dialogs> make_gtk_dialogs();

} // namespace toolkit
