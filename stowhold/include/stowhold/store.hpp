#pragma once
// One shared record per file: the file's latest published text and a version
// that counts the publications. Documents on the same file reach it through
// handles; the store finds it by the file's canonical path.
//
// A document that holds a record alone need not publish every change (a large
// text would be rendered per keystroke for nobody): it may leave the record
// behind, with a way to catch it up, which runs before anyone else reads it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <system_error>

namespace stowhold {

struct FileData {
    FileData(std::filesystem::path path, std::string text);

    const std::filesystem::path path; // normalised absolute
    mutable std::shared_mutex lock;   // guards text, value and render
    // Null while only a value is published, until someone reads the text.
    std::shared_ptr<const std::string> text;
    // A published value (of the type `render` knows), which holders of the
    // same type take as it is instead of reading its text.
    std::shared_ptr<const void> value;
    std::shared_ptr<const std::string> (*render)(const void* value) = nullptr;
    std::atomic<std::uint64_t> version{1};
    // The file was there but could not be read as text: the record's text is
    // not the file's, and must not be written over it unless someone edits.
    std::atomic<bool> unread{false};
    // How many documents hold the record.
    std::atomic<std::size_t> holders{0};
    // The lone holder whose text is ahead of the record, and how it publishes
    // it. Touched on the user-interface thread only.
    void* behind = nullptr;
    void (*catch_up)(void* holder) = nullptr;
};

class DocHandle {
public:
    // A handle on a record of its own (the store makes these).
    DocHandle(std::filesystem::path path, std::string text);

    const std::filesystem::path& path() const { return data_->path; }
    std::string read() const { return *read_shared(); }
    // The text without copying it.
    std::shared_ptr<const std::string> read_shared() const;
    // Replaces the text, then counts a new version, so that whoever sees the
    // new version finds the new text.
    void write(std::string text);
    void write_shared(std::shared_ptr<const std::string> text);
    // Publishes a value instead of a text: the text is rendered from it with
    // `render` when someone first reads it. Counts a new version.
    void write_value(std::shared_ptr<const void> value, std::shared_ptr<const std::string> (*render)(const void*));
    // Offers the value the record's text at `version` reads as, for the next
    // holder of its type to take instead of reading the text again; the text
    // is let go, to be rendered from the value when next read. Nothing
    // changes when the record moved on or holds a value already.
    void offer_value(std::shared_ptr<const void> value, std::shared_ptr<const std::string> (*render)(const void*),
                     std::uint64_t version) const;
    // The published value, when one is and `render` is the one it came with
    // (so that it is of the type the caller expects).
    std::shared_ptr<const void> read_value(std::shared_ptr<const std::string> (*render)(const void*)) const;
    std::uint64_t version() const { return data_->version.load(); }
    // Writes the text to the file atomically (no backup), caught up first.
    std::error_code save() const;

    // The documents that hold the record count themselves in and out.
    std::size_t holders() const { return data_->holders.load(); }
    void add_holder() const { data_->holders.fetch_add(1); }
    void remove_holder() const { data_->holders.fetch_sub(1); }
    // A holder leaves the record behind its own text; `publish(holder)`
    // brings it up to date. One holder at a time: a later one takes over.
    void leave_behind(void* holder, void (*publish)(void* holder)) const;
    // Forgets the holder's way to catch up (it published, or goes away).
    void drop_behind(const void* holder) const;
    // Has a holder that left the record behind publish its text; whoever
    // reads the record for anyone but that holder calls this first. Nothing
    // happens when `reader` is that holder.
    void catch_up(const void* reader = nullptr) const;

    bool same_record(const DocHandle& other) const { return data_ == other.data_; }
    bool unread() const { return data_->unread.load(); }
    void set_unread(bool unread) const { data_->unread.store(unread); }

private:
    std::shared_ptr<FileData> data_;
};

class DocumentStore {
public:
    // The handle of the file's record. A file already in the store keeps its
    // record and text (the given text is dropped, the record caught up);
    // otherwise a record is made with the text, at version 1.
    DocHandle open(const std::filesystem::path& path, std::string text);
    // Like open, then the record's text becomes `text` if it differs (a
    // holder's text it was behind counts as published first).
    DocHandle write(const std::filesystem::path& path, std::string text);
    // Forgets the file; holders of handles keep its record.
    void close(const std::filesystem::path& path);

    bool contains(const std::filesystem::path& path) const;
    std::size_t size() const { return files_.size(); }

private:
    std::map<std::string, DocHandle> files_; // by normalised absolute path, compared exactly
};

} // namespace stowhold
