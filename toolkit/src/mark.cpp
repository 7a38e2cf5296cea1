#include "toolkit/mark.hpp"

#include <imgui.h>

#include <utility>

namespace toolkit {
namespace {

MarkSink& sink() {
    static MarkSink installed;
    return installed;
}

} // namespace

MarkSink set_mark_sink(MarkSink next) {
    return std::exchange(sink(), std::move(next));
}

bool marking() {
    return static_cast<bool>(sink());
}

void mark(std::string_view name) {
    if (marking()) sink()(std::string(name), Rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
}

void mark(std::string_view name, const Rect& rect) {
    if (marking()) sink()(std::string(name), rect);
}

void mark(std::string_view name, std::size_t index, const Rect& rect) {
    if (marking()) sink()(std::string(name) + std::to_string(index), rect);
}

} // namespace toolkit
