#include "stowhold/atomic_write.hpp"

#include "pending_backup.hpp"
#include "platform.hpp"

#include <memory>
#include <mutex>
#include <string>

namespace stowhold {
namespace fs = std::filesystem;

namespace {

class SaveCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "stowhold.save"; }
    std::string message(int code) const override {
        return code == static_cast<int>(SaveErrc::changed_on_disk) ? "the file changed on disk" : "unknown save error";
    }
};

std::mutex hook_mutex;
std::function<void(const fs::path&)>& hook() {
    static std::function<void(const fs::path&)> h;
    return h;
}

void before_replace(const fs::path& target) {
    std::function<void(const fs::path&)> h;
    {
        std::lock_guard lock(hook_mutex);
        h = hook();
    }
    if (h) h(target);
}

std::error_code changed() { return make_error_code(SaveErrc::changed_on_disk); }

// The refusal for what is at the path when it is no regular file: never
// replaced by one.
std::error_code not_regular(const platform::Entry& entry) {
    switch (entry.kind) {
    case platform::Entry::Kind::Directory:
        return std::make_error_code(std::errc::is_a_directory);
    case platform::Entry::Kind::Link: // put there since the links were followed
        return changed();
    default:
        return std::make_error_code(std::errc::invalid_argument);
    }
}

struct Check {
    std::error_code error;
    platform::Entry now; // what is at the path
};

// Whether the file at `target` is still the one `expected` describes, or
// holds `known_text`. Nothing at the path passes: there is nothing to lose,
// and the rename then refuses to replace whatever appears meanwhile.
Check check(const fs::path& target, const DiskState& expected, const std::string* known_text) {
    auto entry = platform::probe(target);
    if (!entry) return {entry.error(), {}};
    Check result{{}, *entry};
    if (result.now.kind == platform::Entry::Kind::Absent) return result;
    if (result.now.kind != platform::Entry::Kind::Regular) {
        result.error = not_regular(result.now);
        return result;
    }
    const bool was_file = expected.kind == DiskState::Kind::File;
    if (expected.kind == DiskState::Kind::Absent) {
        result.error = changed();
        return result;
    }
    if (was_file && expected.stamp == result.now.stamp && !expected.racy) return result;
    // Only the bytes can tell now.
    if (!expected.bytes && !known_text) {
        result.error = changed();
        return result;
    }
    FileStamp read_stamp;
    auto bytes = platform::read_file(target, &read_stamp, false);
    if (!bytes) {
        // A file that cannot be read but carries the very stamp seen is
        // taken to be the one seen.
        if (!(was_file && expected.stamp == result.now.stamp)) result.error = bytes.error();
        return result;
    }
    result.now.stamp = read_stamp;
    const bool seen = (expected.bytes && *bytes == *expected.bytes) || (known_text && *bytes == *known_text);
    if (!seen) result.error = changed();
    return result;
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!placed_) platform::remove_file(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }
    void placed() { placed_ = true; }

private:
    fs::path path_;
    bool placed_ = false;
};

} // namespace

const std::error_category& save_category() {
    static const SaveCategory category;
    return category;
}

std::error_code make_error_code(SaveErrc error) { return {static_cast<int>(error), save_category()}; }

Replaced replace_file(const fs::path& file, std::string_view text, const ReplaceOptions& options) {
    Replaced result;
    auto fail = [&](std::error_code ec) {
        result.error = ec;
        return result;
    };

    auto resolved = platform::resolve_links(file);
    if (!resolved) return fail(resolved.error());
    const fs::path& target = *resolved;

    auto found = platform::probe(target);
    if (!found) return fail(found.error());
    const platform::Entry start = *found;
    const bool exists = start.kind == platform::Entry::Kind::Regular;
    if (!exists && start.kind != platform::Entry::Kind::Absent) return fail(not_regular(start));
    // Renaming over a read-only file would silently defeat its protection.
    if (exists && !platform::may_replace(target, start.info))
        return fail(std::make_error_code(std::errc::permission_denied));

    // Without an expectation, the file must stay as it is now until it is replaced.
    DiskState at_start = DiskState::absent();
    if (exists) {
        at_start.kind = DiskState::Kind::File;
        at_start.stamp = start.stamp;
    }
    const DiskState& expected = options.expected ? *options.expected : at_start;

    // A file that holds the text already is not written again: its backup
    // stays, and it counts as saved.
    if (exists && start.stamp.size == static_cast<std::int64_t>(text.size())) {
        FileStamp stamp;
        auto bytes = platform::read_file(target, &stamp, false);
        if (bytes && *bytes == text) {
            result.state.kind = DiskState::Kind::File;
            result.state.stamp = stamp;
            result.state.racy = platform::racy(stamp);
            return result;
        }
    }

    auto written = platform::write_temporary_beside(target, text, exists ? std::optional(start.info) : std::nullopt);
    if (!written) return fail(written.error());
    TemporaryFile temporary(written->path);

    // The old text is copied now, while the file is whole and the new text
    // is safe on the device, and becomes backup 1 only once it has been
    // replaced.
    detail::PendingBackup backup;
    if (exists && options.backups > 0) backup = detail::PendingBackup::make(file, target, options.backups);

    before_replace(target);

    Check checked = check(target, expected, options.known_text);
    const auto copied_other_state = [&] {
        return backup && checked.now.kind == platform::Entry::Kind::Regular && !(backup.source() == checked.now.stamp);
    };
    if (!checked.error && copied_other_state()) {
        // Written to since it was copied, yet still a file the caller has
        // seen (its bytes say so): copy it once more.
        backup = detail::PendingBackup::make(file, target, options.backups);
        checked = check(target, expected, options.known_text);
        if (!checked.error && copied_other_state()) backup.discard();
    }
    if (checked.error) return fail(checked.error);

    const bool absent = checked.now.kind == platform::Entry::Kind::Absent;
    if (auto ec = absent ? platform::rename_to_new(temporary.path(), target)
                         : platform::rename_over(temporary.path(), target)) {
        return fail(absent && ec == std::errc::file_exists ? changed() : ec);
    }
    temporary.placed();

    // What is at the path now: the new file, unless someone replaced it again
    // already (then nothing is vouched for).
    auto after = platform::probe(target);
    if (after && after->kind == platform::Entry::Kind::Regular && after->stamp.same_file(written->stamp) &&
        after->stamp.size == written->stamp.size && after->stamp.modified_ns == written->stamp.modified_ns) {
        result.state.kind = DiskState::Kind::File;
        result.state.stamp = after->stamp;
        result.state.racy = platform::racy(after->stamp);
    }
    result.written = true;

    // The replacement has happened; a failure to make it durable is not a
    // failed save. It is made durable before the backups move, so that a
    // crash never leaves the old file with the older backup already gone.
    platform::sync_directory(target.parent_path());
    backup.commit();
    return result;
}

std::error_code write_atomic(const fs::path& file, std::string_view bytes) { return replace_file(file, bytes).error; }

namespace test_hooks {

void set_before_replace(std::function<void(const fs::path& target)> h) {
    std::lock_guard lock(hook_mutex);
    hook() = std::move(h);
}

} // namespace test_hooks
} // namespace stowhold
