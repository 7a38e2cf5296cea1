#include "stowhold/atomic_write.hpp"

#include "pending_backup.hpp"
#include "platform.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
// A backup that is a second name of the file moved its change time: a file
// still as that name left it is the file as it was before.
Check check(const fs::path& target, const DiskState& expected, const std::string* known_text,
            const detail::PendingBackup& backup) {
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
    const FileStamp& as_seen =
        backup.shares_file() && result.now.stamp == backup.source() ? backup.source_unlinked() : result.now.stamp;
    if (was_file && expected.stamp == as_seen && !expected.racy) return result;
    // Only the bytes can tell now.
    if (!expected.bytes && !known_text) {
        result.error = changed();
        return result;
    }
    std::vector<std::string_view> texts;
    if (expected.bytes) texts.emplace_back(*expected.bytes);
    if (known_text) texts.emplace_back(*known_text);
    FileStamp read_stamp;
    auto held = platform::file_holds(target, texts, &read_stamp, false);
    if (!held) {
        // A file that cannot be read but carries the very stamp seen is
        // taken to be the one seen.
        if (!(was_file && expected.stamp == as_seen)) result.error = held.error();
        return result;
    }
    result.now.stamp = read_stamp;
    if (*held == texts.size()) result.error = changed();
    return result;
}

// The state of the file at `target` after it was written, when it is still
// the file written (else someone replaced it again already, and nothing is
// vouched for).
void describe_placed(const fs::path& target, const FileStamp& written, Replaced& result) {
    auto after = platform::probe(target);
    if (after && after->kind == platform::Entry::Kind::Regular && after->stamp.same_file(written) &&
        after->stamp.size == written.size && after->stamp.modified_ns == written.modified_ns) {
        result.state.kind = DiskState::Kind::File;
        result.state.stamp = after->stamp;
        result.state.racy = platform::racy(after->stamp);
    }
}

// Writes the text into the file itself, so that every name it has shows it.
// Backup 1 holds the replaced text, complete on the device: a crash midway
// leaves it there, and a write that fails midway is undone from it.
Replaced write_in_place(const fs::path& target, std::string_view text, detail::PendingBackup& backup,
                        Replaced& result) {
    auto opened = platform::InPlaceFile::open(target);
    if (!opened) {
        result.error = opened.error();
        return result;
    }
    // Still the very state copied (and checked): nothing came in between.
    if (!(opened->stamp() == backup.source())) {
        result.error = changed();
        return result;
    }
    if (auto ec = opened->write(text)) {
        auto old = backup.read();
        if (old && !opened->write(*old))
            backup.roll_back();
        else
            backup.commit(); // the file is damaged: backup 1 keeps the text
        result.error = ec;
        return result;
    }
    result.written = true;
    describe_placed(target, opened->stamp(), result);
    backup.commit();
    return result;
}

} // namespace

const std::error_category& save_category() {
    static const SaveCategory category;
    return category;
}

std::error_code make_error_code(SaveErrc error) { return {static_cast<int>(error), save_category()}; }

std::string NotKept::describe() const {
    std::vector<const char*> words;
    if (hard_links) words.push_back("the other names of the file (hard links)");
    if (owner) words.push_back("owner");
    if (group) words.push_back("group");
    if (permissions) words.push_back("permissions");
    if (extended_attributes) words.push_back("extended attributes");
    if (access_control_list) words.push_back("access control list");
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
        out += words[i];
    }
    return out;
}

