#pragma once
// One open document: the shared lifecycle document of its file, the schema
// that decides how its values are edited, and what is known of outside changes.

#include "quillary/command.hpp"
#include "quillary/document.hpp"
#include "quillary/schema.hpp"

#include "stowhold/shared.hpp"
#include "stowhold/store.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace quillary {

using SharedDocument = stowhold::SharedDocument<Document>;

class Tab {
public:
    // An untitled tab with an empty document.
    Tab();

    // Shows the file, sharing its record with other tabs on it. A file that
    // cannot be read, or is not UTF-8, opens as an empty document under its
    // name; nothing is reported.
    static Tab open_with(const std::filesystem::path& path, stowhold::DocumentStore& store);

    // The file's name, or "untitled".
    std::string title() const;
    bool is_modified() const { return doc.document().is_modified(); }
    const std::optional<std::filesystem::path>& path() const { return doc.document().path(); }

    // Replaces the document with the file's text; reports a failure on
    // standard error and keeps the document.
    void reload();
    // Saves under `path` and ties the tab to that file; false when it failed.
    bool save_to(const std::filesystem::path& path, stowhold::DocumentStore& store);
    // Applies one edit through the shared document, so other tabs see it.
    void apply(const Command& command);
    // Whether the version on disk would merge into the document; leaves the
    // document as it was.
    bool weigh_conflict();

    // Applies one command to a document; a path or index that no longer
    // exists makes it do nothing.
    static void run(Document& document, const Command& command);

    SharedDocument doc;
    Schema schema;
    bool changed_elsewhere = false;
    std::optional<bool> conflict; // present while a disk conflict waits; true when mergeable

    // Set when the tab's file exists but could not be read as text: the empty
    // document shown is not the file, so it must not be written over it
    // unless the user edits it.
    bool guards_unread_file = false;
};

} // namespace quillary
