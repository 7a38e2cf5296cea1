#pragma once
// Reading a file into a document: the bytes, checked as UTF-8, and, on a
// thread of its own, the document they read as, so that a large file does
// not hold up the window. The tab that shows the file takes the result.

#include "quillary/document.hpp"
#include "quillary/progress.hpp"

#include "stowhold/disk_state.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace quillary {

struct ReadFile {
    // Null when the file could not be read or is not UTF-8.
    std::shared_ptr<const std::string> text;
    // Why the file could not be read (missing, say), or where it stops being
    // UTF-8 text.
    std::error_code error;
    std::optional<std::size_t> not_utf8_at;
    // The file's state when it was read, with the text.
    std::optional<stowhold::DiskState> state;
    // What the text reads as, when it was read here rather than by the tab.
    std::optional<Document> loaded;
};

// Why bytes are not taken as text, in plain words.
std::string not_utf8_in_plain_words(std::size_t first_invalid);

// Reads the file's bytes and state; with `progress`, also the document they
// read as, counting the bytes read there.
ReadFile read_document_file(const std::filesystem::path& path, Progress* progress = nullptr);

// Files at least this large are read on a thread of their own while their
// tab shows how far it has got; smaller ones take no longer than a frame.
inline constexpr std::uintmax_t read_in_background_from = std::uintmax_t{4} << 20;
// Whether the file at `path` is one of those.
bool reads_in_background(const std::filesystem::path& path);

class FileReading {
public:
    // Starts reading the file on a thread of its own.
    explicit FileReading(std::filesystem::path path);
    // A reading still under way is cancelled, and waited for: the thread
    // stops at its next count of progress.
    ~FileReading();
    FileReading(const FileReading&) = delete;
    FileReading& operator=(const FileReading&) = delete;

    const std::optional<std::filesystem::path>& path() const { return path_; }
    // How much of the file is read, between 0 and 1.
    float fraction() const { return progress_->fraction(); }
    bool done() const;
    // The result, waited for when the reading is not done yet; once only.
    ReadFile take();

private:
    std::optional<std::filesystem::path> path_;
    std::unique_ptr<Progress> progress_;
    std::future<ReadFile> result_;
};

} // namespace quillary