// At every moment of a replacement with a backup, the text it replaces is in
// the file or in backup 1 (with none, the file holds the old text or the new):
//  - until the copy is promoted, the file is untouched;
//  - the promotion is durable before the file is replaced or written, and the
//    copy takes backup 1's name in one step;
//  - a save that fails after it puts the old backups back only while the file
//    still holds the text (and a write in place that could not be undone
//    leaves backup 1 as it is).
// The new text has a name of its own only for the step that puts it in place
// (or throughout, where the file system has no unnamed files), and is locked
// while it has: a crash leaves no file that a later save does not remove.
Replaced replace_file(const fs::path& file, std::string_view text, const ReplaceOptions& options) {
    Replaced result;
    auto fail = [&](std::error_code ec) {
        result.error = ec;
        result.not_kept = {};
        return result;
    };

    auto resolved = platform::resolve_links(file);
    if (!resolved) return fail(resolved.error());
    const fs::path& target = *resolved;

    // What saves of this file left when they were killed (among them a
    // second name of the file, which counts among its names below).
    platform::remove_abandoned_temporaries(target);
    if (options.backups > 0) detail::remove_abandoned_backup_files(file, target);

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
    // stays, and it counts as saved. A file still as the caller saw it holds
    // the bytes seen, or else the text known on disk, which tell without
    // reading it whether it may (writing it again would be harmless); a file
    // that changed since, or whose stamp cannot vouch for its bytes, is read.
    const bool as_seen = exists && expected.kind == DiskState::Kind::File && expected.stamp == start.stamp;
    const std::string* held = !as_seen ? nullptr : expected.bytes ? expected.bytes.get() : options.known_text;
    if (held && expected.bytes && !expected.racy && *held == text) {
        result.state.kind = DiskState::Kind::File;
        result.state.stamp = start.stamp;
        result.state.racy = platform::racy(start.stamp);
        return result;
    }
    if (exists && start.stamp.size == static_cast<std::int64_t>(text.size()) && (!held || *held == text)) {
        FileStamp stamp;
        const std::string_view texts[] = {text};
        auto holds = platform::file_holds(target, texts, &stamp, false);
        if (holds && *holds == 0) {
            result.state.kind = DiskState::Kind::File;
            result.state.stamp = stamp;
            result.state.racy = platform::racy(stamp);
            return result;
        }
    }

    // Renaming a new file over one with other names would leave them the old
    // text: such a file is written in place, once backup 1 holds its text.
    const bool linked = exists && start.info.links > 1;
    const bool in_place = linked && options.backups > 0;
    std::optional<platform::Replacement> replacement;
    const auto write_replacement = [&]() -> std::error_code {
        auto written = platform::Replacement::write(target, text, exists ? &start.info : nullptr, options.new_file_mode);
        if (!written) return written.error();
        replacement.emplace(std::move(written).value());
        return {};
    };
    if (!in_place) {
        if (auto ec = write_replacement()) return fail(ec);
    }

    // The old text is backed up now, while the file is whole and the new
    // text is safe on the device: by a second name of the file where it is
    // replaced by rename, which takes any change made to it until then (the
    // check below finds those), else by a copy.
    detail::PendingBackup backup;
    if (exists && options.backups > 0)
        backup = detail::PendingBackup::make(file, target, options.backups,
                                             !in_place && platform::PrivateDir::backs_up_by_link);

    before_replace(target);

    Check checked = check(target, expected, options.known_text, backup);
    const auto copied_other_state = [&] {
        return backup && checked.now.kind == platform::Entry::Kind::Regular && !(backup.source() == checked.now.stamp);
    };
    if (!checked.error && copied_other_state()) {
        // Written to since it was copied, yet still a file the caller has
        // seen (its bytes say so): copy it once more.
        backup.copy_again(target);
        checked = check(target, expected, options.known_text, backup);
        if (!checked.error && copied_other_state()) backup.roll_back();
    }
    if (checked.error) return fail(checked.error);
    bool absent = checked.now.kind == platform::Entry::Kind::Absent;

    if (in_place && !absent && backup.promote()) return write_in_place(target, text, backup, result);
    if (in_place) {
        // No backup 1 to fall back on should a write in place stop halfway
        // (or the file is gone): it is replaced as any other, which its other
        // names do not follow.
        if (auto ec = write_replacement()) return fail(ec);
        if (!absent) {
            checked = check(target, expected, options.known_text, backup);
            if (checked.error) return fail(checked.error);
            absent = checked.now.kind == platform::Entry::Kind::Absent;
        }
    }

    (void)backup.promote();
    if (auto ec = replacement->place(target, !absent)) {
        backup.roll_back();
        return fail(absent && ec == std::errc::file_exists ? changed() : ec);
    }
    result.not_kept = replacement->not_kept();
    result.not_kept.hard_links = linked && !absent;
    result.written = true;
    describe_placed(target, replacement->stamp(), result);

    // The replacement has happened; a failure to make it durable is not a
    // failed save.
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
