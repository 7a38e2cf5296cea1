#pragma once
// Interactive items whose ids are not made by ImGui::GetID.
//
// Two rules of ImGui 1.86 that every such item must keep, kept here once:
// - An item stays active across frames only while KeepAliveID runs for its id
//   every frame. GetID does that; ItemAdd does not. Without it a press held
//   longer than one frame — every click a person makes — is dropped, and a
//   drag that rests before moving never starts.
// - ItemAdd aborts the process when an id equals its window's id, and an id
//   of 0 is no item at all. Ids derived from a document's shape can land on
//   either, so they are moved off them.

#include "toolkit/id.hpp"
#include "toolkit/rect.hpp"

#include <initializer_list>

namespace toolkit {

// `id`, unless it is 0 or the current window's id: then another id derived
// from it that is neither. The same input gives the same id every frame.
Id item_id(Id id);

// Keeps the item alive and adds it to the current window. Returns the id it
// was added under (item_id(id)), or 0 when it is clipped and takes no input.
Id add_item(const Rect& bb, Id id);

// The same rule for ImGui's own widgets, whose ids come from their labels
// under the current id: when one of `labels` would land on 0 or the window's
// id, the widgets in this scope are drawn under one more id that keeps them
// all off. Each label is given as the path of labels from the current id to
// the item (a widget that pushes its label and adds items under it, such as
// a colour editor's button, is {"##colour", "##ColorButton"}).
//
//     toolkit::SafeLabels safe("##key");
//     ImGui::InputText("##key", ...);
class SafeLabels {
public:
    using Path = std::initializer_list<const char*>;
    explicit SafeLabels(const char* label) : SafeLabels({Path{label}}) {}
    explicit SafeLabels(std::initializer_list<Path> labels);
    ~SafeLabels();
    SafeLabels(const SafeLabels&) = delete;
    SafeLabels& operator=(const SafeLabels&) = delete;

private:
    bool pushed_ = false;
};

} // namespace toolkit
