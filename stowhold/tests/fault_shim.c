// Loaded with LD_PRELOAD: counts the file-system calls a thread makes while
// armed and makes the n-th of them fail, without calling the real function.
// Only the thread that armed it is counted, so a notifier thread running
// beside a save cannot change the numbering.
//
//   fault_shim_arm(n, error)  count from now on; call n fails with `error`
//                             (0: fail nothing, only count; -9: the process
//                             kills itself (SIGKILL) instead, as a crash just
//                             before that call would)
//   fault_shim_arm_named(name, n, error)
//                             the same, counting only the calls of `name`
//   fault_shim_disarm()       stop; returns the number of calls counted
//   fault_shim_failed_call()  the name of the call that was made to fail, or ""
//
// With FAULT_SHIM_NO_TMPFILE set in the environment, every open with
// O_TMPFILE fails with EOPNOTSUPP, as on a file system without unnamed files.
//
// Every thread calls through here, the sanitizers' own threads included (their
// symbolizer opens files while it holds their locks). So the arming state is
// the arming thread's own, never shared, and the real functions' addresses
// are atomics.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stdint.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#define FAULT_SHIM_KILL (-9)

// Initial-exec: reading it is one load, with no allocation or lock behind it.
#define OWN_THREAD __thread __attribute__((tls_model("initial-exec")))

static OWN_THREAD int armed;
static OWN_THREAD long counted;
static OWN_THREAD long fail_at;
static OWN_THREAD int fail_error;
static OWN_THREAD const char* failed_call = "";
static OWN_THREAD char only_name[32];

__attribute__((visibility("default"))) void fault_shim_arm(long n, int error) {
    counted = 0;
    fail_at = n;
    fail_error = error;
    failed_call = "";
    only_name[0] = 0;
    armed = 1;
}

__attribute__((visibility("default"))) void fault_shim_arm_named(const char* name, long n, int error) {
    fault_shim_arm(n, error);
    snprintf(only_name, sizeof only_name, "%s", name);
}

__attribute__((visibility("default"))) long fault_shim_disarm(void) {
    armed = 0;
    return counted;
}

__attribute__((visibility("default"))) const char* fault_shim_failed_call(void) { return failed_call; }

// True when this call is the one to fail; errno is then set.
static int fails(const char* name) {
    if (!armed) return 0;
    if (only_name[0] && strcmp(name, only_name) != 0) return 0;
    if (++counted != fail_at) return 0;
    failed_call = name;
    if (fail_error == FAULT_SHIM_KILL) raise(SIGKILL);
    // A write that finds the disk full says so; everything else fails as an
    // input/output error would (EINTR is passed on as asked, to test retries).
    int error = fail_error;
    if (error == EIO && (strcmp(name, "write") == 0 || strcmp(name, "pwrite") == 0)) error = ENOSPC;
    errno = error;
    return 1;
}

