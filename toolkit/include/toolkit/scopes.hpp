#pragma once
// Guards for ImGui's push/pop and begin/end pairs, so every early return
// leaves the stacks as it found them.

#include "toolkit/id.hpp"

#include <imgui.h>

#include <string_view>

namespace toolkit {

class StyleColors {
public:
    StyleColors() = default;
    StyleColors(ImGuiCol slot, const ImVec4& color) { push(slot, color); }
    StyleColors(ImGuiCol slot, ImU32 color) { push(slot, color); }
    ~StyleColors() { ImGui::PopStyleColor(count_); }
    StyleColors(const StyleColors&) = delete;
    StyleColors& operator=(const StyleColors&) = delete;

    void push(ImGuiCol slot, const ImVec4& color) {
        ImGui::PushStyleColor(slot, color);
        ++count_;
    }
    void push(ImGuiCol slot, ImU32 color) {
        ImGui::PushStyleColor(slot, color);
        ++count_;
    }

private:
    int count_ = 0;
};

class StyleVars {
public:
    StyleVars() = default;
    StyleVars(ImGuiStyleVar var, float value) { push(var, value); }
    StyleVars(ImGuiStyleVar var, ImVec2 value) { push(var, value); }
    ~StyleVars() { ImGui::PopStyleVar(count_); }
    StyleVars(const StyleVars&) = delete;
    StyleVars& operator=(const StyleVars&) = delete;

    void push(ImGuiStyleVar var, float value) {
        ImGui::PushStyleVar(var, value);
        ++count_;
    }
    void push(ImGuiStyleVar var, ImVec2 value) {
        ImGui::PushStyleVar(var, value);
        ++count_;
    }

private:
    int count_ = 0;
};

class IdScope {
public:
    // Rows scoped by their position: mixed like toolkit ids, so that the ids
    // of the widgets inside follow no pattern a document could aim.
    explicit IdScope(int id);
    explicit IdScope(std::string_view id) { ImGui::PushID(id.data(), id.data() + id.size()); }
    ~IdScope() { ImGui::PopID(); }
    IdScope(const IdScope&) = delete;
    IdScope& operator=(const IdScope&) = delete;
};

// `id` itself on top of the ID stack, for ids the caller has derived already
// (IdScope derives a new one from the current id).
class OverrideIdScope {
public:
    explicit OverrideIdScope(Id id);
    ~OverrideIdScope() { ImGui::PopID(); }
    OverrideIdScope(const OverrideIdScope&) = delete;
    OverrideIdScope& operator=(const OverrideIdScope&) = delete;
};

// Text wraps at `local_x` (window coordinates; 0 wraps at the region's end).
class TextWrapPos {
public:
    explicit TextWrapPos(float local_x) { ImGui::PushTextWrapPos(local_x); }
    ~TextWrapPos() { ImGui::PopTextWrapPos(); }
    TextWrapPos(const TextWrapPos&) = delete;
    TextWrapPos& operator=(const TextWrapPos&) = delete;
};

// Items drawn meanwhile are no stops for ImGui's own Tab when `allow` is
// false (the owner walks them itself); they still take the keyboard when
// asked (SetKeyboardFocusHere).
class KeyboardFocus {
public:
    explicit KeyboardFocus(bool allow) { ImGui::PushAllowKeyboardFocus(allow); }
    ~KeyboardFocus() { ImGui::PopAllowKeyboardFocus(); }
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;
};

// ImGui wants End() whatever Begin() returned.
class Window {
public:
    Window(const char* title, ImGuiWindowFlags flags) : open_(ImGui::Begin(title, nullptr, flags)) {}
    ~Window() { ImGui::End(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// ImGui wants EndChild() whatever BeginChild() returned.
class Child {
public:
    Child(ImGuiID id, ImVec2 size, ImGuiWindowFlags flags)
        : open_(ImGui::BeginChild(id, size, false, flags)) {}
    ~Child() { ImGui::EndChild(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// A tooltip with the text as it stands (no format directives, no "##"),
// for the item drawn last.
inline void hover_text(std::string_view text) {
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

} // namespace toolkit
