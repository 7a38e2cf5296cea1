#pragma once
// The unsaved-changes confirmation: while the editor waits for an answer
// (closing a tab, quitting or reloading with edits), a dialog naming the tabs
// concerned asks to save, discard or cancel.

#include "quillary/editor_app.hpp"

#include <optional>

namespace quillary {

// The user's answer, once given.
std::optional<ConfirmAnswer> confirmation_ui(const EditorApp& app);

} // namespace quillary
