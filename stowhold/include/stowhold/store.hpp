#pragma once
// One shared record per file: the file's latest published text and a version
// that counts the publications. Documents on the same file reach it through
// handles; the store finds it by the file's canonical path.

#include <atomic>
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
    mutable std::shared_mutex lock;   // guards text
    std::shared_ptr<const std::string> text;
    std::atomic<std::uint64_t> version{1};
    // The file was there but could not be read as text: the record's text is
    // not the file's, and must not be written over it unless someone edits.
    std::atomic<bool> unread{false};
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
    std::uint64_t version() const { return data_->version.load(); }
    // Writes the text to the file atomically (no backup).
    std::error_code save() const;

    bool same_record(const DocHandle& other) const { return data_ == other.data_; }
    bool unread() const { return data_->unread.load(); }
    void set_unread(bool unread) const { data_->unread.store(unread); }

private:
    std::shared_ptr<FileData> data_;
};

class DocumentStore {
public:
    // The handle of the file's record. A file already in the store keeps its
    // record and text (the given text is dropped); otherwise a record is made
    // with the text, at version 1.
    DocHandle open(const std::filesystem::path& path, std::string text);
    // Like open, then the record's text becomes `text` if it differs.
    DocHandle write(const std::filesystem::path& path, std::string text);
    // Forgets the file; holders of handles keep its record.
    void close(const std::filesystem::path& path);

    bool contains(const std::filesystem::path& path) const;
    std::size_t size() const { return files_.size(); }

private:
    std::map<std::string, DocHandle> files_; // by normalised absolute path, compared exactly
};

} // namespace stowhold
