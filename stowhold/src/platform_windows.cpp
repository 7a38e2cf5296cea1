/*
 * Does a program's file work on Windows: describing, reading, replacing and overwriting files, and
 * keeping copies or hard links inside a folder held open. Where a file's kind matters, the code
 * opens a handle, asks describe() about it and goes on with that same handle, so the check and the
 * work concern one file. New content goes into a fresh temporary file and is flushed before that
 * file is renamed into place. Calls made through os:: ask the fault hook first. The last error
 * must be read before another call can overwrite it, and error_of() then turns it into a portable
 * error.
 */
#include "platform.hpp"
#include "stowhold/large_pages.hpp"
#include "fault_hook.hpp"
#include "temporary_names.hpp"

#include "stowhold/user_dirs.hpp"

#include <linecomb/path_utf8.hpp>

#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <shlobj.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace stowhold::platform {
namespace fs = std::filesystem;

namespace {

// Windows' errors as the portable conditions the callers compare with, so
// that "no such file" and "exists" read the same on every system.
std::error_code error_of(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return std::make_error_code(std::errc::permission_denied);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_WRITE_PROTECT: return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_DIRECTORY: return std::make_error_code(std::errc::not_a_directory);
    case ERROR_DIR_NOT_EMPTY: return std::make_error_code(std::errc::directory_not_empty);
    case ERROR_FILENAME_EXCED_RANGE: return std::make_error_code(std::errc::filename_too_long);
    case ERROR_INVALID_NAME: return std::make_error_code(std::errc::invalid_argument);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return std::make_error_code(std::errc::not_enough_memory);
    case ERROR_CANT_RESOLVE_FILENAME: return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    case ERROR_NOT_SAME_DEVICE: return std::make_error_code(std::errc::cross_device_link);
    case ERROR_IO_DEVICE:
    case ERROR_CRC: return std::make_error_code(std::errc::io_error);
    // An unlisted code keeps its own value in the system category, so nothing is lost and
    // native_code() can return it unchanged.
    default: return {static_cast<int>(code), std::system_category()};
    }
}

std::error_code last_error() { return error_of(GetLastError()); }

// The system's code for a portable error, for calls the fault hook fails:
// one that error_of() reads back as that error.
DWORD native_code(std::error_code ec) {
    // A raw system code needs no search: its value already is the Windows code.
    if (ec.category() == std::system_category()) return static_cast<DWORD>(ec.value());
    static constexpr DWORD known[] = {ERROR_IO_DEVICE,
                                      ERROR_DISK_FULL,
                                      ERROR_FILE_NOT_FOUND,
                                      ERROR_ACCESS_DENIED,
                                      ERROR_FILE_EXISTS,
                                      ERROR_SHARING_VIOLATION,
                                      ERROR_WRITE_PROTECT,
                                      ERROR_DIRECTORY,
                                      ERROR_DIR_NOT_EMPTY,
                                      ERROR_FILENAME_EXCED_RANGE,
                                      ERROR_INVALID_NAME,
                                      ERROR_NOT_ENOUGH_MEMORY,
                                      ERROR_CANT_RESOLVE_FILENAME,
                                      ERROR_NOT_SAME_DEVICE};
    // Several codes can map to one portable error, so the search returns one representative of
    // each. An injected no_space_on_device passes over ERROR_IO_DEVICE, which maps to io_error,
    // and stops at ERROR_DISK_FULL. A portable error added to error_of() needs an entry here too,
    // or it comes back as the general failure below.
    for (const DWORD code : known)
        if (error_of(code) == ec) return code;
    // The last error must not be left at success after a failed call, so an error without an entry
    // still gets a failing code.
    return ERROR_GEN_FAILURE;
}

// The system calls of this file, each failing unmade, with the last error
// set, when the fault hook says so.
namespace os {

// Sets the last error exactly as a failing system call would, so callers need no separate path for
// injected faults. The name passed in is what the hook matches on, and it is spelled like the
// system call.
bool faulted(std::string_view call) {
    const std::error_code ec = injected_fault(call);
    if (!ec) return false;
    SetLastError(native_code(ec));
    return true;
}

// The wrappers bear the system's own names, so the leading :: is what reaches the real function;
// without it the wrapper would call itself.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE model) {
    // The failure value has to be the system's own, here INVALID_HANDLE_VALUE and not null,
    // because Handle tests for exactly that.
    if (faulted("CreateFileW")) return INVALID_HANDLE_VALUE;
    return ::CreateFileW(path, access, share, security, disposition, flags, model);
}
BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD n, LPDWORD written, LPOVERLAPPED overlapped) {
    return !faulted("WriteFile") && ::WriteFile(h, buffer, n, written, overlapped);
}
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD n, LPDWORD got, LPOVERLAPPED overlapped) {
    return !faulted("ReadFile") && ::ReadFile(h, buffer, n, got, overlapped);
}
BOOL FlushFileBuffers(HANDLE h) { return !faulted("FlushFileBuffers") && ::FlushFileBuffers(h); }
BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD method) {
    return !faulted("SetFilePointerEx") && ::SetFilePointerEx(h, to, at, method);
}
BOOL SetEndOfFile(HANDLE h) { return !faulted("SetEndOfFile") && ::SetEndOfFile(h); }
BOOL GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
    return !faulted("GetFileInformationByHandle") && ::GetFileInformationByHandle(h, info);
}
BOOL GetFileInformationByHandleEx(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
    return !faulted("GetFileInformationByHandleEx") && ::GetFileInformationByHandleEx(h, kind, info, size);
}
BOOL SetFileInformationByHandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
    return !faulted("SetFileInformationByHandle") && ::SetFileInformationByHandle(h, kind, info, size);
}
DWORD GetFileAttributesW(LPCWSTR path) {
    // Zero would be read as a set of attributes, so failure is the special value that callers
    // compare with.
    return faulted("GetFileAttributesW") ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path);
}
DWORD GetFinalPathNameByHandleW(HANDLE h, LPWSTR name, DWORD size, DWORD flags) {
    return faulted("GetFinalPathNameByHandleW") ? 0 : ::GetFinalPathNameByHandleW(h, name, size, flags);
}
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
    return !faulted("CreateDirectoryW") && ::CreateDirectoryW(path, security);
}
BOOL RemoveDirectoryW(LPCWSTR path) { return !faulted("RemoveDirectoryW") && ::RemoveDirectoryW(path); }
BOOL DeleteFileW(LPCWSTR path) { return !faulted("DeleteFileW") && ::DeleteFileW(path); }
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    return !faulted("MoveFileExW") && ::MoveFileExW(from, to, flags);
}
BOOL CreateHardLinkW(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES security) {
    return !faulted("CreateHardLinkW") && ::CreateHardLinkW(link, existing, security);
}
DWORD SetSecurityInfo(HANDLE h, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner, PSID group, PACL dacl,
                      PACL sacl) {
    // This call hands back its error code as the result. The code faulted() has just set is
    // therefore returned directly; a plain zero would mean ERROR_SUCCESS.
    if (faulted("SetSecurityInfo")) return GetLastError();
    return ::SetSecurityInfo(h, type, what, owner, group, dacl, sacl);
}

NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG n, ULONG flags) {
    // STATUS_UNSUCCESSFUL
    return faulted("BCryptGenRandom") ? static_cast<NTSTATUS>(0xC0000001L)
                                      : ::BCryptGenRandom(algorithm, buffer, n, flags);
}

} // namespace os

bool is_absent(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Sharing violations come and go: a virus scanner or an indexer holds a
// file that was just written for a moment.
bool is_passing(DWORD code) {
    // Access denied is included because Windows also reports it for a file whose deletion is
    // pending until its last handle closes. A lasting denial looks the same, so callers bound
    // their retries.
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

// A retry loop makes at most 20 attempts with 19 waits of 50 ms between them, so a lasting refusal
// is reported after roughly 950 ms.
constexpr int kPassingTries = 20;
constexpr DWORD kPassingWaitMs = 50;

// Owns one system handle and closes it on destruction. INVALID_HANDLE_VALUE is the only empty
// state: a null handle would count as owned, so functions that report failure with null need their
// own check before their result is wrapped.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        // Moving a handle onto itself would otherwise close it first and keep a dead value.
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // Gives up ownership: the caller must close the handle or store it in an object that does.
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// A new open must tolerate the access that existing handles already have, and it limits what
// others may open later. Sharing all three keeps these opens from blocking another program's
// reads, writes, renames or deletes.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what a path names for reading its attributes only; `follow` false
// opens a link itself. Folders open too.
Handle open_for_attributes(const fs::path& path, bool follow) {
    // Without backup semantics CreateFileW refuses to open a folder.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!follow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return Handle(
        os::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// File times count 100 ns since 1601; stamps count nanoseconds since 1970.
std::int64_t unix_ns(std::int64_t file_time) { return (file_time - 116444736000000000LL) * 100; }

// All that one look at an open handle yields: `info` says what kind of file it is, and `stamp`
// identifies it and its state for later comparison.
struct Described {
    FileInfo info;
    FileStamp stamp;
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
};

// Works on an open handle, so the answer stays about that file even if its path is renamed or
// reused meanwhile. When it returns nothing, the last error still holds the cause, and callers
// read it at once.
std::optional<Described> describe(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION by_handle{};
    if (!os::GetFileInformationByHandle(h, &by_handle)) return std::nullopt;
    // The first query has no change time, which is why the basic information is fetched as well.
    FILE_BASIC_INFO basic{};
    if (!os::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return std::nullopt;
    Described d;
    d.attributes = by_handle.dwFileAttributes;
    if (d.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (os::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) d.reparse_tag = tag.ReparseTag;
    }
    const bool directory = d.attributes & FILE_ATTRIBUTE_DIRECTORY;
    // Only symbolic links and mount points (junctions) count as links. A file with another reparse
    // tag is still classed as a folder or a regular file by its attributes.
    const bool link = d.reparse_tag == IO_REPARSE_TAG_SYMLINK || d.reparse_tag == IO_REPARSE_TAG_MOUNT_POINT;
    // Windows has no permission bits: the read-only attribute stands for
    // everybody's write bits.
    const unsigned mode = directory ? 0755u : ((d.attributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0644u);
    d.info.mode = mode;
    d.info.links = by_handle.nNumberOfLinks;
    d.info.symlink = link;
    // A junction or a link to a folder carries the directory attribute too; excluding links here
    // makes sure it is never taken for a real folder.
    d.info.directory = directory && !link;
    // The handle type is asked as well, because a pipe or a console has no directory attribute
    // either and would otherwise pass for a file.
    d.info.regular = !directory && !link && GetFileType(h) == FILE_TYPE_DISK;
    d.stamp.device = by_handle.dwVolumeSerialNumber;
    // The system returns 64-bit values in two halves. The high half must be widened before the
    // shift: high 1 and low 2 give 4294967298.
    d.stamp.inode = (std::uint64_t{by_handle.nFileIndexHigh} << 32) | by_handle.nFileIndexLow;
    d.stamp.size = (std::int64_t{by_handle.nFileSizeHigh} << 32) | by_handle.nFileSizeLow;
    d.stamp.modified_ns = unix_ns(basic.LastWriteTime.QuadPart);
    d.stamp.changed_ns = unix_ns(basic.ChangeTime.QuadPart);
    d.stamp.mode = mode & 0777;
    return d;
}

// Writes from the handle's current position until all bytes are taken, since one call may accept
// fewer than asked. Empty input makes no system call and succeeds.
std::error_code write_all(HANDLE h, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // A DWORD cannot hold every size_t, so one call takes at most 1 GiB; 2.5 GiB goes out as
        // 1, 1 and 0.5 GiB if each call takes its whole chunk.
        const DWORD chunk = static_cast<DWORD>(left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30));
        DWORD written = 0;
        if (!os::WriteFile(h, p, chunk, &written, nullptr)) return last_error();
        // Success with nothing written would make this loop run forever, so it is treated as an
        // error.
        if (written == 0) return std::make_error_code(std::errc::io_error);
        p += written;
        left -= written;
    }
    return {};
}

// An unset, empty or relative value counts as no answer, which lets callers fall back. A relative
// one would make the result depend on the current folder.
std::optional<fs::path> env_dir(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path dir(value);
    if (!dir.is_absolute()) return std::nullopt;
    return dir;
}

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR found = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found)) || !found) return std::nullopt;
    // The path copies the string, so the system's buffer can be freed on the next line.
    fs::path dir(found);
    CoTaskMemFree(found);
    return dir;
}

