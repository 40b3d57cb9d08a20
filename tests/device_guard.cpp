// The device guard: a library put under every test process (LD_PRELOAD, by
// CTest for each test and by the harness for each program it starts), so
// that no test opens a serial port or a console of the machine it runs on.
//
// An open of such a device, by any name or link (device_guard_rule.h), is
// refused with EACCES before the system is asked, and reported: one line in
// the file FE5680A_DEVICE_GUARD_REPORT names, or on stderr without it. A
// process that was refused ends with status 86 instead of its own, so the
// test that ran it fails even where it accepts the open's failure.
//
// The one exception: a name listed in FE5680A_DEVICE_GUARD_ABSENT
// (colon-separated) that does not exist gets ENOENT, from the guard itself,
// without a report, so that a test can show what the program does with a
// port that is not there. Nothing guarded is ever opened.
//
// Built without the sanitizers and without the C++ library, so that it can
// sit under any program: a shell, Wine, an instrumented test.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/device_guard_rule.h"

namespace {

constexpr int kRefusedExitStatus = 86;
constexpr int kMaxLinks = 40;

int refusals = 0;

/// The next definition of `name` after this library's: the C library's, or
/// a sanitizer's wrapper of it.
template <class Function>
Function next(Function& cache, const char* name) {
  if (cache == nullptr) cache = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
  return cache;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using FopenFunction = FILE* (*)(const char*, const char*);
using FreopenFunction = FILE* (*)(const char*, const char*, FILE*);

/// Appends `part` to the normalised absolute path in `out` (size PATH_MAX),
/// taking "." and ".." and repeated slashes away. False when it is too long.
bool appendPath(char* out, const char* part) {
  std::size_t length = ::strlen(out);
  while (*part != '\0') {
    while (*part == '/') ++part;
    const char* end = part;
    while (*end != '\0' && *end != '/') ++end;
    const std::size_t size = static_cast<std::size_t>(end - part);
    if (size == 0) break;
    if (size == 1 && part[0] == '.') {
      // nothing
    } else if (size == 2 && part[0] == '.' && part[1] == '.') {
      while (length > 1 && out[length - 1] != '/') --length;
      if (length > 1) --length;
      out[length] = '\0';
    } else {
      if (length + 1 + size >= PATH_MAX) return false;
      if (length > 1) out[length++] = '/';
      ::memcpy(out + length, part, size);
      length += size;
      out[length] = '\0';
    }
    part = end;
  }
  return true;
}

/// The directory a relative path given with `dirfd` starts from.
bool startDirectory(int dirfd, char* out) {
  if (dirfd == AT_FDCWD) return ::getcwd(out, PATH_MAX) != nullptr;
  char link[64];
  ::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
  const ssize_t n = ::readlink(link, out, PATH_MAX - 1);
  if (n <= 0) return false;
  out[n] = '\0';
  return true;
}

/// The name `path` leads to: absolute, normalised, its directory's links
/// resolved and its last part followed as far as links lead, dangling ones
/// included (a link to /dev/ttyS9 names that port whether it exists or not).
bool resolvedName(int dirfd, const char* path, char* out) {
  out[0] = '/';
  out[1] = '\0';
  if (path[0] != '/') {
    char start[PATH_MAX];
    if (!startDirectory(dirfd, start) || !appendPath(out, start)) return false;
  }
  if (!appendPath(out, path)) return false;
  for (int links = 0; links < kMaxLinks; ++links) {
    char* slash = ::strrchr(out, '/');
    char last[PATH_MAX];
    ::strcpy(last, slash + 1);
    char directory[PATH_MAX];
    if (slash == out) {
      ::strcpy(directory, "/");
    } else {
      *slash = '\0';
      char real[PATH_MAX];
      ::strcpy(directory, ::realpath(out, real) != nullptr ? real : out);
    }
    ::strcpy(out, directory);
    if (!appendPath(out, last)) return false;
    struct stat st {};
    if (::lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(out, target, sizeof target - 1);
    if (n <= 0) return true;
    target[n] = '\0';
    if (target[0] == '/') {
      out[1] = '\0';
    } else {
      ::strcpy(out, directory);
    }
    if (!appendPath(out, target)) return false;
  }
  return true;
}

bool listedAsAbsent(const char* name) {
  const char* list = ::getenv("FE5680A_DEVICE_GUARD_ABSENT");
  if (list == nullptr) return false;
  const std::size_t length = ::strlen(name);
  for (const char* entry = list; *entry != '\0';) {
    const char* end = ::strchr(entry, ':');
    const std::size_t size = end == nullptr ? ::strlen(entry) : static_cast<std::size_t>(end - entry);
    if (size == length && ::strncmp(entry, name, size) == 0) return true;
    if (end == nullptr) break;
    entry = end + 1;
  }
  return false;
}

void report(const char* function, const char* path, const char* name) {
  char line[3 * PATH_MAX];
  const int size = ::snprintf(line, sizeof line,
                              "device guard: %s (pid %d) %s(\"%s\") refused: %s is a device of "
                              "this machine\n",
                              program_invocation_name, static_cast<int>(::getpid()), function, path,
                              name);
  const std::size_t length =
      size < 0 ? 0 : (static_cast<std::size_t>(size) < sizeof line ? static_cast<std::size_t>(size)
                                                                    : sizeof line - 1);
  static OpenFunction realOpen = nullptr;
  const char* file = ::getenv("FE5680A_DEVICE_GUARD_REPORT");
  int fd = 2;
  if (file != nullptr && *file != '\0') {
    fd = next(realOpen, "open")(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = 2;
  }
  (void)!::write(fd, line, length);
  if (fd != 2) ::close(fd);
}

/// 0 when `path` may be opened; otherwise the errno its open fails with.
int refusal(const char* function, int dirfd, const char* path, int flags) {
  // O_PATH reaches no driver: the device itself is not opened.
  if (path == nullptr || (flags & O_PATH) != 0) return 0;
  char name[PATH_MAX];
  bool guarded = resolvedName(dirfd, path, name) && e2e::guard::isGuardedName(name);
  struct stat st {};
  if (!guarded && ::fstatat(dirfd, path, &st, 0) == 0 && S_ISCHR(st.st_mode)) {
    guarded = e2e::guard::isGuardedDevice(major(st.st_rdev), minor(st.st_rdev));
    if (guarded) ::snprintf(name, sizeof name, "device %u:%u", major(st.st_rdev), minor(st.st_rdev));
  }
  if (!guarded) return 0;
  struct stat present {};
  if (listedAsAbsent(name) && ::lstat(name, &present) != 0 && errno == ENOENT) return ENOENT;
  __atomic_add_fetch(&refusals, 1, __ATOMIC_SEQ_CST);
  report(function, path, name);
  return EACCES;
}

/// The mode argument an open carries only when it may create a file.
mode_t modeOf(int flags, va_list arguments) {
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    return static_cast<mode_t>(va_arg(arguments, int));
  }
  return 0;
}

/// fopen's mode as the flags of an open, as far as the guard needs them.
int flagsOfMode(const char* mode) { return mode != nullptr && mode[0] == 'r' ? O_RDONLY : O_WRONLY; }

int refused(int error) {
  errno = error;
  return -1;
}

// Ends a refused process with kRefusedExitStatus, after what exit() would
// still have written.
__attribute__((destructor)) void failARefusedProcess() {
  if (__atomic_load_n(&refusals, __ATOMIC_SEQ_CST) == 0) return;
  ::fflush(nullptr);
  ::_exit(kRefusedExitStatus);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (const int error = refusal("open", AT_FDCWD, path, flags)) return refused(error);
  static OpenFunction real = nullptr;
  return next(real, "open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (const int error = refusal("open64", AT_FDCWD, path, flags)) return refused(error);
  static OpenFunction real = nullptr;
  return next(real, "open64")(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (const int error = refusal("openat", dirfd, path, flags)) return refused(error);
  static OpenAtFunction real = nullptr;
  return next(real, "openat")(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (const int error = refusal("openat64", dirfd, path, flags)) return refused(error);
  static OpenAtFunction real = nullptr;
  return next(real, "openat64")(dirfd, path, flags, mode);
}

// The fortified forms that _FORTIFY_SOURCE builds call.
int __open_2(const char* path, int flags) {
  if (const int error = refusal("__open_2", AT_FDCWD, path, flags)) return refused(error);
  static int (*real)(const char*, int) = nullptr;
  return next(real, "__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (const int error = refusal("__open64_2", AT_FDCWD, path, flags)) return refused(error);
  static int (*real)(const char*, int) = nullptr;
  return next(real, "__open64_2")(path, flags);
}

int __openat_2(int dirfd, const char* path, int flags) {
  if (const int error = refusal("__openat_2", dirfd, path, flags)) return refused(error);
  static int (*real)(int, const char*, int) = nullptr;
  return next(real, "__openat_2")(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char* path, int flags) {
  if (const int error = refusal("__openat64_2", dirfd, path, flags)) return refused(error);
  static int (*real)(int, const char*, int) = nullptr;
  return next(real, "__openat64_2")(dirfd, path, flags);
}

int creat(const char* path, mode_t mode) {
  if (const int error = refusal("creat", AT_FDCWD, path, O_WRONLY)) return refused(error);
  static int (*real)(const char*, mode_t) = nullptr;
  return next(real, "creat")(path, mode);
}

int creat64(const char* path, mode_t mode) {
  if (const int error = refusal("creat64", AT_FDCWD, path, O_WRONLY)) return refused(error);
  static int (*real)(const char*, mode_t) = nullptr;
  return next(real, "creat64")(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  if (const int error = refusal("fopen", AT_FDCWD, path, flagsOfMode(mode))) {
    errno = error;
    return nullptr;
  }
  static FopenFunction real = nullptr;
  return next(real, "fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (const int error = refusal("fopen64", AT_FDCWD, path, flagsOfMode(mode))) {
    errno = error;
    return nullptr;
  }
  static FopenFunction real = nullptr;
  return next(real, "fopen64")(path, mode);
}

FILE* freopen(const char* path, const char* mode, FILE* stream) {
  if (const int error = refusal("freopen", AT_FDCWD, path, flagsOfMode(mode))) {
    errno = error;
    return nullptr;
  }
  static FreopenFunction real = nullptr;
  return next(real, "freopen")(path, mode, stream);
}

FILE* freopen64(const char* path, const char* mode, FILE* stream) {
  if (const int error = refusal("freopen64", AT_FDCWD, path, flagsOfMode(mode))) {
    errno = error;
    return nullptr;
  }
  static FreopenFunction real = nullptr;
  return next(real, "freopen64")(path, mode, stream);
}

}  // extern "C"
