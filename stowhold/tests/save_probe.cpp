// A process that saves, for the tests that must watch a save from outside:
// with a fault injected by the preloaded shim, or killed at a random moment.
//
//   save_probe fault atomic|save|replaceK FILE N ERRNO NEW_TEXT
//       Opens FILE as the editor does (save), or takes nothing and replaces
//       the file alone (atomic: no backup; replaceK: K backups, reporting
//       what the file lost), arms the shim to fail its N-th file-system call
//       with ERRNO (0: none; -9: die there; N of the form NAME:K fails the
//       K-th call of the function NAME), saves NEW_TEXT and reports the
//       outcome on one line. Then it stops itself (SIGSTOP) so that the test
//       can look at the disk; when continued, it saves again without faults
//       and reports that on a second line.
//
//   save_probe loop FILE FIRST [LEAST]
//       Opens FILE and saves crash_text(FIRST, LEAST), crash_text(FIRST + 1,
//       LEAST), ... until killed; writes "ready" once the first save is under
//       way, and "saved N" after each.
//
//   save_probe pause FILE NEW_TEXT
//       Opens FILE as the editor does and saves NEW_TEXT; the save stops the
//       process (SIGSTOP) once the new text is written and before the file is
//       checked and replaced, so that the test can change the file from
//       outside. When continued, reports the save and what a poll finds,
//       stops again for the test to look at the disk, and when continued
//       saves again (the user's "overwrite") and reports that.
//
//   save_probe unwatched FILE NEW_TEXT
//       Opens FILE with the shim making the watch of its folder fail, reports
//       whether it is watched and stops itself (SIGSTOP), so that the test
//       can change the file. When continued, saves NEW_TEXT and reports as
//       `pause` does.

#include "crash_texts.hpp"
#include "stowhold/atomic_write.hpp"
#include "stowhold/lifecycle.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"

#include <dlfcn.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

using Doc = stowhold::Document<stowhold_test::Text>;

using Arm = void (*)(long, int);
using ArmNamed = void (*)(const char*, long, int);
using Disarm = long (*)();
using FailedCall = const char* (*)();

struct Shim {
    Arm arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "fault_shim_arm"));
    ArmNamed arm_named = reinterpret_cast<ArmNamed>(dlsym(RTLD_DEFAULT, "fault_shim_arm_named"));
    Disarm disarm = reinterpret_cast<Disarm>(dlsym(RTLD_DEFAULT, "fault_shim_disarm"));
    FailedCall failed_call = reinterpret_cast<FailedCall>(dlsym(RTLD_DEFAULT, "fault_shim_failed_call"));
    bool loaded() const { return arm && arm_named && disarm && failed_call; }

    // "N" or "NAME:K".
    void arm_at(const std::string& at, int error) const {
        const auto colon = at.find(':');
        if (colon == at.npos)
            arm(std::atol(at.c_str()), error);
        else
            arm_named(at.substr(0, colon).c_str(), std::atol(at.c_str() + colon + 1), error);
    }
};

const char* which(const std::string& text, const std::string& old_text, const std::string& new_text) {
    if (text == new_text) return "new";
    if (text == old_text) return "old";
    return "other";
}

// What a replacement lost, as one word ("-" for nothing).
std::string lost_words(const stowhold::NotKept& lost) {
    std::string words;
    for (const auto& [flag, word] : {std::pair{lost.hard_links, "links"}, {lost.owner, "owner"}, {lost.group, "group"},
                                     {lost.permissions, "permissions"}, {lost.extended_attributes, "xattrs"},
                                     {lost.access_control_list, "acl"}})
        if (flag) words += (words.empty() ? "" : ",") + std::string(word);
    return words.empty() ? "-" : words;
}

int fault(const std::string& kind, const std::filesystem::path& file, const std::string& at, int error,
          const std::string& new_text) {
    Shim shim;
    if (!shim.loaded()) {
        std::fprintf(stderr, "save_probe: the fault shim is not preloaded\n");
        return 2;
    }
    const bool existed = std::filesystem::exists(file);
    const std::string old_text = existed ? testsupport::read_file(file) : std::string();

    if (kind.rfind("replace", 0) == 0) {
        stowhold::ReplaceOptions options;
        options.backups = static_cast<unsigned>(std::atoi(kind.c_str() + 7));
        shim.arm_at(at, error);
        const stowhold::Replaced replaced = stowhold::replace_file(file, new_text, options);
        const long calls = shim.disarm();
        std::printf("first saved=%d modified=-1 disk=- calls=%ld failed=%s lost=%s\n", !replaced.error, calls,
                    *shim.failed_call() ? shim.failed_call() : "-", lost_words(replaced.not_kept).c_str());
        std::fflush(stdout);
        ::raise(SIGSTOP);
        const stowhold::Replaced again = stowhold::replace_file(file, new_text, options);
        std::printf("retry saved=%d modified=-1 disk=- lost=%s\n", !again.error, lost_words(again.not_kept).c_str());
        return 0;
    }
    if (kind == "atomic") {
        shim.arm_at(at, error);
        const std::error_code ec = stowhold::write_atomic(file, new_text);
        const long calls = shim.disarm();
        std::printf("first saved=%d modified=-1 disk=- calls=%ld failed=%s\n", !ec, calls,
                    *shim.failed_call() ? shim.failed_call() : "-");
        std::fflush(stdout);
        ::raise(SIGSTOP);
        std::printf("retry saved=%d modified=-1 disk=-\n", !stowhold::write_atomic(file, new_text));
        return 0;
    }

    Doc doc(stowhold_test::Text{old_text});
    doc.set_path(file);
    doc.value_mut().body = new_text;
    shim.arm_at(at, error);
    const auto saved = doc.save();
    const long calls = shim.disarm();
    std::printf("first saved=%d modified=%d disk=%s calls=%ld failed=%s\n", saved.ok(), doc.is_modified(),
                which(doc.disk_text(), old_text, new_text), calls,
                *shim.failed_call() ? shim.failed_call() : "-");
    std::fflush(stdout);
    ::raise(SIGSTOP);
    const auto again = doc.save();
    std::printf("retry saved=%d modified=%d disk=%s\n", again.ok(), doc.is_modified(),
                which(doc.disk_text(), old_text, new_text));
    return 0;
}