fs::path wide(const std::string& utf8) { return linecomb::path_from_utf8(utf8); }

} // namespace

// Returns nothing both for a missing file and for one that could not be examined; use the other
// overload where the difference matters.
std::optional<FileInfo> file_info(const fs::path& path) {
    std::error_code ignored;
    return file_info(path, ignored);
}

// Follows links. An empty result with `error` clear means that nothing is there, while an empty
// result with `error` set means the question could not be answered.
std::optional<FileInfo> file_info(const fs::path& path, std::error_code& error) {
    error.clear();
    Handle h = open_for_attributes(path, true);
    if (!h) {
        const DWORD code = GetLastError();
        if (!is_absent(code)) error = error_of(code);
        return std::nullopt;
    }
    auto d = describe(h.get());
    if (!d) {
        error = last_error();
        return std::nullopt;
    }
    return d->info;
}

// The user's local application data (%LOCALAPPDATA%, which a test may point
// elsewhere, else the known folder): backups and journals stay on this
// machine, out of a roaming profile.
std::optional<fs::path> local_data_dir() {
    // A usable environment variable wins over the known folder.
    if (auto dir = env_dir(L"LOCALAPPDATA")) return dir;
    return known_folder(FOLDERID_LocalAppData);
}

std::optional<fs::path> local_state_dir() { return local_data_dir(); }

} // namespace stowhold::platform

namespace stowhold {

// Tries the environment variable, then the known folder, then a relative .config, so a path always
// comes back. Nothing is created here.
std::filesystem::path user_config_dir(std::string_view application) {
    const std::filesystem::path name = linecomb::path_from_utf8(application);
    if (auto roaming = platform::env_dir(L"APPDATA")) return *roaming / name;
    if (auto roaming = platform::known_folder(FOLDERID_RoamingAppData)) return *roaming / name;
    return std::filesystem::path(L".config") / name;
}

} // namespace stowhold

namespace stowhold::platform {

fs::path temp_dir() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    // When the lookup fails, `dir` holds no usable path and the fixed folder takes its place.
    return ec ? fs::path(L"C:\\Windows\\Temp") : dir;
}

std::optional<fs::path> current_dir() {
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    if (ec) return std::nullopt;
    return dir;
}

// Tests only the last component of the path: a link there is replaced by its final target, while a
// path that merely passes through a linked folder comes back as it was given.
Result<fs::path, std::error_code> resolve_links(const fs::path& path) {
    Handle link = open_for_attributes(path, false);
    if (!link) {
        const DWORD code = GetLastError();
        // Nothing exists under this name yet, so there is no link to follow and the path itself is
        // where a file would be made.
        if (is_absent(code)) return path;
        return failure(error_of(code));
    }
    auto d = describe(link.get());
    if (!d) return failure(last_error());
    if (!d->info.symlink) return path;
    // The system follows the whole chain; its answer names the final file
    // by its full path ("\\?\C:\...").
    Handle target = open_for_attributes(path, true);
    // A link whose target is missing ends here as an error, unlike a missing path above.
    if (!target) return failure(last_error());
    std::wstring name(MAX_PATH, L'\0');
    // On success the call returns the length without the closing zero; when the buffer is too
    // small it returns the size needed with it. A 300-character name first returns 301, the buffer
    // grows to 302, and the second call returns 300, which is below the buffer's size and ends the
    // loop.
    for (;;) {
        const DWORD got = os::GetFinalPathNameByHandleW(target.get(), name.data(), static_cast<DWORD>(name.size()),
                                                        FILE_NAME_NORMALIZED);
        if (got == 0) return failure(last_error());
        if (got < name.size()) {
            name.resize(got);
            break;
        }
        name.resize(got + 1);
    }
    // The longer prefix must be tested first, because the shorter one matches it as well.
    // "\\?\UNC\server\share\f" loses eight characters and becomes "\\server\share\f"; "\\?\C:\f"
    // loses four and becomes "C:\f".
    if (name.starts_with(L"\\\\?\\UNC\\"))
        name = L"\\\\" + name.substr(8);
    else if (name.starts_with(L"\\\\?\\"))
        name = name.substr(4);
    return fs::path(name);
}

