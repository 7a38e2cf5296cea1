/*
 * Open documents are held in a map keyed by the UTF-8 form of their normalised absolute path. A
 * handle copied out of the map shares its record, so a write through one shows in the others. A
 * record holds text, a published value or both, and text is rendered from the value on demand. A
 * holder noted as behind is made to catch up before the store hands out or compares content, and
 * before a save.
 */
#include "stowhold/store.hpp"

#include "stowhold/atomic_write.hpp"
#include "stowhold/path.hpp"

#include <linecomb/path_utf8.hpp>

#include <utility>

namespace stowhold {

// The size is read from the member, as the parameter has been moved from: text must be declared
// before text_size, and t must not be null.
FileData::FileData(std::filesystem::path p, std::shared_ptr<const std::string> t)
    : path(std::move(p)), text(std::move(t)), text_size(text->size()) {}

DocHandle::DocHandle(std::filesystem::path path, std::shared_ptr<const std::string> text)
    : data_(std::make_shared<FileData>(std::move(path), std::move(text))) {}

std::shared_ptr<const std::string> DocHandle::read_shared() const {
    // The rendered text is kept beside the value until the next write; text_size still holds the
    // previous text's size when passed to render.
    if (!data_->text) {
        data_->text = data_->value->render(data_->text_size);
        data_->text_size = data_->text->size();
    }
    return data_->text;
}

void DocHandle::write_published(std::shared_ptr<const PublishedValue> value) {
    data_->text.reset();
    data_->value = std::move(value);
    ++data_->version;
}

void DocHandle::offer_published(std::shared_ptr<const PublishedValue> value, std::uint64_t version) const {
    // A value offered for version 3 is dropped once a write has made it 4. Accepting one leaves
    // the version alone.
    if (data_->version != version || data_->value || !data_->text) return;
    data_->value = std::move(value);
    // The value is its holder's own, shared; the text would be a second copy
    // of a large file, and is rendered again should someone read it.
    data_->text.reset();
}

void DocHandle::write(std::string text) {
    data_->text = std::make_shared<const std::string>(std::move(text));
    data_->text_size = data_->text->size();
    data_->value.reset();
    ++data_->version;
}

void DocHandle::catch_up(const Holder* reader) const {
    if (!data_->behind || data_->behind == reader) return;
    // Cleared first: publishing is the holder's business, and may leave the
    // record behind again.
    std::exchange(data_->behind, nullptr)->catch_up();
}

std::error_code DocHandle::save() const {
    // Must precede read_shared, since publishing discards the text.
    catch_up();
    const auto text = read_shared();
    return write_atomic(data_->path, *text);
}

DocHandle DocumentStore::open(const std::filesystem::path& path, std::string text) {
    return open(path, std::make_shared<const std::string>(std::move(text)));
}

DocHandle DocumentStore::open(const std::filesystem::path& path, std::shared_ptr<const std::string> text) {
    std::filesystem::path key = normalised_absolute(path);
    auto found = files_.find(linecomb::utf8_of(key));
    if (found != files_.end()) {
        // The record already open wins, and the caller's text is ignored.
        found->second.catch_up();
        return found->second;
    }
    // Taken before key is moved from in the call below.
    std::string name = linecomb::utf8_of(key);
    return files_.emplace(std::move(name), DocHandle(std::move(key), std::move(text))).first->second;
}

DocHandle DocumentStore::write(const std::filesystem::path& path, std::string text) {
    auto found = files_.find(linecomb::utf8_of(normalised_absolute(path)));
    if (found == files_.end()) return open(path, std::move(text));
    DocHandle handle = found->second;
    handle.catch_up();
    // Equal text leaves the version and any published value untouched.
    if (*handle.read_shared() != text) handle.write(std::move(text));
    return handle;
}

void DocumentStore::close(const std::filesystem::path& path) { files_.erase(linecomb::utf8_of(normalised_absolute(path))); }

bool DocumentStore::contains(const std::filesystem::path& path) const {
    return files_.contains(linecomb::utf8_of(normalised_absolute(path)));
}

} // namespace stowhold
