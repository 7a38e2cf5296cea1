/*
 * Carries out one edit command on a document, with one handler for each kind of command. Some
 * handlers look up their target by path and change it through the pointer they get; the others
 * pass the paths on to the document's own methods. Where a lookup gives null, the document stays
 * as it is and the caller is not told.
 */
#include "quillary/command.hpp"

#include "overloaded.hpp"

namespace quillary {

namespace {

// The entry at `i` of the list at `path`, when both are there.
Entry* entry_at(Document& document, const arbolet::NodePath& path, std::size_t i) {
    auto* entries = document.entries_at_mut(path);
    // The size is checked before `mut` is called: with two entries, 1 gives the second and 2 gives
    // null.
    return entries && i < entries->size() ? &entries->mut(i) : nullptr;
}

} // namespace

void apply(Document& document, const Command& command) {
    // A kind of command added to the variant needs a handler here, or the visit does not compile.
    std::visit(
        overloaded{
            [&](const command::SetKey& c) {
                if (Entry* entry = entry_at(document, c.path, c.entry)) entry->set_key(c.key);
            },
            [&](const command::SetValue& c) {
                if (Entry* entry = entry_at(document, c.path, c.entry)) entry->set_value(c.value);
            },
            [&](const command::RenameSection& c) {
                if (Section* section = document.section_at_mut(c.path)) section->name = c.name;
            },
            [&](const command::AddEntry& c) {
                if (auto* entries = document.entries_at_mut(c.path)) entries->emplace_back();
            },
            [&](const command::RemoveEntry& c) {
                auto* entries = document.entries_at_mut(c.path);
                // With three entries, index 3 erases nothing.
                if (entries && c.entry < entries->size()) entries->erase(c.entry);
            },
            [&](const command::InsertSection& c) {
                if (auto* list = document.sections_at_mut(c.parent)) list->insert(c.index, Section("section"));
            },
            [&](const command::RemoveSection& c) { document.take_section(c.path); },
            [&](const command::DissolveSection& c) { document.dissolve_section(c.path); },
            [&](const command::MoveSection& c) { document.move_section(c.from, c.to, c.index); },
            [&](const command::SwapSections& c) { document.swap_sections(c.a, c.b); },
            [&](const command::InsertSections& c) {
                if (auto* list = document.sections_at_mut(c.parent)) list->insert(c.index, c.sections);
            },
            [&](const command::AppendEntries& c) {
                // Inserting at the current size puts the new entries after the last one; in an
                // empty list that is position 0.
                if (auto* entries = document.entries_at_mut(c.path)) entries->insert(entries->size(), c.entries);
            },
        },
        command);
}

} // namespace quillary
