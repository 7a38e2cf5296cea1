#pragma once
// The editor as a workspace panel, for hosts that lay out several panels.

#include "quillary/editor.hpp"

#include "framewick/panel.hpp"

namespace quillary::panel {

class Main final : public framewick::Panel {
public:
    explicit Main(EditorApp& editor) : editor_(editor) {}
    void ui() override { editor_ui(editor_); }
    std::string title() const override { return "Quillary"; }

private:
    EditorApp& editor_;
};

} // namespace quillary::panel
