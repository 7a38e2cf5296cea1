/*
 * Reads a file whole, checks that it is UTF-8 and parses it into a document, on the calling thread
 * or on a task of its own. FileReading starts its task on construction and hands the result out
 * once through take. Its destructor cancels and waits, because the task holds a bare pointer to
 * the progress.
 */
#include "quillary/file_reading.hpp"

#include "stowhold/utf8.hpp"

#include <chrono>
#include <system_error>
#include <utility>

namespace quillary {

std::string not_utf8_in_plain_words(std::size_t first_invalid) {
    return "it is not UTF-8 text (the first invalid byte is at offset " + std::to_string(first_invalid) + ")";
}

ReadFile read_document_file(const std::filesystem::path& path, Progress* progress) {
    ReadFile read;
    auto bytes = stowhold::read_file_and_state(path);
    if (!bytes) {
        read.error = bytes.error();
        return read;
    }
    if (auto bad = stowhold::first_invalid_utf8(bytes->first)) {
        read.not_utf8_at = *bad;
        return read;
    }
    read.text = std::make_shared<const std::string>(std::move(bytes->first));
    read.state = std::move(bytes->second);
    // Without a progress, or once it is cancelled, the text and state still come back, but
    // unparsed.
    if (progress && !progress->cancelled()) read.loaded = Document::from_text(read.text, progress);
    return read;
}

// A file whose size cannot be read counts as small.
bool reads_in_background(const std::filesystem::path& path) {
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(path, unknown);
    return !unknown && size >= read_in_background_from;
}

// The task starts inside the initialiser list and reads path_ and progress_, so both must be
// declared before result_.
FileReading::FileReading(std::filesystem::path path)
    : path_(std::move(path)), progress_(std::make_unique<Progress>()),
      result_(std::async(std::launch::async, [path = *path_, progress = progress_.get()] {
          return read_document_file(path, progress);
      })) {}

FileReading::~FileReading() {
    if (!result_.valid()) return;
    progress_->cancel();
    result_.wait();
}

bool FileReading::done() const {
    return !result_.valid() || result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

ReadFile FileReading::take() { return result_.valid() ? result_.get() : ReadFile{}; }

} // namespace quillary