const char* kind_of(const stowhold::Result<void, stowhold::SaveError>& saved) {
    if (saved) return "-";
    switch (saved.error().kind()) {
    case stowhold::SaveError::Kind::NoPath:
        return "nopath";
    case stowhold::SaveError::Kind::Io:
        return "io";
    case stowhold::SaveError::Kind::Changed:
        return "changed";
    }
    return "?";
}

const char* change_of(const std::optional<stowhold::DiskChange>& change) {
    if (!change) return "none";
    switch (*change) {
    case stowhold::DiskChange::Conflict:
        return "conflict";
    case stowhold::DiskChange::Reloaded:
        return "reloaded";
    case stowhold::DiskChange::Unreadable:
        return "unreadable";
    case stowhold::DiskChange::Deleted:
        return "deleted";
    case stowhold::DiskChange::Restored:
        return "restored";
    }
    return "?";
}

// Saves NEW_TEXT, reports, polls as the editor's next frame does, reports,
// and saves again as the user's "overwrite" does.
int save_and_report(Doc& doc, const std::string& old_text, const std::string& new_text) {
    doc.value_mut().body = new_text;
    const auto saved = doc.save();
    std::printf("first saved=%d kind=%s modified=%d disk=%s\n", saved.ok(), kind_of(saved), doc.is_modified(),
                which(doc.disk_text(), old_text, new_text));
    const auto change = doc.poll();
    std::printf("poll change=%s\n", change_of(change));
    // The test looks at the disk before the user's choice.
    std::fflush(stdout);
    ::raise(SIGSTOP);
    const auto again = doc.save();
    std::printf("overwrite saved=%d kind=%s modified=%d disk=%s\n", again.ok(), kind_of(again), doc.is_modified(),
                which(doc.disk_text(), old_text, new_text));
    return 0;
}

int pause(const std::filesystem::path& file, const std::string& new_text) {
    const std::string old_text = testsupport::read_file(file);
    Doc doc(stowhold_test::Text{old_text});
    doc.set_path(file);
    bool stopped = false;
    stowhold::test_hooks::set_before_replace([&](const std::filesystem::path&) {
        if (stopped) return;
        stopped = true;
        std::printf("paused\n");
        std::fflush(stdout);
        ::raise(SIGSTOP);
    });
    return save_and_report(doc, old_text, new_text);
}

int unwatched(const std::filesystem::path& file, const std::string& new_text) {
    Shim shim;
    if (!shim.loaded()) {
        std::fprintf(stderr, "save_probe: the fault shim is not preloaded\n");
        return 2;
    }
    const std::string old_text = testsupport::read_file(file);
    Doc doc(stowhold_test::Text{old_text});
    shim.arm_named("inotify_add_watch", 1, ENOSPC); // as when the user's watches are used up
    doc.set_path(file);
    shim.disarm();
    std::printf("opened watching=%d unwatched=%d\n", doc.watching(), doc.unwatched());
    std::fflush(stdout);
    ::raise(SIGSTOP);
    return save_and_report(doc, old_text, new_text);
}

int loop(const std::filesystem::path& file, unsigned long first, std::size_t least) {
    Doc doc(stowhold_test::Text{testsupport::read_file(file)});
    doc.set_path(file);
    for (unsigned long i = first;; ++i) {
        doc.value_mut().body = stowhold_test::crash_text(i, least);
        if (i == first) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (!doc.save()) {
            std::fprintf(stderr, "save_probe: save %lu failed\n", i);
            return 1;
        }
        std::printf("saved %lu\n", i);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "fault") == 0)
        return fault(argv[2], argv[3], argv[4], std::atoi(argv[5]), argv[6]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "loop") == 0)
        return loop(argv[2], std::strtoul(argv[3], nullptr, 10), argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 0);
    if (argc == 4 && std::strcmp(argv[1], "pause") == 0) return pause(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "unwatched") == 0) return unwatched(argv[2], argv[3]);
    std::fprintf(stderr, "usage: save_probe fault atomic|save|replaceK FILE N ERRNO NEW_TEXT | loop FILE FIRST [LEAST] | "
                         "pause FILE NEW_TEXT | unwatched FILE NEW_TEXT\n");
    return 2;
}
