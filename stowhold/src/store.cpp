#include "stowhold/store.hpp"

#include "stowhold/atomic_write.hpp"
#include "stowhold/path.hpp"

#include <mutex>
#include <utility>

namespace stowhold {

FileData::FileData(std::filesystem::path p, std::string t)
    : path(std::move(p)), text(std::make_shared<const std::string>(std::move(t))) {}

DocHandle::DocHandle(std::filesystem::path path, std::string text)
    : data_(std::make_shared<FileData>(std::move(path), std::move(text))) {}

std::shared_ptr<const std::string> DocHandle::read_shared() const {
    {
        std::shared_lock lock(data_->lock);
        if (data_->text) return data_->text;
    }
    std::unique_lock lock(data_->lock);
    if (!data_->text) data_->text = data_->render(data_->value.get());
    return data_->text;
}

void DocHandle::write_value(std::shared_ptr<const void> value,
                            std::shared_ptr<const std::string> (*render)(const void*)) {
    {
        std::unique_lock lock(data_->lock);
        data_->text.reset();
        data_->value = std::move(value);
        data_->render = render;
    }
    data_->version.fetch_add(1);
}

void DocHandle::offer_value(std::shared_ptr<const void> value,
                            std::shared_ptr<const std::string> (*render)(const void*), std::uint64_t version) const {
    std::unique_lock lock(data_->lock);
    if (data_->version.load() != version || data_->value || !data_->text) return;
    data_->value = std::move(value);
    data_->render = render;
    // The value is its holder's own, shared; the text would be a second copy
    // of a large file, and is rendered again should someone read it.
    data_->text.reset();
}

std::shared_ptr<const void> DocHandle::read_value(std::shared_ptr<const std::string> (*render)(const void*)) const {
    std::shared_lock lock(data_->lock);
    return data_->render == render ? data_->value : nullptr;
}

void DocHandle::write(std::string text) { write_shared(std::make_shared<const std::string>(std::move(text))); }

void DocHandle::write_shared(std::shared_ptr<const std::string> text) {
    {
        std::unique_lock lock(data_->lock);
        data_->text = std::move(text);
        data_->value.reset();
        data_->render = nullptr;
    }
    data_->version.fetch_add(1);
}

void DocHandle::leave_behind(void* holder, void (*publish)(void* holder)) const {
    data_->behind = holder;
    data_->catch_up = publish;
}

void DocHandle::drop_behind(const void* holder) const {
    if (data_->behind != holder) return;
    data_->behind = nullptr;
    data_->catch_up = nullptr;
}

void DocHandle::catch_up(const void* reader) const {
    if (!data_->behind || data_->behind == reader) return;
    // Cleared first: publishing is the holder's business, and may leave the
    // record behind again (a text that cannot be shared).
    void* holder = std::exchange(data_->behind, nullptr);
    auto* publish = std::exchange(data_->catch_up, nullptr);
    if (holder && publish) publish(holder);
}

std::error_code DocHandle::save() const {
    catch_up();
    // The text is immutable once published, so the lock is not held while writing.
    const auto text = read_shared();
    return write_atomic(data_->path, *text);
}

DocHandle DocumentStore::open(const std::filesystem::path& path, std::string text) {
    std::filesystem::path key = normalised_absolute(path);
    auto found = files_.find(key.native());
    if (found != files_.end()) {
        found->second.catch_up();
        return found->second;
    }
    std::string name = key.native();
    return files_.emplace(std::move(name), DocHandle(std::move(key), std::move(text))).first->second;
}

DocHandle DocumentStore::write(const std::filesystem::path& path, std::string text) {
    auto found = files_.find(normalised_absolute(path).native());
    if (found == files_.end()) return open(path, std::move(text));
    DocHandle handle = found->second;
    handle.catch_up();
    if (*handle.read_shared() != text) handle.write(std::move(text));
    return handle;
}

void DocumentStore::close(const std::filesystem::path& path) { files_.erase(normalised_absolute(path).native()); }

bool DocumentStore::contains(const std::filesystem::path& path) const {
    return files_.contains(normalised_absolute(path).native());
}

} // namespace stowhold
