#include "quillary/document.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quillary {

namespace {

using Span = std::span<const std::size_t>;

Span parent_of(const arbolet::NodePath& path) { return Span(path).first(path.size() - 1); }

} // namespace

Section* Document::section_at_mut(const arbolet::NodePath& path) {
    return arbolet::node_at_mut(sections, path);
}

std::vector<Section>* Document::sections_at_mut(const arbolet::NodePath& path) {
    return arbolet::children_at_mut(sections, path);
}

std::vector<Entry>* Document::entries_at_mut(const arbolet::NodePath& path) {
    if (path.empty()) return &entries;
    Section* section = section_at_mut(path);
    return section != nullptr ? &section->entries : nullptr;
}

std::optional<Section> Document::take_section(const arbolet::NodePath& path) {
    if (path.empty()) return std::nullopt;
    std::vector<Section>* list = arbolet::children_at_mut(sections, parent_of(path));
    if (list == nullptr || path.back() >= list->size()) return std::nullopt;
    const auto at = list->begin() + static_cast<std::ptrdiff_t>(path.back());
    std::optional<Section> taken(std::move(*at));
    list->erase(at);
    return taken;
}

void Document::move_section(const arbolet::NodePath& from, const arbolet::NodePath& to,
                            std::size_t index) {
    if (from.empty() || !arbolet::can_move_into(from, to)) return;
    const Span parent = parent_of(from);
    const std::size_t i = from.back();
    // A target that no longer resolves (an earlier edit of the same frame
    // changed the tree) is refused while the section is still in place.
    std::vector<Section>* room = arbolet::children_at_mut(sections, to);
    if (room == nullptr) return;
    // Room in the target first: once the section is out, nothing may fail.
    // Growing a list moves its sections, so every other list is looked up
    // after this (a list keeps its buffer when the section owning it moves).
    room->reserve(room->size() + 1);
    std::vector<Section>* source = arbolet::children_at_mut(sections, parent);
    if (source == nullptr || i >= source->size()) return;

    // `to` and `index` count positions as drawn; take the removal into account.
    arbolet::NodePath target = to;
    if (arbolet::contains(parent, target)) {
        if (target.size() > parent.size() && target[parent.size()] > i)
            --target[parent.size()];
        else if (target.size() == parent.size() && i < index)
            --index;
    }

    Section moving = std::move((*source)[i]);
    source->erase(source->begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<Section>* list = arbolet::children_at_mut(sections, target);
    if (list == nullptr) {
        // The translation keeps a resolving target on the same section, so this
        // cannot happen; should it ever, the section goes back where it was.
        source->insert(source->begin() + static_cast<std::ptrdiff_t>(i), std::move(moving));
        return;
    }
    index = std::min(index, list->size());
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), std::move(moving));
}

void Document::swap_sections(const arbolet::NodePath& a, const arbolet::NodePath& b) {
    if (a.empty() || b.empty() || !arbolet::can_swap(a, b)) return;
    Section* first = section_at_mut(a);
    Section* second = section_at_mut(b);
    if (first == nullptr || second == nullptr) return;
    // Neither lies inside the other, so these are two separate subtrees.
    std::swap(*first, *second);
}

void Document::dissolve_section(const arbolet::NodePath& path) {
    if (path.empty()) return;
    const Span parent = parent_of(path);
    Section* owner = parent.empty() ? nullptr : arbolet::node_at_mut(sections, parent);
    if (!parent.empty() && owner == nullptr) return;
    std::vector<Section>& list = owner != nullptr ? owner->sections : sections;
    std::vector<Entry>& parent_entries = owner != nullptr ? owner->entries : entries;
    const std::size_t i = path.back();
    if (i >= list.size()) return;
    // Room first: once the section is out, nothing may fail.
    const std::size_t children = list[i].sections.size();
    if (children > 1) list.reserve(list.size() + children - 1);
    parent_entries.reserve(parent_entries.size() + list[i].entries.size());

    Section gone = std::move(list[i]);
    const auto at = list.begin() + static_cast<std::ptrdiff_t>(i);
    if (gone.sections.empty()) {
        list.erase(at);
    } else {
        // The first child takes the place; the others follow it.
        *at = std::move(gone.sections.front());
        list.insert(at + 1, std::make_move_iterator(gone.sections.begin() + 1),
                    std::make_move_iterator(gone.sections.end()));
    }
    parent_entries.insert(parent_entries.end(), std::make_move_iterator(gone.entries.begin()),
                          std::make_move_iterator(gone.entries.end()));
}

} // namespace quillary
