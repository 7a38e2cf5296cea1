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

SharedList<Section>* Document::sections_at_mut(const arbolet::NodePath& path) {
    return arbolet::children_at_mut(sections, path);
}

SharedList<Entry>* Document::entries_at_mut(const arbolet::NodePath& path) {
    if (path.empty()) return &entries;
    Section* section = section_at_mut(path);
    return section != nullptr ? &section->entries : nullptr;
}

// The operations that take a section out and put it (or its parts) back are
// carried out on a copy, which shares all but the lists they touch: should
// memory run out half-way, the document is as it was.

std::optional<Section> Document::take_section(const arbolet::NodePath& path) {
    if (path.empty()) return std::nullopt;
    Document next = *this;
    SharedList<Section>* list = arbolet::children_at_mut(next.sections, parent_of(path));
    if (list == nullptr || path.back() >= list->size()) return std::nullopt;
    std::optional<Section> taken((*list)[path.back()]);
    list->erase(path.back());
    *this = std::move(next);
    return taken;
}

void Document::move_section(const arbolet::NodePath& from, const arbolet::NodePath& to,
                            std::size_t index) {
    if (from.empty() || !arbolet::can_move_into(from, to)) return;
    const Span parent = parent_of(from);
    const std::size_t i = from.back();
    // A target that no longer resolves (an earlier edit of the same frame
    // changed the tree) is refused while the section is still in place.
    if (arbolet::node_at(sections, to) == nullptr && !to.empty()) return;
    Document next = *this;
    SharedList<Section>* source = arbolet::children_at_mut(next.sections, parent);
    if (source == nullptr || i >= source->size()) return;

    // `to` and `index` count positions as drawn; take the removal into account.
    arbolet::NodePath target = arbolet::moved_path(from, to, index);
    index = target.back();
    target.pop_back();

    Section moving = (*source)[i];
    source->erase(i);
    // The translation keeps a resolving target on the same section.
    SharedList<Section>* list = arbolet::children_at_mut(next.sections, target);
    if (list == nullptr) return;
    list->insert(std::min(index, list->size()), std::move(moving));
    *this = std::move(next);
}

void Document::swap_sections(const arbolet::NodePath& a, const arbolet::NodePath& b) {
    if (a.empty() || b.empty() || !arbolet::can_swap(a, b)) return;
    if (arbolet::node_at(sections, a) == nullptr || arbolet::node_at(sections, b) == nullptr) return;
    Document next = *this;
    // Neither lies inside the other, so these are two separate subtrees, and
    // making the second one's path this copy's own leaves the first in place.
    Section* first = next.section_at_mut(a);
    Section* second = next.section_at_mut(b);
    std::swap(*first, *second);
    *this = std::move(next);
}

void Document::dissolve_section(const arbolet::NodePath& path) {
    if (path.empty()) return;
    const Span parent = parent_of(path);
    if (!parent.empty() && arbolet::node_at(sections, parent) == nullptr) return;
    Document next = *this;
    Section* owner = parent.empty() ? nullptr : arbolet::node_at_mut(next.sections, parent);
    SharedList<Section>& list = owner != nullptr ? owner->sections : next.sections;
    SharedList<Entry>& parent_entries = owner != nullptr ? owner->entries : next.entries;
    const std::size_t i = path.back();
    if (i >= list.size()) return;

    const Section gone = list[i];
    list.erase(i);
    // Its children take its place, in order.
    list.insert(i, std::vector<Section>(gone.sections.begin(), gone.sections.end()));
    parent_entries.insert(parent_entries.size(), std::vector<Entry>(gone.entries.begin(), gone.entries.end()));
    *this = std::move(next);
}

} // namespace quillary
