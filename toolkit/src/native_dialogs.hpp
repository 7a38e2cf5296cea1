#pragma once
// The system's own file dialogs: GTK 3's GtkFileChooserNative on Linux
// (gtk_dialogs.cpp; GTK starts on first use, and when it cannot — no
// display — every dialog answers "cancelled"), the common item dialogs on
// Windows (windows_dialogs.cpp).

#include "toolkit/dialogs.hpp"

#include <memory>

namespace toolkit {

std::unique_ptr<Dialogs> make_native_dialogs();

} // namespace toolkit
