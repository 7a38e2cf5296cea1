#pragma once
// What the harness needs to see of the editor's drawing: the text a frame
// showed, and readable commands in failure messages.

#include "quillary/command.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <ostream>
#include <string>

namespace quillary::command {

inline void print_path(const arbolet::NodePath& path, std::ostream* os) {
    *os << "[";
    for (std::size_t i = 0; i < path.size(); ++i) *os << (i ? "," : "") << path[i];
    *os << "]";
}
inline void PrintTo(const SetKey& c, std::ostream* os) {
    *os << "SetKey{";
    print_path(c.path, os);
    *os << ", " << c.entry << ", \"" << c.key << "\"}";
}
inline void PrintTo(const SetValue& c, std::ostream* os) {
    *os << "SetValue{";
    print_path(c.path, os);
    *os << ", " << c.entry << ", \"" << c.value << "\"}";
}
inline void PrintTo(const RenameSection& c, std::ostream* os) {
    *os << "RenameSection{";
    print_path(c.path, os);
    *os << ", \"" << c.name << "\"}";
}
inline void PrintTo(const AddEntry& c, std::ostream* os) {
    *os << "AddEntry{";
    print_path(c.path, os);
    *os << "}";
}
inline void PrintTo(const RemoveEntry& c, std::ostream* os) {
    *os << "RemoveEntry{";
    print_path(c.path, os);
    *os << ", " << c.entry << "}";
}
inline void PrintTo(const InsertSection& c, std::ostream* os) {
    *os << "InsertSection{";
    print_path(c.parent, os);
    *os << ", " << c.index << "}";
}
inline void PrintTo(const InsertSections& c, std::ostream* os) {
    *os << "InsertSections{";
    print_path(c.parent, os);
    *os << ", " << c.index << ", " << c.sections.size() << " sections}";
}
inline void PrintTo(const AppendEntries& c, std::ostream* os) {
    *os << "AppendEntries{";
    print_path(c.path, os);
    *os << ", " << c.entries.size() << " entries}";
}
inline void PrintTo(const RemoveSection& c, std::ostream* os) {
    *os << "RemoveSection{";
    print_path(c.path, os);
    *os << "}";
}
inline void PrintTo(const DissolveSection& c, std::ostream* os) {
    *os << "DissolveSection{";
    print_path(c.path, os);
    *os << "}";
}
inline void PrintTo(const MoveSection& c, std::ostream* os) {
    *os << "MoveSection{";
    print_path(c.from, os);
    *os << ", ";
    print_path(c.to, os);
    *os << ", " << c.index << "}";
}
inline void PrintTo(const SwapSections& c, std::ostream* os) {
    *os << "SwapSections{";
    print_path(c.a, os);
    *os << ", ";
    print_path(c.b, os);
    *os << "}";
}

} // namespace quillary::command

namespace quillary::probe {

// Records the text drawn from construction until `finish` (or until a
// floating window such as a dialog or tooltip ends, where ImGui stops
// logging), the way ImGui's log writes it: buttons as "[ label ]", fields as
// "{ text }" (the hint while empty), items of one line separated by a blank,
// lines by a line break.
class ShownText {
public:
    // The log hands its text to the clipboard's function: that text is
    // taken here, and any other (the frame's own copies) goes on to the
    // clipboard as before.
    ShownText() {
        captured().clear();
        ImGuiIO& io = ImGui::GetIO();
        if (io.SetClipboardTextFn != &take) {
            clipboard() = io.SetClipboardTextFn;
            io.SetClipboardTextFn = &take;
        }
        ImGui::LogToClipboard(0);
    }
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;

    std::string finish() {
        if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogFinish();
#ifndef _WIN32
        return captured();
#else
        // The log breaks lines as the system does: CR LF.
        std::string text;
        text.reserve(captured().size());
        for (std::size_t i = 0; i < captured().size(); ++i)
            if (!(captured()[i] == '\r' && i + 1 < captured().size() && captured()[i + 1] == '\n'))
                text += captured()[i];
        return text;
#endif
    }

private:
    using SetText = void (*)(void*, const char*);
    static SetText& clipboard() {
        static SetText set = nullptr;
        return set;
    }
    static void take(void* user, const char* text) {
        if (text == ImGui::GetCurrentContext()->LogBuffer.begin())
            captured() = text;
        else if (clipboard())
            clipboard()(user, text);
    }
    static std::string& captured() {
        static std::string text;
        return text;
    }
};

} // namespace quillary::probe
