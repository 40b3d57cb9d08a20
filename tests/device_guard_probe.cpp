// Calls every open function the device guard wraps on each path given and
// prints what each gave, one line each: "open /dev/ttyS9999: EACCES". Run by
// device_guard_test.cpp, under the guard the harness puts under it.
//
//   device_guard_probe [--report FILE] [--absent NAMES] PATH...
//
// --report and --absent set the guard's FE5680A_DEVICE_GUARD_REPORT and
// FE5680A_DEVICE_GUARD_ABSENT in this process (the guard reads them at each
// open), so that the test's own report stays its own.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);
FILE* fopen64(const char* path, const char* mode);
}

namespace {

std::string outcome(int fd) {
  if (fd >= 0) {
    ::close(fd);
    return "ok";
  }
  switch (errno) {
    case EACCES: return "EACCES";
    case ENOENT: return "ENOENT";
    default: return std::strerror(errno);
  }
}

std::string outcome(FILE* file) {
  if (file != nullptr) {
    std::fclose(file);
    return "ok";
  }
  return outcome(-1);
}

/// The directory part of `path` and its last part, for the openat forms.
std::pair<std::string, std::string> split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  for (; arg + 1 < argc; arg += 2) {
    if (std::strcmp(argv[arg], "--report") == 0) {
      ::setenv("FE5680A_DEVICE_GUARD_REPORT", argv[arg + 1], 1);
    } else if (std::strcmp(argv[arg], "--absent") == 0) {
      ::setenv("FE5680A_DEVICE_GUARD_ABSENT", argv[arg + 1], 1);
    } else {
      break;
    }
  }
  for (; arg < argc; ++arg) {
    const std::string path = argv[arg];
    const char* p = path.c_str();
    const auto [directory, last] = split(path);
    // O_PATH opens no device, so the guard lets the directory through.
    const int dirfd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const char* l = last.c_str();
    const std::vector<std::pair<const char*, std::function<std::string()>>> calls = {
        {"open", [&] { return outcome(::open(p, O_RDWR | O_NOCTTY | O_NONBLOCK)); }},
        {"open64", [&] { return outcome(::open64(p, O_RDONLY | O_NOCTTY)); }},
        {"openat", [&] { return outcome(::openat(AT_FDCWD, p, O_RDWR | O_NOCTTY)); }},
        {"openat64", [&] { return outcome(::openat64(AT_FDCWD, p, O_RDONLY | O_NOCTTY)); }},
        {"openat(dir)", [&] { return outcome(::openat(dirfd, l, O_RDONLY | O_NOCTTY)); }},
        {"__open_2", [&] { return outcome(__open_2(p, O_RDONLY | O_NOCTTY)); }},
        {"__open64_2", [&] { return outcome(__open64_2(p, O_RDONLY | O_NOCTTY)); }},
        {"__openat_2", [&] { return outcome(__openat_2(AT_FDCWD, p, O_RDONLY | O_NOCTTY)); }},
        {"__openat64_2", [&] { return outcome(__openat64_2(dirfd, l, O_RDONLY | O_NOCTTY)); }},
        {"fopen", [&] { return outcome(std::fopen(p, "r")); }},
        {"fopen64", [&] { return outcome(fopen64(p, "r+")); }},
    };
    for (const auto& [name, call] : calls) std::printf("%s %s: %s\n", name, p, call().c_str());
    if (dirfd >= 0) ::close(dirfd);
  }
  return 0;
}