bool may_replace(const fs::path& path, const FileInfo& info) {
    // describe() gives a read-only file mode 0444, which has no write bit, and other files 0644,
    // where 0200 remains.
    if ((info.mode & 0222) == 0) return false;
    // Opening for writing changes nothing, and asks the file's ACL.
    Handle h(os::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
    // A sharing violation means that another program has the file open in a way that excludes this
    // one for now. It does not mean that the user lacks the right to write, so it counts as yes.
    return static_cast<bool>(h) || GetLastError() == ERROR_SHARING_VIOLATION;
}

// Describes what stands at the path itself, so a link is reported as a link and not as its target.
Result<Entry, std::error_code> probe(const fs::path& path) {
    Entry entry;
    Handle h = open_for_attributes(path, false);
    if (!h) {
        const DWORD code = GetLastError();
        // A missing file is an answer and not a failure: the caller gets the entry as it was
        // constructed, with no info or stamp filled in.
        if (is_absent(code)) return entry;
        return failure(error_of(code));
    }
    auto d = describe(h.get());
    if (!d) return failure(last_error());
    entry.info = d->info;
    entry.stamp = d->stamp;
    if (d->info.symlink)
        entry.kind = Entry::Kind::Link;
    else if (d->info.directory)
        entry.kind = Entry::Kind::Directory;
    else if (d->info.regular)
        entry.kind = Entry::Kind::Regular;
    else
        entry.kind = Entry::Kind::Other;
    return entry;
}

// Tells whether a stamp is too fresh to prove that a file is unchanged, as a second write within
// the same clock step could leave the same times. A file changed 1.5 s ago gives true, one changed
// 3 s ago false.
bool racy(const FileStamp& stamp) {
    // FAT keeps write times in steps of two seconds.
    constexpr std::int64_t margin_ns = std::int64_t{2} * 1000000000;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::int64_t now_ns =
        unix_ns((static_cast<std::int64_t>(now.dwHighDateTime) << 32) | static_cast<std::int64_t>(now.dwLowDateTime));
    // The later of the two times counts, so a write time set back by a program does not hide a
    // recent change. A time in the future makes the difference negative and also counts as racy.
    const std::int64_t latest = stamp.modified_ns > stamp.changed_ns ? stamp.modified_ns : stamp.changed_ns;
    return now_ns - latest < margin_ns;
}

// Returns `length` letters and digits. A length of zero gives an empty name and draws no random
// bytes.
std::string random_name(std::size_t length) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<unsigned char> random(length);
    if (length > 0 && !BCRYPT_SUCCESS(os::BCryptGenRandom(nullptr, random.data(), static_cast<ULONG>(length),
                                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        // Names are created exclusively: a guessable one only makes the
        // creation try another.
        static std::atomic<std::uint64_t> counter{0};
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        // Clock, process and call count are mixed so that calls in the same tick, or in two
        // processes, are unlikely to start from the same value. The counter is atomic because
        // threads may arrive here together.
        std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                          (static_cast<std::uint64_t>(GetCurrentProcessId()) << 17) ^
                          (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
        for (std::size_t i = 0; i < length; ++i) {
            x += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            random[i] = static_cast<unsigned char>(z ^ (z >> 31));
        }
    }
    std::string name(length, 'x');
    // sizeof counts the closing zero of the string, so the modulus is 62 and the index stays
    // inside the alphabet. A random byte of 200 gives index 14, the letter 'o'.
    for (std::size_t i = 0; i < length; ++i) name[i] = alphabet[random[i] % (sizeof alphabet - 1)];
    return name;
}

namespace {

// A new file, made exclusively and never through a link. It is shared for
// reading only: while it is open nobody else can delete or rename it, which
// tells a save under way from the leftover of a writer that was killed (the
// system closes a dead process's handles).
Handle create_new(const fs::path& path, DWORD& error) {
    // DELETE access is what later lets this same handle rename the file or mark it for deletion.
    // CREATE_NEW makes an existing name an error and never opens or empties that file.
    Handle h(os::CreateFileW(path.c_str(), GENERIC_WRITE | GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The code is saved right away and handed out separately, so that callers can tell a taken
    // name from a real failure.
    error = h ? ERROR_SUCCESS : GetLastError();
    return h;
}

// Renames the open file `h` to `to`, replacing what is there when `over`.
// Through the handle, so it is this very file that moves. The name goes to
// the system as a full path without "." or "..", which it does not fold here.
std::error_code rename_open_file(HANDLE h, const fs::path& to, bool over) {
    std::error_code absolute_error;
    // The path is made absolute because RootDirectory is left null below, which means that the
    // name has to stand on its own.
    const std::wstring name = fs::absolute(to, absolute_error).lexically_normal().native();
    if (absolute_error) return absolute_error;
    // The structure ends in a one-character array, so the name is placed in extra room behind it.
    // The buffer must live until the last retry, as `info` points into it.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = over ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    // The length is in bytes and leaves out the closing zero: the four characters of "C:\a" make
    // 8.
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    for (int tries = 0;; ++tries) {
        if (os::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) return {};
        const DWORD code = GetLastError();
        // Without `over`, an existing target is not a passing error and is returned at once as
        // file_exists.
        if (!is_passing(code) || tries + 1 >= kPassingTries) return error_of(code);
        Sleep(kPassingWaitMs);
    }
}

// Only marks the file; it disappears when its last handle closes. The handle needs DELETE access.
// The result is not reported, so this suits cleanup and nothing that must be confirmed.
void delete_open_file(HANDLE h) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    os::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// Gives the new file the attributes of the one it replaces that say what
// the file is (read-only, hidden, system, not indexed); its ACL comes from
// its folder, as for any file made there.
void copy_attributes(HANDLE h, const fs::path& from, NotKept& lost) {
    // Reads from the path and not from an open handle, so it must run while the old file still
    // stands there, before the rename.
    const DWORD attributes = os::GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;
    const DWORD wanted = attributes & kept;
    if (!wanted) return;
    // The same structure also carries the file's times. Reading it first and writing it back with
    // only the attributes altered keeps those times as they are.
    FILE_BASIC_INFO basic{};
    if (!os::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        // Losing attributes does not stop the save; it is recorded here for the caller to report.
        lost.permissions = true;
        return;
    }
    basic.FileAttributes = (basic.FileAttributes & ~kept) | wanted;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!os::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) lost.permissions = true;
}

void make_read_only(HANDLE h) {
    FILE_BASIC_INFO basic{};
    if (!os::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return;
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    os::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
}

} // namespace

// Prepares the new content under a temporary name and leaves `target` untouched until place() is
// called. `like` serves only as a sign that a file is being replaced: its attributes are read from
// `target` itself, and `new_mode` is considered only when `like` is null.
Result<Replacement, std::error_code> Replacement::write(const fs::path& target, std::string_view bytes,
                                                        const FileInfo* like, std::optional<unsigned> new_mode) {
    Replacement made;
    made.dir_ = target.parent_path();
    const std::string name = linecomb::utf8_of(target.filename());
    Handle file;
    for (int tries = 0; !file; ++tries) {
        if (tries >= kNameTries) return failure(std::make_error_code(std::errc::file_exists));
        // The temporary file goes into the target's own folder, so the later rename stays on one
        // volume and needs no copying.
        const fs::path path = made.dir_ / wide(temporary_name(name));
        DWORD code = 0;
        file = create_new(path, code);
        if (!file) {
            // Only a taken name is worth another try; other errors would meet the next name as
            // well.
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return failure(error_of(code));
            continue;
        }
        // A non-empty `named_` means that the file still bears its temporary name and is the
        // destructor's to remove.
        made.named_ = path;
    }
    // Ownership passes to `made` before the first write, so the early returns below clean up
    // through its destructor.
    made.fd_ = file.release();
    if (auto ec = write_all(made.fd_, bytes)) return failure(ec);
    // The bytes must reach the disk before the rename. Otherwise a power failure could leave the
    // final name on a file without its content.
    if (!os::FlushFileBuffers(made.fd_)) return failure(last_error());
    auto d = describe(made.fd_);
    if (!d) return failure(last_error());
    made.stamp_ = d->stamp;
    // Attributes last: a read-only file still takes the bytes above.
    if (like)
        copy_attributes(made.fd_, target, made.not_kept_);
    else if (new_mode && (*new_mode & 0222) == 0)
        make_read_only(made.fd_);
    return made;
}

// The source is left without a handle, so its destructor does nothing and the file is neither
// closed twice nor deleted under the new owner.
Replacement::Replacement(Replacement&& other) noexcept
    : fd_(std::exchange(other.fd_, kNoFile)), dir_(std::move(other.dir_)), named_(std::exchange(other.named_, {})),
      stamp_(other.stamp_), not_kept_(other.not_kept_) {}

Replacement::~Replacement() {
    if (fd_ == kNoFile) return;
    // Marked for deletion through the handle, so that only this file goes.
    if (!named_.empty()) delete_open_file(fd_);
    // Closing the last handle carries out the deletion marked above.
    CloseHandle(fd_);
}

// Gives the prepared file its final name and then lets go of it. After an error the object still
// owns the file, so the caller may try again or drop it. After a success another call gets
// bad_file_descriptor.
std::error_code Replacement::place(const fs::path& target, bool over) {
    if (fd_ == kNoFile) return std::make_error_code(std::errc::bad_file_descriptor);
    if (auto ec = rename_open_file(fd_, target, over)) return ec;
    // The file is no longer temporary. Clearing the name keeps the destructor from ever treating
    // the saved file as a leftover.
    named_.clear();
    CloseHandle(fd_);
    fd_ = kNoFile;
    return {};
}

// Works without reporting anything: a file that cannot be opened or described is passed over.
// Names are collected first and deleted afterwards, so the folder does not change under the
// iterator.
void remove_abandoned_temporaries(const fs::path& target) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    const std::string name = linecomb::utf8_of(target.filename());
    std::error_code ec;
    std::vector<fs::path> found;
    // The standard iterator makes its own system calls, so the hook is asked here under the name
    // of the call it stands for.
    if (os::faulted("FindFirstFileW")) return;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_temporary_of(linecomb::utf8_of(it->path().filename()), name)) found.push_back(it->path());
    // A writer still under way holds its file open without sharing deletion:
    // only a dead writer's file can be deleted.
    for (const auto& leftover : found) {
        Handle h(os::CreateFileW(leftover.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h) continue;
        auto d = describe(h.get());
        // A file with a second name, a folder or a link is left alone even if its name matches.
        if (d && d->info.regular && d->info.links == 1) delete_open_file(h.get());
    }
}

// Opens an existing file to be overwritten where it stands, which keeps its identity, links and
// access list. Opening does not shorten it, so the old content stays until write() runs.
Result<InPlaceFile, std::error_code> InPlaceFile::open(const fs::path& path) {
    InPlaceFile file;
    Handle h(os::CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return failure(last_error());
    auto d = describe(h.get());
    if (!d) return failure(last_error());
    // The open does not follow links, so a link arrives here as itself and is refused along with
    // folders and devices.
    if (!d->info.regular) return failure(std::make_error_code(std::errc::invalid_argument));
    file.stamp_ = d->stamp;
    file.fd_ = h.release();
    return file;
}

InPlaceFile::InPlaceFile(InPlaceFile&& other) noexcept : fd_(std::exchange(other.fd_, kNoFile)), stamp_(other.stamp_) {}

InPlaceFile::~InPlaceFile() {
    if (fd_ != kNoFile) CloseHandle(fd_);
}

// Replaces the whole content from the first byte and may be called again. The stamp is renewed
// only after every step has succeeded.
std::error_code InPlaceFile::write(std::string_view bytes) {
    LARGE_INTEGER start{};
    if (!os::SetFilePointerEx(fd_, start, nullptr, FILE_BEGIN)) return last_error();
    if (auto ec = write_all(fd_, bytes)) return ec;
    // Cuts the file at the current position, just behind the new bytes. Writing 4 bytes over a
    // file of 10 would otherwise leave 6 old ones at the end.
    if (!os::SetEndOfFile(fd_)) return last_error();
    if (!os::FlushFileBuffers(fd_)) return last_error();
    auto d = describe(fd_);
    if (!d) return last_error();
    stamp_ = d->stamp;
    return {};
}

// Windows makes a rename durable with the file's own flush; a folder cannot
// be flushed.
void sync_directory(const fs::path&) {}

// The folders inherit the ACL of the user's own folder they are made in.
void create_private_dirs(const fs::path& dir) {
    // create_directories() does not go through os::, so the hook is asked directly. Errors are
    // dropped here, and a folder that could not be made shows when it is opened.
    if (os::faulted("CreateDirectoryW")) return;
    std::error_code ignored;
    fs::create_directories(dir, ignored);
}

namespace {

// Every handle on a held folder shares reading and writing; the lock is a
// handle that alone asks for "add file" access and shares no writing, so a
// second lock is refused while the first is open (a killed holder's handles
// close with it).
constexpr DWORD kHeldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;

// Opens a link or a junction itself and not the folder behind it, which is what lets claim()
// recognise and refuse one.
Handle open_folder(const fs::path& path, DWORD access, DWORD share) {
    return Handle(os::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

} // namespace

// Opens a folder, making it first if `create` is set, and holds it for as long as the object
// lives. Any failure returns an empty object, and claiming a folder below an empty parent returns
// an empty one too.
PrivateDir PrivateDir::claim(const fs::path& name, const PrivateDir* parent, bool create) {
    if (parent && !*parent) return {};
    const fs::path path = parent ? parent->path_ / name : name;
    // A folder that already exists is as good as a new one. Only the last level is made, so the
    // folder above it must exist.
    if (create && !os::CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    // Deletion is not shared, so the folder cannot be renamed or removed while it is held. The
    // methods below work by path and rely on that path staying with this folder.
    Handle h = open_folder(path, kHeldAccess, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!h) return {};
    auto d = describe(h.get());
    // Never a link or a junction: backups go only where they seem to go.
    if (!d || !d->info.directory) return {};
    PrivateDir dir(h.release());
    dir.path_ = path;
    return dir;
}

PrivateDir::PrivateDir(PrivateDir&& other) noexcept
    : fd_(std::exchange(other.fd_, kNoFile)), path_(std::move(other.path_)),
      lock_(std::exchange(other.lock_, kNoFile)) {}

PrivateDir& PrivateDir::operator=(PrivateDir&& other) noexcept {
    if (this != &other) {
        // Its own lock and folder are given up before the other's are taken over, or both handles
        // would leak.
        if (lock_ != kNoFile) CloseHandle(lock_);
        if (fd_ != kNoFile) CloseHandle(fd_);
        fd_ = std::exchange(other.fd_, kNoFile);
        lock_ = std::exchange(other.lock_, kNoFile);
        path_ = std::move(other.path_);
    }
    return *this;
}

// Closing the lock handle is the release of the lock; there is no separate unlock.
PrivateDir::~PrivateDir() {
    if (lock_ != kNoFile) CloseHandle(lock_);
    if (fd_ != kNoFile) CloseHandle(fd_);
}

namespace {

// Writes `pieces` into a new file `dir`/`name`, flushed; an error leaves nothing.
std::error_code write_new(const fs::path& dir, const std::string& name, std::span<const std::string_view> pieces) {
    DWORD code = 0;
    Handle out = create_new(dir / wide(name), code);
    if (!out) return error_of(code);
    std::error_code ec;
    for (std::string_view piece : pieces)
        if ((ec = write_all(out.get(), piece))) break;
    // The flush is skipped after a failed write, so that `ec` keeps the first error. It is also
    // read before the deletion, which could change the last error.
    if (!ec && !os::FlushFileBuffers(out.get())) ec = last_error();
    if (ec) delete_open_file(out.get());
    return ec;
}

// The rest of the file open as `h`; `size` is a hint.
Result<std::string, std::error_code> read_all(HANDLE h, std::size_t size) {
    std::string bytes;
    // The extra byte lets the end be seen without growing the buffer. With a hint of 10 the buffer
    // is 11: the first read fills 10, the second asks for 1, gets 0 and ends the loop.
    bytes.resize(size + 1);
    std::size_t used = 0;
    for (;;) {
        // Reached only when the file is longer than the hint, for instance because it is growing.
        // Doubling keeps the copying low, and the added 4096 helps small buffers: 11 becomes 4118.
        if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, std::size_t{1} << 30));
        DWORD got = 0;
        if (!os::ReadFile(h, bytes.data() + used, want, &got, nullptr)) return failure(last_error());
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

Result<std::string, std::error_code> read_regular(HANDLE h, FileStamp* stamp) {
    auto d = describe(h);
    if (!d) return failure(last_error());
    // Anything but a regular file (a pipe, a device) could block or never end.
    if (!d->info.regular) return failure(std::make_error_code(std::errc::invalid_argument));
    // The stamp is taken before the bytes, so a write that comes during the read shows as a
    // difference when the stamp is compared later.
    if (stamp) *stamp = d->stamp;
    return read_all(h, static_cast<std::size_t>(d->stamp.size));
}

} // namespace

// Copies a file into this folder under a temporary name and returns that name with the stamp of
// the state copied. The source is read whole into memory before anything is created here, so a
// failed read leaves no file behind.
Result<PrivateDir::Copy, std::error_code> PrivateDir::copy_in(const fs::path& from) const {
    if (fd_ == kNoFile) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    Handle in(
        os::CreateFileW(from.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in) return failure(last_error());
    auto before = describe(in.get());
    if (!before) return failure(last_error());
    if (!before->info.regular) return failure(std::make_error_code(std::errc::invalid_argument));
    auto bytes = read_all(in.get(), static_cast<std::size_t>(before->stamp.size));
    if (!bytes) return failure(bytes.error());
    // A file written to while it was copied gives no copy of any one state.
    auto after = describe(in.get());
    if (!after) return failure(last_error());
    // The caller may simply try again: nothing has been written into the folder yet.
    if (!(after->stamp == before->stamp)) return failure(std::make_error_code(std::errc::resource_unavailable_try_again));
    Copy copy;
    copy.source = before->stamp;
    const std::string_view pieces[] = {*bytes};
    for (int tries = 0;; ++tries) {
        copy.name = temporary_name();
        const auto ec = write_new(path_, copy.name, pieces);
        if (!ec) return copy;
        // A name already taken is tried again with a new one, at most kNameTries times in all.
        if (ec != std::errc::file_exists || tries + 1 >= kNameTries) return failure(ec);
    }
}

const bool PrivateDir::backs_up_by_link = false;

// Gives the file a second name in this folder in place of a copy, so no content is moved. The
// source may have only one name beforehand, and the checks after linking must find exactly two,
// with the new one leading to the file that is open here.
Result<PrivateDir::Link, std::error_code> PrivateDir::link_in(const fs::path& from) const {
    if (fd_ == kNoFile) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    // Write access only to flush what is written of it to the device.
    Handle in(os::CreateFileW(from.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!in) return failure(last_error());
    auto before = describe(in.get());
    if (!before) return failure(last_error());
    if (!before->info.regular) return failure(std::make_error_code(std::errc::invalid_argument));
    // Another name would share the backup.
    if (before->info.links != 1) return failure(std::make_error_code(std::errc::operation_not_permitted));
    Link made;
    for (int tries = 0;; ++tries) {
        made.name = temporary_name();
        if (os::CreateHardLinkW((path_ / wide(made.name)).c_str(), from.c_str(), nullptr)) break;
        // The error is read directly after the failed call and before a new name is drawn, which
        // may make system calls of its own.
        const auto ec = last_error();
        if (ec != std::errc::file_exists || tries + 1 >= kNameTries) return failure(ec);
    }
    // Removes the new name and passes the error on. Callers write last_error() as the argument, so
    // it is evaluated before DeleteFileW can replace it.
    const auto undo = [&](std::error_code ec) {
        os::DeleteFileW((path_ / wide(made.name)).c_str());
        return failure(ec);
    };
    // The name was linked by path: it must be the file open, and have no
    // third name.
    auto after = describe(in.get());
    if (!after) return undo(last_error());
    if (after->info.links != 2) return undo(std::make_error_code(std::errc::operation_not_permitted));
    // Opened without following links, so the comparison below is about what the new name itself
    // stands for.
    Handle linked = open_for_attributes(path_ / wide(made.name), false);
    auto named = linked ? describe(linked.get()) : std::nullopt;
    if (!named) return undo(last_error());
    if (!named->stamp.same_file(after->stamp)) return undo(std::make_error_code(std::errc::operation_not_permitted));
    if (!os::FlushFileBuffers(in.get())) return undo(last_error());
    made.before = before->stamp;
    made.source = after->stamp;
    // Making a link changes the file's change time, so that alone is no sign of a write. With
    // change times 100 before and 200 after, `unchanged` gets 100 back and equals `before` if all
    // else is equal. If anything else differs, the file was altered meanwhile and `before` takes
    // the later stamp.
    FileStamp unchanged = made.source;
    unchanged.changed_ns = made.before.changed_ns;
    if (!(unchanged == made.before)) made.before = made.source;
    return made;
}

// Only this user, as on the copies in a folder of the user's own; the
// access list no longer follows the folder the file stood in.
std::error_code PrivateDir::make_private(const std::string& name) const {
    if (fd_ == kNoFile) return std::make_error_code(std::errc::bad_file_descriptor);
    Handle h(os::CreateFileW((path_ / wide(name)).c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES, kShareAll,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return last_error();
    auto d = describe(h.get());
    if (!d) return last_error();
    // An access list belongs to the file and not to one of its names, so changing it here would
    // also change it for every other name.
    if (!d->info.regular || d->info.links != 1) return std::make_error_code(std::errc::operation_not_permitted);
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return last_error();
    Handle token_handle(token);
    DWORD size = 0;
    // The first call is expected to fail and only reports the size needed. If it reports none, the
    // one-byte buffer below makes the second call fail and return the error.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size ? size : 1);
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) return last_error();
    // The identifier lies inside `user`, which must therefore stay alive until the access list has
    // been built.
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    // The entry's structure already counts the first four bytes of the identifier, so the sum has
    // four to spare. An identifier of 28 bytes gives 8 + 12 + 28 = 48, of which 44 are used.
    const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    std::vector<unsigned char> acl_bytes(acl_size);
    PACL acl = reinterpret_cast<PACL>(acl_bytes.data());
    if (!InitializeAcl(acl, acl_size, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid))
        return last_error();
    // The protected flag is what cuts off inheritance. Without it the entries of the surrounding
    // folder would be added to the single one set here.
    const DWORD code = os::SetSecurityInfo(h.get(), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, acl, nullptr);
    return code == ERROR_SUCCESS ? std::error_code() : error_of(code);
}

// Writes the pieces one after another into a new file and returns its temporary name; the caller
// gives it a lasting one with rename() or link().
Result<std::string, std::error_code> PrivateDir::write_in(std::span<const std::string_view> pieces) const {
    if (fd_ == kNoFile) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    for (int tries = 0;; ++tries) {
        std::string name = temporary_name();
        const auto ec = write_new(path_, name, pieces);
        if (!ec) return name;
        if (ec != std::errc::file_exists || tries + 1 >= kNameTries) return failure(ec);
    }
}

// Lists whatever the folder holds, subfolders and temporary files included. An error while listing
// ends it early and returns what was found so far, so a missing name does not prove that a file is
// absent.
std::vector<std::string> PrivateDir::names() const {
    std::vector<std::string> found;
    if (fd_ == kNoFile || os::faulted("FindFirstFileW")) return found;
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(linecomb::utf8_of(it->path().filename()));
    return found;
}

// Removes an empty folder only; the system refuses one that still has content, and that refusal is
// not reported.
void PrivateDir::remove_dir(const std::string& name) const {
    if (fd_ != kNoFile) os::RemoveDirectoryW((path_ / wide(name)).c_str());
}

// Replaces an existing `to`. The write-through flag makes the call wait until the move has reached
// the disk, and a file held for a moment by another program is tried again.
std::error_code PrivateDir::rename(const std::string& from, const std::string& to) const {
    for (int tries = 0;; ++tries) {
        if (os::MoveFileExW((path_ / wide(from)).c_str(), (path_ / wide(to)).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        const DWORD code = GetLastError();
        if (!is_passing(code) || tries + 1 >= kPassingTries) return error_of(code);
        Sleep(kPassingWaitMs);
    }
}

// Unlike rename(), this never replaces: if `to` exists the result is file_exists, so of several
// callers only one can create the name.
std::error_code PrivateDir::link(const std::string& from, const std::string& to) const {
    if (!os::CreateHardLinkW((path_ / wide(to)).c_str(), (path_ / wide(from)).c_str(), nullptr)) return last_error();
    return {};
}

void PrivateDir::remove(const std::string& name) const {
    if (fd_ != kNoFile) os::DeleteFileW((path_ / wide(name)).c_str());
}

bool PrivateDir::try_lock() const {
    if (fd_ == kNoFile) return false;
    // The lock already belongs to this object. Opening a second handle would be refused by the
    // first one's own sharing mode.
    if (lock_ != kNoFile) return true;
    // The claimed handles share writing, so they do not stand in the way of this one. It shares no
    // writing itself, so the next request for "add file" access fails while it is open.
    Handle h = open_folder(path_, kHeldAccess | FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (!h) return false;
    lock_ = h.release();
    return true;
}

std::string PrivateDir::temporary_name() { return "." + random_name(kRandomLength) + std::string(kTempSuffix); }

// Deletes files whose name passes is_private_temporary(). A file still being written is protected
// by its writer's sharing mode, but copy_in(), link_in() and write_in() return files that are
// already closed, so a result meant to stay must have its lasting name before this runs.
void PrivateDir::remove_temporaries() const {
    if (fd_ == kNoFile) return;
    for (const std::string& name : names()) {
        if (!is_private_temporary(name)) continue;
        const fs::path path = path_ / wide(name);
        Handle h(os::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h) continue;
        auto d = describe(h.get());
        // The number of links is not asked: a file from link_in() may still have its name
        // elsewhere, and deleting through this handle takes away only the name it was opened by.
        if (d && d->info.regular) delete_open_file(h.get());
    }
}

void PrivateDir::sync() const {}

// A link under this name is opened as itself and refused by read_regular(), so reading does not
// lead out of the folder that way.
Result<std::string, std::error_code> PrivateDir::read(const std::string& name) const {
    if (fd_ == kNoFile) return failure(std::make_error_code(std::errc::bad_file_descriptor));
    Handle h(os::CreateFileW((path_ / wide(name)).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return failure(last_error());
    return read_regular(h.get(), nullptr);
}

// Returns the whole content of a regular file. With `follow` false a link in the last component is
// not read through but refused with invalid_argument.
Result<std::string, std::error_code> read_file(const fs::path& path, FileStamp* stamp, bool follow) {
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (!follow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    Handle h(os::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!h) {
        // Saved first, because the attribute query below would overwrite the last error.
        const DWORD code = GetLastError();
        // A folder opens only with backup semantics: say what it is.
        if (code == ERROR_ACCESS_DENIED) {
            const DWORD attributes = os::GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return failure(std::make_error_code(std::errc::invalid_argument));
        }
        return failure(error_of(code));
    }
    return read_regular(h.get(), stamp);
}

// Finds which of `texts` equals the file's whole content and returns its index, or texts.size() if
// none does. If two texts are the same, the lower index is returned. The file is read in pieces,
// so it need not fit in memory.
Result<std::size_t, std::error_code> file_holds(const fs::path& path, std::span<const std::string_view> texts,
                                                FileStamp* stamp, bool follow) {
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (!follow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    Handle h(os::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!h) return failure(last_error());
    auto d = describe(h.get());
    if (!d) return failure(last_error());
    if (!d->info.regular) return failure(std::make_error_code(std::errc::invalid_argument));
    if (stamp) *stamp = d->stamp;
    // alive[i] means that text i still agrees with all that has been read. A text of another
    // length than the file is out from the start, and if none remains the content is not read at
    // all.
    std::vector<bool> alive(texts.size());
    bool any = false;
    for (std::size_t i = 0; i < texts.size(); ++i)
        any |= alive[i] = static_cast<std::int64_t>(texts[i].size()) == d->stamp.size;
    constexpr DWORD piece = DWORD{1} << 20;
    const auto buffer = any ? std::make_unique_for_overwrite<char[]>(piece) : nullptr;
    std::size_t at = 0;
    while (any) {
        DWORD got_size = 0;
        if (!os::ReadFile(h.get(), buffer.get(), piece, &got_size, nullptr)) return failure(last_error());
        if (got_size == 0) break;
        const std::string_view got(buffer.get(), got_size);
        // Worked out anew for each piece, so the loop stops as soon as the last candidate has
        // failed.
        any = false;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The length is tested first because the file may have grown since it was described; a
            // text that ends inside this piece cannot match. With `at` 1048576 and a piece of 10
            // bytes, a text needs at least 1048586.
            if (alive[i]) alive[i] = texts[i].size() >= at + got.size() && texts[i].substr(at, got.size()) == got;
            any |= alive[i];
        }
        at += got.size();
    }
    // The length is compared again with what was really read, since a file cut short meanwhile
    // would agree with the beginning of a text. An empty file matches an empty text here with `at`
    // still 0.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (alive[i] && texts[i].size() == at) return i;
    return texts.size();
}

} // namespace stowhold::platform

namespace stowhold {

// Windows gives large pages only to processes holding the "lock pages in
// memory" privilege, which an editor should not ask for: small pages it is.
void prefer_large_pages(char*, std::size_t) {}

} // namespace stowhold
