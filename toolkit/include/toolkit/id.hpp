#pragma once
// Widget ids and memory keys.
//
// An `Id` is an ImGui id (ImGuiID), so one value can name both a widget and
// the per-id memory that belongs to it. Ids are derived from a parent id and a
// salt the way ImGui derives them from its ID stack:
// `derive_id(ImGui::GetID(""), "x")`-style chains give stable ids for the same
// inputs within a run, and `derive_id(current_id(), "x")` equals
// `ImGui::GetID("x")` in the same window/scope.
//
//     Id tree   = derive_id(current_id(), "sections");
//     Id node   = derive_id(tree, "arbolet-node", path);   // path: indices
//     Id global = make_id("framewick::is_active");         // no parent

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace toolkit {

using Id = ImGuiID;

// The id on top of ImGui's ID stack (the current window or PushID scope).
Id current_id();

// An id from a text alone, for keys shared by the whole program.
Id make_id(std::string_view salt);
// `parent` combined with a text.
Id derive_id(Id parent, std::string_view salt);
// The variants with numbers mix their result further, so that no pattern of
// indices can aim an id at a chosen value.
// `parent` combined with a text and an index path (indices in order, with the
// path length, so [1, 2] and [1] [2]-like splits never meet).
Id derive_id(Id parent, std::string_view salt, std::span<const std::size_t> path);
// `parent` combined with a number.
Id derive_id(Id parent, std::uint64_t salt);

} // namespace toolkit