// The real function, looked up once by whichever thread calls first; the
// lookup gives every thread the same address.
#define REAL(name)                                                                   \
    static _Atomic(__typeof__(&name)) real_##name;                                  \
    static __typeof__(&name) real_of_##name(void) {                                  \
        __typeof__(&name) f = atomic_load_explicit(&real_##name, memory_order_relaxed); \
        if (!f) {                                                                    \
            f = (__typeof__(&name))dlsym(RTLD_NEXT, #name);                          \
            atomic_store_explicit(&real_##name, f, memory_order_relaxed);            \
        }                                                                            \
        return f;                                                                    \
    }

// Functions with a fixed argument list.
#define WRAP(ret, name, params, args, fail_value) \
    ret name params;                              \
    REAL(name)                                    \
    ret name params {                             \
        if (fails(#name)) return fail_value;      \
        return real_of_##name() args;             \
    }

WRAP(ssize_t, read, (int fd, void* buf, size_t n), (fd, buf, n), -1)
WRAP(ssize_t, write, (int fd, const void* buf, size_t n), (fd, buf, n), -1)
WRAP(ssize_t, pread, (int fd, void* buf, size_t n, off_t at), (fd, buf, n, at), -1)
WRAP(ssize_t, pwrite, (int fd, const void* buf, size_t n, off_t at), (fd, buf, n, at), -1)
WRAP(int, close, (int fd), (fd), -1)
WRAP(int, fsync, (int fd), (fd), -1)
WRAP(int, fdatasync, (int fd), (fd), -1)
WRAP(int, ftruncate, (int fd, off_t n), (fd, n), -1)
WRAP(int, truncate, (const char* p, off_t n), (p, n), -1)
WRAP(int, rename, (const char* a, const char* b), (a, b), -1)
WRAP(int, renameat, (int da, const char* a, int db, const char* b), (da, a, db, b), -1)
WRAP(int, renameat2, (int da, const char* a, int db, const char* b, unsigned f), (da, a, db, b, f), -1)
WRAP(int, unlink, (const char* p), (p), -1)
WRAP(int, unlinkat, (int d, const char* p, int f), (d, p, f), -1)
WRAP(int, rmdir, (const char* p), (p), -1)
WRAP(int, mkdir, (const char* p, mode_t m), (p, m), -1)
WRAP(int, mkdirat, (int d, const char* p, mode_t m), (d, p, m), -1)
WRAP(int, link, (const char* a, const char* b), (a, b), -1)
WRAP(int, linkat, (int da, const char* a, int db, const char* b, int f), (da, a, db, b, f), -1)
WRAP(int, symlink, (const char* a, const char* b), (a, b), -1)
WRAP(ssize_t, readlink, (const char* p, char* buf, size_t n), (p, buf, n), -1)
WRAP(ssize_t, readlinkat, (int d, const char* p, char* buf, size_t n), (d, p, buf, n), -1)
WRAP(int, chmod, (const char* p, mode_t m), (p, m), -1)
WRAP(int, fchmod, (int fd, mode_t m), (fd, m), -1)
WRAP(int, fchmodat, (int d, const char* p, mode_t m, int f), (d, p, m, f), -1)
WRAP(int, chown, (const char* p, uid_t u, gid_t g), (p, u, g), -1)
WRAP(int, fchown, (int fd, uid_t u, gid_t g), (fd, u, g), -1)
WRAP(int, lchown, (const char* p, uid_t u, gid_t g), (p, u, g), -1)
WRAP(int, fchownat, (int d, const char* p, uid_t u, gid_t g, int f), (d, p, u, g, f), -1)
WRAP(int, stat, (const char* p, struct stat* st), (p, st), -1)
WRAP(int, lstat, (const char* p, struct stat* st), (p, st), -1)
WRAP(int, fstat, (int fd, struct stat* st), (fd, st), -1)
WRAP(int, fstatat, (int d, const char* p, struct stat* st, int f), (d, p, st, f), -1)
WRAP(int, stat64, (const char* p, struct stat64* st), (p, st), -1)
WRAP(int, lstat64, (const char* p, struct stat64* st), (p, st), -1)
WRAP(int, fstat64, (int fd, struct stat64* st), (fd, st), -1)
WRAP(int, fstatat64, (int d, const char* p, struct stat64* st, int f), (d, p, st, f), -1)
WRAP(int, statx, (int d, const char* p, int f, unsigned m, struct statx* st), (d, p, f, m, st), -1)
WRAP(int, access, (const char* p, int m), (p, m), -1)
WRAP(int, faccessat, (int d, const char* p, int m, int f), (d, p, m, f), -1)
WRAP(int, euidaccess, (const char* p, int m), (p, m), -1)
WRAP(char*, getcwd, (char* buf, size_t n), (buf, n), NULL)
WRAP(char*, realpath, (const char* p, char* out), (p, out), NULL)
WRAP(FILE*, fopen, (const char* p, const char* m), (p, m), NULL)
WRAP(FILE*, fopen64, (const char* p, const char* m), (p, m), NULL)
WRAP(DIR*, opendir, (const char* p), (p), NULL)
WRAP(ssize_t, copy_file_range, (int a, off64_t* ao, int b, off64_t* bo, size_t n, unsigned f),
     (a, ao, b, bo, n, f), -1)
WRAP(int, inotify_add_watch, (int fd, const char* p, uint32_t mask), (fd, p, mask), -1)
WRAP(ssize_t, flistxattr, (int fd, char* list, size_t n), (fd, list, n), -1)
WRAP(ssize_t, llistxattr, (const char* p, char* list, size_t n), (p, list, n), -1)
WRAP(ssize_t, fgetxattr, (int fd, const char* name, void* v, size_t n), (fd, name, v, n), -1)
WRAP(ssize_t, lgetxattr, (const char* p, const char* name, void* v, size_t n), (p, name, v, n), -1)
WRAP(int, fsetxattr, (int fd, const char* name, const void* v, size_t n, int f), (fd, name, v, n, f), -1)
WRAP(int, fremovexattr, (int fd, const char* name), (fd, name), -1)
WRAP(int, flock, (int fd, int op), (fd, op), -1)
WRAP(ssize_t, sendfile, (int out, int in, off_t* at, size_t n), (out, in, at, n), -1)

// The opening calls take a mode only with O_CREAT or O_TMPFILE.
#define WRAP_OPEN(name, params, args_with_mode, ...)                     \
    REAL(name)                                                           \
    int name params {                                                    \
        mode_t mode = 0;                                                 \
        if (flags & (O_CREAT | O_TMPFILE)) {                             \
            va_list ap;                                                  \
            va_start(ap, flags);                                         \
            mode = va_arg(ap, mode_t);                                   \
            va_end(ap);                                                  \
        }                                                                \
        if (fails(#name)) return -1;                                     \
        if ((flags & O_TMPFILE) == O_TMPFILE && getenv("FAULT_SHIM_NO_TMPFILE")) { \
            errno = EOPNOTSUPP;                                          \
            return -1;                                                   \
        }                                                                \
        return real_of_##name() args_with_mode;                          \
    }

WRAP_OPEN(open, (const char* p, int flags, ...), (p, flags, mode))
WRAP_OPEN(open64, (const char* p, int flags, ...), (p, flags, mode))
WRAP_OPEN(openat, (int d, const char* p, int flags, ...), (d, p, flags, mode))
WRAP_OPEN(openat64, (int d, const char* p, int flags, ...), (d, p, flags, mode))

WRAP(int, creat, (const char* p, mode_t m), (p, m), -1)
