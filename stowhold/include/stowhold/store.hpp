#pragma once
// One shared record per file: the file's latest published value or text and a
// version that counts the publications. Documents on the same file reach it
// through handles; the store finds it by the file's canonical path.
//
// Records belong to the user-interface thread, like the values they share
// (whose copies decide on copy-on-write by their use counts): nothing here
// locks or is atomic, and no other thread may touch a record or a handle.
// A background task gets texts of its own (shared, immutable), never a handle.
//
// A document that holds a record alone need not publish every change (copying
// its value per keystroke would make every edit copy what it touches): it may
// leave the record behind, to be caught up before anyone else reads it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace stowhold {

// A value published to a record, of a type its publisher and its readers
// know; the record itself knows only how to render its text.
class PublishedValue {
public:
    virtual ~PublishedValue() = default;
    virtual std::shared_ptr<const std::string> render(std::size_t size_hint) const = 0;
};

template <class T>
class TypedValue final : public PublishedValue {
public:
    explicit TypedValue(std::shared_ptr<const T> value) : value_(std::move(value)) {}
    const std::shared_ptr<const T>& value() const { return value_; }
    std::shared_ptr<const std::string> render(std::size_t size_hint) const override {
        return std::make_shared<const std::string>(value_->store(size_hint));
    }

private:
    std::shared_ptr<const T> value_;
};

// A holder whose value is ahead of its record, asked to publish it before
// anyone else reads the record. It may leave the record behind again.
class Holder {
public:
    virtual void catch_up() = 0;

protected:
    ~Holder() = default;
};

struct FileData {
    FileData(std::filesystem::path path, std::shared_ptr<const std::string> text);

    const std::filesystem::path path; // normalised absolute
    // Null while only a value is published, until someone reads the text.
    std::shared_ptr<const std::string> text;
    // The published value, which holders of its type take as it is instead
    // of reading its text.
    std::shared_ptr<const PublishedValue> value;
    // The length of the text last held, kept while only a value is: a
    // rendering is sized from it.
    std::size_t text_size = 0;
    std::uint64_t version = 1;
    // The file was there but could not be read as text: the record's text is
    // not the file's, and must not be written over it unless someone edits.
    bool unread = false;
    // How many documents hold the record.
    std::size_t holders = 0;
    // The lone holder whose value is ahead of the record.
    Holder* behind = nullptr;
};

class DocHandle {
public:
    // A handle on a record of its own (the store makes these).
    DocHandle(std::filesystem::path path, std::shared_ptr<const std::string> text);

    const std::filesystem::path& path() const { return data_->path; }
    std::string read() const { return *read_shared(); }
    // The text without copying it; a published value is rendered once, here.
    std::shared_ptr<const std::string> read_shared() const;
    // Replaces the text and counts a new version.
    void write(std::string text);
    // Publishes a value instead of a text: the text is rendered from it when
    // someone first reads it. Counts a new version.
    template <class T>
    void write_value(std::shared_ptr<const T> value) {
        write_published(std::make_shared<const TypedValue<T>>(std::move(value)));
    }
    // Offers the value the record's text at `version` reads as, for the next
    // holder of its type to take instead of reading the text again; the text
    // is let go, to be rendered from the value when next read. Nothing
    // changes when the record moved on or holds a value already.
    template <class T>
    void offer_value(std::shared_ptr<const T> value, std::uint64_t version) const {
        offer_published(std::make_shared<const TypedValue<T>>(std::move(value)), version);
    }
    // The published value, when one is and it is of type T.
    template <class T>
    std::shared_ptr<const T> read_value() const {
        const auto* typed = dynamic_cast<const TypedValue<T>*>(data_->value.get());
        return typed ? typed->value() : nullptr;
    }
    std::uint64_t version() const { return data_->version; }
    // The length of the record's text when it last held one.
    std::size_t text_size() const { return data_->text_size; }
    // Writes the text to the file atomically (no backup), caught up first.
    std::error_code save() const;

    // The documents that hold the record count themselves in and out.
    std::size_t holders() const { return data_->holders; }
    void add_holder() const { ++data_->holders; }
    void remove_holder() const { --data_->holders; }
    // A holder leaves the record behind its own value, to be asked to
    // publish it. One holder at a time: a later one takes over.
    void leave_behind(Holder& holder) const { data_->behind = &holder; }
    // Forgets the holder (it published, or goes away).
    void drop_behind(const Holder& holder) const {
        if (data_->behind == &holder) data_->behind = nullptr;
    }
    // Has a holder that left the record behind publish its value; whoever
    // reads the record for anyone but that holder calls this first. Nothing
    // happens when `reader` is that holder.
    void catch_up(const Holder* reader = nullptr) const;

    bool same_record(const DocHandle& other) const { return data_ == other.data_; }
    bool unread() const { return data_->unread; }
    void set_unread(bool unread) const { data_->unread = unread; }

private:
    void write_published(std::shared_ptr<const PublishedValue> value);
    void offer_published(std::shared_ptr<const PublishedValue> value, std::uint64_t version) const;

    std::shared_ptr<FileData> data_;
};

class DocumentStore {
public:
    // The handle of the file's record. A file already in the store keeps its
    // record and text (the given text is dropped, the record caught up);
    // otherwise a record is made with the text, at version 1.
    DocHandle open(const std::filesystem::path& path, std::string text);
    // The same with a text held shared, which a new record holds as it is.
    DocHandle open(const std::filesystem::path& path, std::shared_ptr<const std::string> text);
    // Like open, then the record's text becomes `text` if it differs (a
    // holder's value it was behind counts as published first).
    DocHandle write(const std::filesystem::path& path, std::string text);
    // Forgets the file; holders of handles keep its record.
    void close(const std::filesystem::path& path);

    bool contains(const std::filesystem::path& path) const;
    std::size_t size() const { return files_.size(); }

private:
    std::map<std::string, DocHandle> files_; // by normalised absolute path, compared exactly
};

} // namespace stowhold
