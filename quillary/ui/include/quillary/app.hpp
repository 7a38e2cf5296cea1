#pragma once
// The object the window shell drives: runs the editor frame, keeps the window
// title in step with it, and stands between a close request and unsaved edits.

#include "quillary/editor_app.hpp"

#include "toolkit/app.hpp"
#include "toolkit/context.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillary {

inline constexpr const char* app_name = "quillary";

class App : public toolkit::App {
public:
    explicit App(EditorApp editor) : editor_(std::move(editor)) {}
    void ui(toolkit::Frame& frame) override;
    const EditorApp& editor() const { return editor_; }
    EditorApp& editor() { return editor_; }

private:
    EditorApp editor_;
    std::string last_title_; // the title last sent; empty, so the first frame sends one
    bool close_allowed_ = false;
};

// Dresses the context in the accent theme.
void configure_style(toolkit::Context& context);

} // namespace quillary
