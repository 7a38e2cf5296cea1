#pragma once
// Every operating-system call of the saving layer, so that a port replaces
// this header's implementation only: platform_linux.cpp, platform_windows.cpp.
// Paths are the system's own (UTF-16 on Windows); names inside a PrivateDir
// are UTF-8.

#include "stowhold/atomic_write.hpp"
#include "stowhold/disk_state.hpp"
#include "stowhold/result.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace stowhold::platform {

// An open file or folder: a descriptor, or on Windows a HANDLE.
#ifdef _WIN32
using NativeFile = void*;
inline NativeFile const kNoFile = reinterpret_cast<void*>(static_cast<long long>(-1));
#else
using NativeFile = int;
inline constexpr NativeFile kNoFile = -1;
#endif

struct FileInfo {
    unsigned mode = 0; // permission bits, with set-id and sticky bits
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned links = 1; // names of the file (hard links)
    bool regular = false;
    bool directory = false;
    bool symlink = false;
};

// Metadata of the file a path names, following links; no value when it
// cannot be read (typically: there is no such file).
std::optional<FileInfo> file_info(const std::filesystem::path& path);
// The same, telling a file that does not exist (no value, `error` clear) from
// one whose metadata cannot be read (`error` set): a save must not take the
// second for the first.
std::optional<FileInfo> file_info(const std::filesystem::path& path, std::error_code& error);

// What is at a path itself (a link is not followed).
struct Entry {
    enum class Kind { Absent, Regular, Directory, Link, Other };
    Kind kind = Kind::Absent;
    FileInfo info;
    FileStamp stamp;
};
// An error when the name cannot be examined (other than its not existing).
Result<Entry, std::error_code> probe(const std::filesystem::path& path);

// Whether a stamp taken now is too close to the file's last change to tell a
// later change of the same size (see DiskState::racy).
bool racy(const FileStamp& stamp);

// The user's local application-data directory, if the environment names one.
std::optional<std::filesystem::path> local_data_dir();
// The user's directory for state that outlives a run but is no document
// (XDG_STATE_HOME, else ~/.local/state), if the environment names one.
std::optional<std::filesystem::path> local_state_dir();
// The system's temporary directory.
std::filesystem::path temp_dir();
std::optional<std::filesystem::path> current_dir();

// The path with its chain of symbolic links followed to the final name, which
// is not a link (it may not exist). Directory components are left alone. An
// error when a name cannot be examined.
Result<std::filesystem::path, std::error_code> resolve_links(const std::filesystem::path& path);

// Whether saving may replace this existing file: its permission bits allow
// writing at all, and this process may write it.
bool may_replace(const std::filesystem::path& path, const FileInfo& info);

// A name nobody else picks: `length` letters and digits from the system's
// random source.
std::string random_name(std::size_t length);

// The new contents of a file, written into the file's folder before they
// take its place. The file has no name while it is written where the file
// system allows (O_TMPFILE), and is named only when it is put in place; else
// it is ".<target's name>.<random>.quillary-tmp", made exclusively and never
// through a link. Either way it is locked (flock) from the moment it has a
// name until it is in place or removed, which tells a leftover of a writer
// that was killed (no lock: remove_abandoned_temporaries) from a save still
// under way. Destroying an unplaced replacement removes it.
class Replacement {
public:
    // Writes `bytes`, gives the file the ownership, permission bits and
    // extended attributes (ACLs among them) of the file at `target` when
    // `like` describes it (else `new_mode`, or the default bits of a new
    // file), and flushes it to the device. What could not be given is in
    // not_kept().
    static Result<Replacement, std::error_code> write(const std::filesystem::path& target, std::string_view bytes,
                                                      const FileInfo* like, std::optional<unsigned> new_mode = {});

    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&&) = delete;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    const FileStamp& stamp() const { return stamp_; }
    const NotKept& not_kept() const { return not_kept_; }

    // Puts the file at `target`: over the file there (`over` true), or only
    // where there is none (file_exists otherwise), in one step.
    std::error_code place(const std::filesystem::path& target, bool over);

private:
    Replacement() = default;
    NativeFile fd_ = kNoFile;
    std::filesystem::path dir_;
    std::filesystem::path named_; // its name while it has one and is not in place
    FileStamp stamp_;
    NotKept not_kept_;
};

// Removes the temporary files of replacements of `target` (named as
// Replacement names them, for this very name) that no process holds locked:
// their writer was killed before it put them in place. Best effort.
void remove_abandoned_temporaries(const std::filesystem::path& target);

// An existing regular file opened to be written in place: its inode, and so
// every name it has, stays.
class InPlaceFile {
public:
    // Opens the file at `path` (not through a link) for writing, without
    // changing it.
    static Result<InPlaceFile, std::error_code> open(const std::filesystem::path& path);

    InPlaceFile(InPlaceFile&& other) noexcept;
    InPlaceFile& operator=(InPlaceFile&&) = delete;
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;
    ~InPlaceFile();

