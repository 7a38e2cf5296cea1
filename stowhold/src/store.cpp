#include "stowhold/store.hpp"

#include "stowhold/atomic_write.hpp"
#include "stowhold/path.hpp"

#include <mutex>

namespace stowhold {

FileData::FileData(std::filesystem::path p, std::string t)
    : path(std::move(p)), text(std::make_shared<const std::string>(std::move(t))) {}

DocHandle::DocHandle(std::filesystem::path path, std::string text)
    : data_(std::make_shared<FileData>(std::move(path), std::move(text))) {}

std::shared_ptr<const std::string> DocHandle::read_shared() const {
    std::shared_lock lock(data_->lock);
    return data_->text;
}

void DocHandle::write(std::string text) { write_shared(std::make_shared<const std::string>(std::move(text))); }

void DocHandle::write_shared(std::shared_ptr<const std::string> text) {
    {
        std::unique_lock lock(data_->lock);
        data_->text = std::move(text);
    }
    data_->version.fetch_add(1);
}

std::error_code DocHandle::save() const {
    // The text is immutable once published, so the lock is not held while writing.
    const auto text = read_shared();
    return write_atomic(data_->path, *text);
}

DocHandle DocumentStore::open(const std::filesystem::path& path, std::string text) {
    std::filesystem::path key = normalised_absolute(path);
    auto found = files_.find(key.native());
    if (found != files_.end()) return found->second;
    std::string name = key.native();
    return files_.emplace(std::move(name), DocHandle(std::move(key), std::move(text))).first->second;
}

DocHandle DocumentStore::write(const std::filesystem::path& path, std::string text) {
    auto found = files_.find(normalised_absolute(path).native());
    if (found == files_.end()) return open(path, std::move(text));
    DocHandle handle = found->second;
    if (*handle.read_shared() != text) handle.write(std::move(text));
    return handle;
}

void DocumentStore::close(const std::filesystem::path& path) { files_.erase(normalised_absolute(path).native()); }

bool DocumentStore::contains(const std::filesystem::path& path) const {
    return files_.contains(normalised_absolute(path).native());
}

} // namespace stowhold
