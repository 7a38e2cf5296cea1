#include "quillary/narrowed.hpp"

#include <algorithm>
#include <set>

namespace quillary {

namespace {

// Copies of the sections at `kept`, in order, each path's ancestors among them.
template <class Paths>
Narrowed narrowed_to(const Document& document, const Paths& kept) {
    Narrowed narrowed;
    narrowed.document.entries = document.entries;
    // The kept paths in order are a depth-first walk: each one's parent
    // comes before it, so its copy can go straight under the parent's.
    std::vector<std::pair<arbolet::NodePath, arbolet::NodePath>> stack; // (original, here) of the open parents
    for (const arbolet::NodePath& path : kept) {
        while (!stack.empty() && !(stack.back().first.size() < path.size() &&
                                   std::equal(stack.back().first.begin(), stack.back().first.end(), path.begin())))
            stack.pop_back();
        const Section* from = arbolet::node_at(document.sections, path);
        if (from == nullptr) continue;
        arbolet::NodePath here = stack.empty() ? arbolet::NodePath{} : stack.back().second;
        SharedList<Section>* into = here.empty() ? &narrowed.document.sections
                                                  : &arbolet::node_at_mut(narrowed.document.sections, here)->sections;
        here.push_back(into->size());
        into->push_back(Section(from->name, from->entries));
        narrowed.paths.emplace(here, path);
        stack.emplace_back(path, here);
    }
    return narrowed;
}

} // namespace

Narrowed Narrowed::of(const Document& document, const std::vector<FindHit>& hits) {
    // Every section on the way to a match.
    std::set<arbolet::NodePath> kept;
    for (const FindHit& hit : hits)
        for (std::size_t n = 1; n <= hit.section.size(); ++n)
            kept.emplace(hit.section.begin(), hit.section.begin() + static_cast<std::ptrdiff_t>(n));
    return narrowed_to(document, kept);
}

Narrowed Narrowed::again(const Document& document) const {
    // The copy's sections in order are the originals in order.
    std::vector<arbolet::NodePath> kept;
    kept.reserve(paths.size());
    for (const auto& [here, original] : paths) kept.push_back(original);
    return narrowed_to(document, kept);
}

std::optional<arbolet::NodePath> Narrowed::original(const arbolet::NodePath& path) const {
    if (path.empty()) return arbolet::NodePath{};
    const auto found = paths.find(path);
    if (found == paths.end()) return std::nullopt;
    return found->second;
}

std::optional<Command> Narrowed::carry_over(const Command& command) const {
    return std::visit(
        [&](const auto& c) -> std::optional<Command> {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, command::SetKey> || std::is_same_v<C, command::SetValue> ||
                          std::is_same_v<C, command::AddEntry> || std::is_same_v<C, command::RemoveEntry> ||
                          std::is_same_v<C, command::RenameSection> || std::is_same_v<C, command::AppendEntries>) {
                auto path = original(c.path);
                if (!path) return std::nullopt;
                C moved = c;
                moved.path = std::move(*path);
                return moved;
            } else {
                return std::nullopt;
            }
        },
        command);
}

} // namespace quillary