    // The file's stamp when opened, or after the last write.
    const FileStamp& stamp() const { return stamp_; }
    // Makes the file hold exactly `bytes`, flushed to the device.
    std::error_code write(std::string_view bytes);

private:
    InPlaceFile() = default;
    NativeFile fd_ = kNoFile;
    FileStamp stamp_;
};

// Flushes a directory's entries, so that a rename inside it survives a crash.
void sync_directory(const std::filesystem::path& dir);

// Creates the directory and its missing ancestors, each new one private.
void create_private_dirs(const std::filesystem::path& dir);

// An open directory of this user's own, private to it, that backups are
// written into by name (no name outside it is ever followed).
class PrivateDir {
public:
    PrivateDir() = default;
    // `name` inside `parent` (or, without a parent, the path `name` itself),
    // created (mode 0700) when missing and `create`. Not usable when it is a
    // link, not a directory or owned by someone else; an own directory open
    // to others is closed to them.
    static PrivateDir claim(const std::filesystem::path& name, const PrivateDir* parent = nullptr,
                            bool create = true);

    PrivateDir(PrivateDir&& other) noexcept;
    PrivateDir& operator=(PrivateDir&& other) noexcept;
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    ~PrivateDir();

    explicit operator bool() const { return fd_ != kNoFile; }

    // Copies the regular file `from` (following links) into a new private
    // file (mode 0600) in this directory, flushed to the device, that gets a
    // fresh hidden name (temporary_name()) only once it is whole where the
    // file system allows. Returns that name and the stamp of the file copied,
    // unchanged during the copy. On failure nothing is left.
    struct Copy {
        std::string name;
        FileStamp source;
    };
    Result<Copy, std::error_code> copy_in(const std::filesystem::path& from) const;
    // Gives the regular file at `from` (not followed, if a link) a second,
    // hidden name in this directory (temporary_name()), and flushes its
    // contents to the device: a backup that costs no copy, of a file about
    // to lose its own name to a rename. Refused, leaving nothing, for a file
    // with other names or, where that decides who may reach it, of another
    // user; and where the file system or the system's rules allow no such
    // name. `before` is the file's stamp before the name was made, which the
    // name changes (the change time), and `source` its stamp after; both are
    // `source` when the file changed in between.
    struct Link {
        std::string name;
        FileStamp before;
        FileStamp source;
    };
    // Whether saves back up by link_in on this system. Not on Windows yet:
    // under wine, a save after a link found its file changed on disk (the
    // stamps a link leaves there are not yet understood), so backups stay
    // copies there.
    static const bool backs_up_by_link;
    Result<Link, std::error_code> link_in(const std::filesystem::path& from) const;
    // Narrows the rights on the file `name`, a link_in name whose file now has
    // no other name, to those of a copy_in copy. An error when it has other
    // names or its rights cannot be set.
    std::error_code make_private(const std::string& name) const;
    // Writes `pieces`, one after the other, into a new private file (mode
    // 0600) in this directory, flushed to the device, named as copy_in names
    // its files. Returns that name; on failure nothing is left.
    Result<std::string, std::error_code> write_in(std::span<const std::string_view> pieces) const;
    // The whole contents of the file `name`.
    Result<std::string, std::error_code> read(const std::string& name) const;
    // The names in this directory (not "." nor "..").
    std::vector<std::string> names() const;
    // Removes the empty directory `name` in this directory.
    void remove_dir(const std::string& name) const;
    std::error_code rename(const std::string& from, const std::string& to) const;
    // Gives the file `from` the second name `to`.
    std::error_code link(const std::string& from, const std::string& to) const;
    void remove(const std::string& name) const;
    void sync() const;

    // Takes the directory's lock (flock), without waiting; held until this
    // value is destroyed. False when another holds it.
    bool try_lock() const;
    // Removes the hidden temporary files (".<random>.quillary-tmp") that
    // copy_in and the callers make: meant for the holder of the lock, for
    // whom they are leftovers of a writer that is gone.
    void remove_temporaries() const;
    // A fresh hidden temporary name, of the form remove_temporaries removes.
    static std::string temporary_name();

private:
    explicit PrivateDir(NativeFile fd) : fd_(fd) {}
    NativeFile fd_ = kNoFile;
#ifdef _WIN32
    // Windows names files by path only: the folder's handle keeps it from
    // being moved or removed while held, and the lock is a second handle.
    std::filesystem::path path_;
    mutable NativeFile lock_ = kNoFile;
#endif
};

// The whole contents of a regular file (following links unless `follow` is
// false), and the stamp of the file read.
Result<std::string, std::error_code> read_file(const std::filesystem::path& path, FileStamp* stamp = nullptr,
                                               bool follow = true);

// Which of `texts` the regular file at `path` holds (following links unless
// `follow` is false), and the stamp of the file compared: the index of the
// first one it holds, texts.size() for none. Compared a piece at a time as it
// is read, never held whole; not read at all when no text is as long as it.
Result<std::size_t, std::error_code> file_holds(const std::filesystem::path& path,
                                                std::span<const std::string_view> texts, FileStamp* stamp = nullptr,
                                                bool follow = true);

} // namespace stowhold::platform
