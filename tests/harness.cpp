/*
 * Runs a program under test and its simulator as child processes and checks what they write.
 * ExecArgs prepares each start before the fork. Program runs on a pseudo-terminal, CommandRun on
 * two pipes; output is read only while a wait or another call pumps it, so a test must keep
 * calling them. Bytes read from the terminal go to a raw record and to Screen, a libvterm emulator
 * that tests query by row and column, counted from 1. EndToEnd owns one temporary folder,
 * simulator and program, and ends the program before the simulator whose log its diagnostics read.
 */
#include "tests/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/screens.h"

// POSIX leaves this declaration to the program. ExecArgs walks the array to build the environment
// its children get.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because the result ends up as a poll timeout, where a negative number means
// waiting for ever. The cast drops fractions: with 0.4 ms left the result is 0.
Millis remainingUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
  return left.count() > 0 ? left : Millis(0);
}

// Caps the wait at one minute so that the count fits poll's int: 120000 ms becomes 60000. Callers
// loop on their own deadline, so an early return costs them one more round.
int pollMillis(Millis m) { return static_cast<int>(std::min<Millis::rep>(m.count(), 60'000)); }

// Takes blanks off the end and leaves tabs and other white space alone; a string of nothing but
// blanks comes back empty.
std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Picks the sequence length by the size of the code point, then puts six bits in each continuation
// byte. U+20AC takes the three-byte branch: 0xE0|2, 0x80|0x02 and 0x80|0x2C give E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A cell never written to counts as one blank, so text further right keeps its distance. As a
// double-width character adds text once for two cells, a position in the joined string need not
// equal a column.
std::string cellText(const VTermScreenCell& cell) {
  if (cell.chars[0] == 0) return " ";
  // The right half of a double-width character holds no character itself.
  if (cell.chars[0] == static_cast<uint32_t>(-1)) return "";
  std::string out;
  // A cell can hold a base character with combining marks after it; the list ends at a zero or at
  // the array's full length.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) appendUtf8(out, cell.chars[i]);
  return out;
}

// Maps a libvterm colour to the PC order the tests compare in. The default is asked for first,
// since it is a flag beside the colour's value and would otherwise be reported as that value.
// Palette entries from 16 up and RGB colours become kOtherColour.
int paletteIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    return pcColourFromAnsi(colour.indexed.idx);
  }
  return kOtherColour;
}

/// Writes every byte to a non-blocking fd; `whileBlocked` runs whenever the
/// fd is full (the caller reads the program's output meanwhile, so neither
/// side can stall the other). False when the fd is gone.
bool writeAll(int fd, std::string_view bytes, const std::function<void()>& whileBlocked,
              Millis timeout = 5s) {
  // One deadline covers the whole text, but it is looked at only when the fd is full; a write that
  // keeps moving is not cut short.
  const auto deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may take just part of the text; the rest stays in the view for the next round.
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Clock::now() > deadline) return false;
      // The wait is kept to 5 ms because the fd may stay full until whileBlocked has read the
      // other side's output.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 5);
      if (whileBlocked) whileBlocked();
      continue;
    }
    return false;
  }
  return true;
}

// Adds the flag to those already set; setting O_NONBLOCK alone would clear the others.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

/// The device guard's report for the programs this test process starts: a
/// file of its own, so that a refusal is laid at this process's tests.
const std::string& guardReportPath() {
  // Worked out once, at the first call. ExecArgs hands the same path to the children that
  // noDeviceOfThisMachineOpened reads later.
  static const std::string path = "/tmp/fe5680a-device-guard-" + std::to_string(::getpid()) + ".log";
  return path;
}

/// Whether every user may read `path`: the file readable by others and each
/// folder on the way searchable by them.
bool everyoneMayRead(const std::filesystem::path& path) {
  // stat follows symbolic links, so the mode judged is that of the target. A path that cannot be
  // looked up counts as unreadable.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IROTH) == 0) return false;
  // For /a/b/c.so this looks at /a/b, /a and /. The parent of / is / again, hence the break; a
  // relative path ends with an empty parent instead.
  for (std::filesystem::path dir = path.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (dir == dir.root_path()) break;
  }
  return true;
}

/// A folder made for this test process and removed with all it holds when
/// the process ends.
struct OwnFolder {
  std::string path;
  OwnFolder() {
    // mkdtemp writes the chosen name over the X's, so this has to be an array of its own and not a
    // pointer to a literal. If it fails, path stays empty and the destructor removes nothing.
    char name[] = "/tmp/fe5680a-guard.XXXXXX";
    if (::mkdtemp(name) != nullptr) path = name;
  }
  ~OwnFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

/// LD_PRELOAD's entry with the build's guard replaced by `guard`, after what
/// it held before.
std::string preloadWithGuard(std::string_view entry, const std::string& guard) {
  // Cuts at the first equals sign. The views below point into entry, so its text must outlive the
  // call.
  const std::string_view value = entry.substr(entry.find('=') + 1);
  std::string out = "LD_PRELOAD=";
  std::size_t start = 0;
  // The loader splits the list at colons and blanks, so both end an item. Going on while start
  // equals the size handles an empty value: one empty item is skipped and start moves to 1, past
  // the end.
  while (start <= value.size()) {
    const std::size_t end = std::min(value.find_first_of(": ", start), value.size());
    const std::string_view item = value.substr(start, end - start);
    // Leaving out both names keeps the guard from being listed twice when this process was itself
    // started with it. "LD_PRELOAD=liba.so:<guard>" comes out as "LD_PRELOAD=liba.so:" and then
    // the guard once.
    if (!item.empty() && item != FE5680A_DEVICE_GUARD && item != guard) out.append(item).append(":");
    start = end + 1;
  }
  return out + guard;
}

/// `entry` ("NAME=value") with `item` appended to its value, separated by
/// `separator`, unless the value already holds it.
std::string appendedTo(std::string_view entry, std::string_view item, char separator) {
  // The first equals sign ends the name; later ones belong to the value, as in
  // "ASAN_OPTIONS=detect_leaks=0".
  const std::size_t equals = entry.find('=');
  const std::string_view value = entry.substr(equals + 1);
  if (value.find(item) != std::string_view::npos) return std::string(entry);
  std::string out(entry);
  // An empty value gets no separator: "ASAN_OPTIONS=" becomes "ASAN_OPTIONS=x", while
  // "ASAN_OPTIONS=a=1" becomes "ASAN_OPTIONS=a=1:x".
  if (!value.empty()) out += separator;
  out += item;
  return out;
}

/// argv / envp arrays built before fork, so the child only calls exec.
/// Every program started gets the device guard (device_guard.cpp) under it,
/// after any library already preloaded (a sanitizer's runtime must stay
/// first, and the sanitizer is told not to insist on being first in the
/// list, where the guard comes before the program's own libraries).
struct ExecArgs {
  // Owns the text that argv points into, as envStorage does for envp. Adding to either afterwards
  // could move the strings and leave the pointers dangling, and a copied ExecArgs would still
  // point into the original.
  std::vector<std::string> storage;
  std::vector<char*> argv;
  std::vector<std::string> envStorage;
  std::vector<char*> envp;

  // With terminalEnvironment the child is told it runs on an xterm, whatever terminal the tests
  // were started from; Program asks for this, while Simulator and CommandRun pass the
  // environment's terminal variables on.
  ExecArgs(std::vector<std::string> args, bool terminalEnvironment) : storage(std::move(args)) {
    // The pointers are taken once storage is complete; the closing null is what execve needs to
    // find the end.
    for (auto& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string preload = "LD_PRELOAD=";
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry(*e);
      // TERM is replaced below. COLUMNS and LINES describe the terminal of the test run, which
      // need not have the size Program gives its own.
      if (terminalEnvironment && (entry.starts_with("TERM=") || entry.starts_with("COLUMNS=") ||
                                  entry.starts_with("LINES="))) {
        continue;
      }
      // These two are held back and added in changed form after the loop, and an inherited report
      // path is dropped, so that the child finds one entry for each name.
      if (entry.starts_with("LD_PRELOAD=")) {
        preload = entry;
      } else if (entry.starts_with("ASAN_OPTIONS=")) {
        asan = entry;
      } else if (!entry.starts_with("FE5680A_DEVICE_GUARD_REPORT=")) {
        envStorage.emplace_back(entry);
      }
    }
    if (terminalEnvironment) envStorage.emplace_back("TERM=xterm");
    envStorage.push_back(preloadWithGuard(preload, deviceGuardPath()));
    envStorage.push_back(appendedTo(asan, "verify_asan_link_order=0", ':'));
    envStorage.push_back("FE5680A_DEVICE_GUARD_REPORT=" + guardReportPath());
    // Must come after the last push_back to envStorage, since growing that vector moves the
    // strings.
    for (auto& e : envStorage) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

/// In a freshly forked child: the signal state a shell would give.
void resetSignalsInChild() {
  // Ignored signals stay ignored across exec, and ignoreSigpipe makes this process ignore SIGPIPE.
  // Without the reset the program under test would inherit that.
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGALRM}) ::signal(s, SIG_DFL);
  // The signal mask survives exec too, so it is emptied as well.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Reports the failure on the child's stderr and ends it with 127, the shell's code for a command
// that could not be run. _exit skips the static destructors; a normal exit would let the child's
// copy of OwnFolder delete the folder the parent still uses.
void childFail(const char* what) {
  // Taken before the writes, which may change errno.
  const char* reason = std::strerror(errno);
  (void)!::write(2, what, std::strlen(what));
  (void)!::write(2, ": ", 2);
  (void)!::write(2, reason, std::strlen(reason));
  (void)!::write(2, "\r\n", 2);
  ::_exit(127);
}

/// Writing to a pipe whose reader ended must fail the write, not kill the test.
void ignoreSigpipe() {
  // The static's initialiser runs once however often this is called. The setting holds for the
  // whole test process, and resetSignalsInChild undoes it in children.
  static const bool done = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

/// How the child ended, once it has; nullopt while it runs (never with
/// `block`).
std::optional<ExitStatus> reapChild(pid_t pid, bool block) {
  int status = 0;
  pid_t r;
  // A signal caught by the test process can interrupt waitpid without saying anything about the
  // child, so that case is tried again.
  do {
    r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG waitpid gives 0 while the child runs; an error such as no such child also ends up
  // as nullopt.
  if (r != pid) return std::nullopt;
  return ExitStatus::fromWaitStatus(status);
}

}  // namespace

// A final newline adds no empty line: "a\nb\n" gives two entries, as does "a\nb". Empty text gives
// none, and a carriage return stays in its line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string programPath() { return FE5680A_PROGRAM; }
std::string simulatorPath() { return FE5680A_SIM; }
// A program run as another user (setpriv, as the permission tests do) loads
// the guard as that user, and a build in a folder only its owner may enter
// (a package build under mktemp) would leave it without one and with the
// loader's complaint on its stderr: such a build's guard is copied to a
// folder every user may read.
std::string deviceGuardPath() {
  // The choice is made at the first call and kept. Each failure on the way falls back to the built
  // path, so the caller gets a path in any case.
  static const std::string path = []() -> std::string {
    const std::string built = FE5680A_DEVICE_GUARD;
    if (everyoneMayRead(built)) return built;
    // Static so that the folder outlives this initialiser: children started later still load the
    // copy from it.
    static OwnFolder folder;
    // mkdtemp makes a folder that its owner alone may enter; other users need the search
    // permission to reach the copy.
    if (folder.path.empty() || ::chmod(folder.path.c_str(), 0755) != 0) return built;
    const std::string copy = folder.path + "/libfe5680a_device_guard.so";
    std::error_code error;
    std::filesystem::copy_file(built, copy, error);
    // The copy may have taken over narrow permissions from the built file, so they are set here as
    // well.
    if (error || ::chmod(copy.c_str(), 0755) != 0) return built;
    return copy;
  }();
  return path;
}

::testing::AssertionResult noDeviceOfThisMachineOpened() {
  // No report file means that nothing was refused. A report is read and then deleted, so a refusal
  // fails the one test that finds it and the next starts afresh.
  std::ifstream in(guardReportPath());
  if (!in) return ::testing::AssertionSuccess();
  std::stringstream refused;
  refused << in.rdbuf();
  in.close();
  std::remove(guardReportPath().c_str());
  if (refused.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "a program of this test opened a device of this machine "
                                          "(refused by the device guard):\n"
                                       << refused.str();
}

namespace {

// For the tests that start programs without the fixture: the report is
// looked at once more when the test program ends.
class DeviceGuardCheck : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(noDeviceOfThisMachineOpened()); }
};

// The initialiser registers the check before main runs. GoogleTest takes ownership of the object
// and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kDeviceGuardCheck =
    ::testing::AddGlobalTestEnvironment(new DeviceGuardCheck);

}  // namespace

// ---------------------------------------------------------------- TempDir

TempDir::TempDir() {
  char pattern[] = "/tmp/fe5680a-e2e-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    // A constructor cannot return a result, so the failure is recorded in the running test and
    // path_ stays empty.
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // An empty path means no folder was made, so there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

// Removing the name first means that a symbolic link there is replaced by a plain file; opening it
// directly would write into the link's target.
void TempDir::write(std::string_view name, std::string_view bytes) const {
  remove(name);
  std::ofstream out(file(name), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << file(name);
}

// Bytes come back unchanged. A missing file reads as empty text without a failure, so a log can be
// asked for before its writer has created it.
std::string TempDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDir::exists(std::string_view name) const {
  struct stat st{};
  // lstat looks at the name itself, so a symbolic link counts even when its target is missing.
  return ::lstat(file(name).c_str(), &st) == 0;
}

// The target is stored as given and need not exist. A file or link already using the name is
// replaced, since the system call refuses an existing name.
void TempDir::symlink(std::string_view name, std::string_view target) const {
  remove(name);
  if (::symlink(std::string(target).c_str(), file(name).c_str()) != 0) {
    ADD_FAILURE() << "symlink " << file(name) << ": " << std::strerror(errno);
  }
}

// The result is ignored on purpose of use: write and symlink call this for names that often do not
// exist yet. unlink does not remove folders.
void TempDir::remove(std::string_view name) const { ::unlink(file(name).c_str()); }

std::string installedCopy(const TempDir& dir, std::string_view name) {
  const std::filesystem::path copy = dir.file(name);
  std::error_code error;
  // The name may contain folders, as in "bin/prog"; those missing are created first.
  std::filesystem::create_directories(copy.parent_path(), error);
  // Without an overwrite option copy_file reports an error if the target exists, so a name can be
  // used once per folder. An error leads to a recorded failure and an empty result.
  if (!error) std::filesystem::copy_file(programPath(), copy, error);
  if (error) {
    ADD_FAILURE() << "cannot copy " << programPath() << " to " << copy << ": " << error.message();
    return {};
  }
  return copy;
}

// ------------------------------------------------------- process results

ExitStatus ExitStatus::fromWaitStatus(int status) {
  if (WIFEXITED(status)) return exited(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return signalled(WTERMSIG(status));
  return {};
}

std::string describe(const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::Exited:
      return "exit status " + std::to_string(status.value);
    case ExitStatus::Kind::Signalled:
      return "killed by signal " + std::to_string(status.value) + " (" + strsignal(status.value) + ")";
    case ExitStatus::Kind::Running:
      break;
  }
  return "still running";
}

void PrintTo(const ExitStatus& status, std::ostream* out) { *out << describe(status); }

// Keeps the four flag words and the control characters, the parts that get compared before and
// after a run. Line speeds are not among them. cc must have room for the whole of c_cc.
TermSettings TermSettings::of(const termios& t) {
  TermSettings s;
  s.iflag = t.c_iflag;
  s.oflag = t.c_oflag;
  s.cflag = t.c_cflag;
  s.lflag = t.c_lflag;
  std::copy(std::begin(t.c_cc), std::end(t.c_cc), s.cc.begin());
  return s;
}

std::string describe(const TermSettings& s) {
  char text[160];
  // Octal is how termios constants are usually written. Four 32-bit values take at most 12
  // characters each, so the line stays far below 160.
  std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o cc", s.iflag, s.oflag,
                s.cflag, s.lflag);
  std::string out = text;
  for (cc_t c : s.cc) {
    out += ' ';
    out += std::to_string(c);
  }
  return out;
}

void PrintTo(const TermSettings& settings, std::ostream* out) { *out << describe(settings); }

void PrintTo(const Position& p, std::ostream* out) {
  *out << "row " << p.row << " column " << p.column;
}

// ------------------------------------------------------------- the screen

int pcColourFromAnsi(int ansiIndex) {
  // Red and blue trade places between the two orders; the rest agree.
  static constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (ansiIndex < 0 || ansiIndex > 15) return kOtherColour;
  return kSwap[ansiIndex % 8] + (ansiIndex / 8) * 8;
}

// The libvterm side of a Screen. vt owns the screen and state objects, so freeing vt ends all
// three. sink receives the emulator's replies and may be empty.
struct Screen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  std::function<void(std::string_view)> sink;
};

struct ScreenCallbacks {
  // Called by libvterm when a line leaves the top of the screen. The line is stored as trimmed
  // text, in the order lines scroll off, because the grid no longer holds it.
  static int pushLine(int cols, const VTermScreenCell* cells, void* user) {
    auto* self = static_cast<Screen*>(user);
    std::string text;
    for (int c = 0; c < cols; ++c) text += cellText(cells[c]);
    self->scrolledOff_.push_back(trimRight(std::move(text)));
    return 1;
  }
  // Receives what a terminal sends back by itself, such as the answer to a cursor position query.
  // Without a sink the answer is dropped.
  static void output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->impl_->sink) self->impl_->sink(std::string_view(bytes, length));
  }
};

namespace {
// The entries are matched by position, and the seventh is the one for lines pushed off the top.
// libvterm keeps the pointer, so the table must live as long as the screens do.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &ScreenCallbacks::pushLine, nullptr,
};
}  // namespace

// Registers this object's address with libvterm, so a Screen must stay where it was built;
// screenBeforeHandBack therefore returns one by pointer.
Screen::Screen() : impl_(std::make_unique<Impl>()) {
  impl_->vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(impl_->vt, 1);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->state = vterm_obtain_state(impl_->vt);
  vterm_screen_set_callbacks(impl_->screen, &kScreenCallbacks, this);
  vterm_output_set_callback(impl_->vt, &ScreenCallbacks::output, this);
  // The screen layer has to be reset before its first use; the 1 asks for a hard reset, which also
  // clears the cells.
  vterm_screen_reset(impl_->screen, 1);
}

Screen::~Screen() { vterm_free(impl_->vt); }

// Bytes may be cut anywhere, even inside an escape sequence, because the parser keeps its state
// between calls. The scroll and reply callbacks run before this returns, so the sink must not feed
// the same Screen again.
void Screen::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(impl_->vt, bytes.data(), bytes.size());
}

void Screen::answerTo(std::function<void(std::string_view)> sink) { impl_->sink = std::move(sink); }

namespace {
// Turns the tests' positions, counted from 1, into libvterm's from 0: row 1, column 1 is asked for
// as 0, 0. The range is checked first, and a position outside gives false.
bool cellAt(VTermScreen* screen, int row, int column, VTermScreenCell& cell) {
  if (row < 1 || row > Screen::kRows || column < 1 || column > Screen::kColumns) return false;
  return vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell) != 0;
}
}  // namespace

// Keeps the blanks at the end of the row, which prefix searches and joined text depend on. A row
// outside the screen comes back as blanks.
std::string Screen::rowFull(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) {
    VTermScreenCell cell{};
    text += cellAt(impl_->screen, row, c, cell) ? cellText(cell) : " ";
  }
  return text;
}

std::string Screen::row(int row) const { return trimRight(rowFull(row)); }

std::vector<std::string> Screen::rows() const {
  std::vector<std::string> all;
  for (int r = 1; r <= kRows; ++r) all.push_back(row(r));
  return all;
}

// Rows are joined with nothing between them, so a text that wrapped at the right edge reads as one
// piece.
std::string Screen::textFrom(int row) const {
  std::string text;
  for (int r = std::max(row, 1); r <= kRows; ++r) text += rowFull(r);
  return text;
}

bool Screen::contains(std::string_view text) const {
  for (int r = 1; r <= kRows; ++r) {
    if (rowFull(r).find(text) != std::string::npos) return true;
  }
  // The joined screen finds a text that starts on one row and goes on in the next, which the
  // search row by row cannot see.
  return textFrom(1).find(text) != std::string::npos;
}

// Compares with the untrimmed row, so a prefix that ends in blanks can match. A start below 1 is
// taken as 1.
std::optional<int> Screen::findRowStartingWith(std::string_view prefix, int from) const {
  for (int r = std::max(from, 1); r <= kRows; ++r) {
    if (rowFull(r).starts_with(prefix)) return r;
  }
  return std::nullopt;
}

std::optional<int> Screen::findLastRowStartingWith(std::string_view prefix) const {
  for (int r = kRows; r >= 1; --r) {
    if (rowFull(r).starts_with(prefix)) return r;
  }
  return std::nullopt;
}

// Gives the colour the character was drawn in; a position off the screen gives kOtherColour.
int Screen::colourAt(int row, int column) const {
  VTermScreenCell cell{};
  return cellAt(impl_->screen, row, column, cell) ? paletteIndex(cell.fg, true) : kOtherColour;
}

int Screen::backgroundAt(int row, int column) const {
  VTermScreenCell cell{};
  return cellAt(impl_->screen, row, column, cell) ? paletteIndex(cell.bg, false) : kOtherColour;
}

// The pen is what the next character would be drawn with. It can differ from the colours of the
// cells on the screen, and handedBackCleanly checks it to see that no colour is left set.
int Screen::penColour() const {
  VTermValue value{};
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_FOREGROUND, &value);
  return paletteIndex(value.color, true);
}

int Screen::penBackground() const {
  VTermValue value{};
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BACKGROUND, &value);
  return paletteIndex(value.color, false);
}

Position Screen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string Screen::dump() const {
  std::ostringstream out;
  const Position at = cursor();
  out << "screen (cursor row " << at.row << " column " << at.column << ", pen colour "
      << penColour() << " on " << penBackground() << "):\n";
  for (int r = 1; r <= kRows; ++r) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", r);
    out << number << row(r) << "\n";
  }
  return out.str();
}

// Makes control bytes readable in failure messages. A backslash is doubled so that a real one
// differs from an escape written here; bytes from 0x80 up pass unchanged, which keeps UTF-8 text
// legible.
std::string visible(std::string_view bytes) {
  std::string out;
  // Taken as unsigned: with a signed char, bytes from 0x80 up would be negative and fall under the
  // test for control characters.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// -------------------------------------------------------------- Simulator

Simulator::Simulator(const TempDir& dir, std::vector<std::string> options, std::string linkName)
    : dir_(dir), options_(std::move(options)), linkName_(std::move(linkName)) {}

Simulator::~Simulator() { stop(); }

std::string Simulator::linkPath() const { return dir_.file(linkName_); }

// Starts the simulator and waits for its link to appear in the folder, which is the sign that a
// program can connect. Its log, stdout and stderr go to files there, so no pipe can fill up and
// stall it.
bool Simulator::start(Millis timeout) {
  ignoreSigpipe();
  std::vector<std::string> args{simulatorPath(), "--link", linkPath(), "--log", dir_.file("sim.log")};
  args.insert(args.end(), options_.begin(), options_.end());
  // Built before the fork, so that the child has no strings to allocate.
  ExecArgs exec(std::move(args), false);
  const std::string out = dir_.file("sim.out");
  const std::string err = dir_.file("sim.err");

  pid_ = ::fork();
  if (pid_ == 0) {
    resetSignalsInChild();
    int in = ::open("/dev/null", O_RDONLY);
    // Emptied at each start, so messages() shows this run's output and not an earlier one's.
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) childFail("simulator output files");
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    childFail(exec.argv[0]);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return false;
  }

  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Checked ahead of running(), so a link that is already there counts at once.
    if (dir_.exists(linkName_)) return true;
    if (!running()) {
      ADD_FAILURE() << "the simulator ended before it was ready: " << describe(*ended_) << "\n"
                    << messages();
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << "timed out waiting for the simulator's link " << linkPath() << "\n" << messages();
  return false;
}

// Asking also collects the child: once waitpid has reported the end, the status is kept in ended_
// and the pid is not asked about again, since the system may give it to another process.
bool Simulator::running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    ended_ = ExitStatus::fromWaitStatus(status);
    return false;
  }
  return r == 0;
}

// Asks with SIGTERM first and gives the simulator 3 seconds to end by its own means, then kills
// it. Calling it again is harmless: the stored status is returned, and the destructor relies on
// that.
ExitStatus Simulator::stop() {
  // Guards kill as well: a pid of 0 or -1 would address a group of processes or every one it may
  // signal.
  if (pid_ <= 0) return {};
  if (running()) {
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 3s;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
    if (running()) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      // SIGKILL cannot be caught, so this blocking wait ends soon; it also keeps a zombie from
      // staying behind.
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      ended_ = ExitStatus::signalled(SIGKILL);
    }
  }
  return ended_.value_or(ExitStatus{});
}

std::vector<std::string> Simulator::log() const { return linesOf(dir_.read("sim.log")); }

std::string Simulator::messages() const {
  return "simulator stdout:\n" + dir_.read("sim.out") + "simulator stderr:\n" + dir_.read("sim.err");
}

// ---------------------------------------------------------------- Program

Program::Program(const TempDir& dir, ProgramOptions options) {
  ignoreSigpipe();
  // Fed before answerTo is called, so queries in this text are not answered into the new terminal.
  screen_.feed(options.initial_screen);
  std::vector<std::string> args{options.path};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  ExecArgs exec(std::move(args), true);

  int sync[2];
  int inputPipe[2] = {-1, -1};
  int inputFile = -1;
  // Close-on-exec keeps the harness's descriptors out of the program. A write end left open there
  // would keep its input pipe from ever reaching the end.
  if (::pipe2(sync, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  if (options.input == Input::Pipe && ::pipe2(inputPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
  }
  if (options.input == Input::File) {
    dir.write("stdin.txt", options.input_bytes);
    inputFile = ::open(dir.file("stdin.txt").c_str(), O_RDONLY | O_CLOEXEC);
  }
  const std::string workDir = dir.path();

  winsize size{};
  size.ws_row = Screen::kRows;
  size.ws_col = Screen::kColumns;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    // Hold still until the parent has seen the terminal's settings as the
    // program finds them.
    char go = 0;
    while (::read(sync[0], &go, 1) < 0 && errno == EINTR) {
    }
    // forkpty has put the terminal on descriptors 0 to 2; this replaces stdin alone. The copy made
    // by dup2 does not inherit close-on-exec, so it survives the exec while the original goes.
    if (inputPipe[0] >= 0) ::dup2(inputPipe[0], 0);
    if (inputFile >= 0) ::dup2(inputFile, 0);
    resetSignalsInChild();
    if (::chdir(workDir.c_str()) != 0) childFail(workDir.c_str());
    // Runs in the child as the last step before exec, with the signals reset and the folder
    // changed.
    if (options.in_child) options.in_child();
    ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    childFail(exec.argv[0]);
  }
  ::close(sync[0]);
  if (inputPipe[0] >= 0) ::close(inputPipe[0]);
  if (inputFile >= 0) ::close(inputFile);
  // The write end of the pipe, or -1 if the input is the terminal or a file; writeInput and
  // closeInput go by that.
  inputPipe_ = inputPipe[1];
  if (pid_ < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    ::close(sync[1]);
    masterClosed_ = true;
    return;
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  // pump reads until the terminal has nothing more, and a blocking read would hang there. writeAll
  // relies on it as well to notice a full terminal.
  setNonBlocking(master_);
  // On Linux the master reports the slave's settings.
  before_ = termiosNow();
  (void)!::write(sync[1], "g", 1);
  ::close(sync[1]);
  // Gives waitForIdle a starting point for a program that has not written anything yet.
  lastOutput_ = Clock::now();
  // Runs from inside pump, while the screen is being fed, so no callback is passed: pumping here
  // would enter the emulator a second time. The shorter limit of 1 s bounds how long an answer can
  // hold up reading.
  screen_.answerTo([this](std::string_view answer) { writeAll(master_, answer, nullptr, 1s); });

  if (inputPipe_ >= 0) {
    setNonBlocking(inputPipe_);
    // Comes after the terminal is set up, because a full pipe makes writeInput pump the program's
    // output.
    writeInput(options.input_bytes);
    if (options.close_input) closeInput();
  }
}

Program::~Program() {
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    // Waits for the killed child before the terminal is closed below, since reap still reads the
    // settings from it.
    reap(true);
  }
  if (inputPipe_ >= 0) ::close(inputPipe_);
  if (master_ >= 0) ::close(master_);
}

// Gives the name of the program's side of the terminal, or an empty string when there is no
// terminal.
std::string Program::terminalPath() const {
  char name[128] = {};
  if (master_ < 0 || ::ptsname_r(master_, name, sizeof name) != 0) return {};
  return name;
}

bool Program::running() {
  reap(false);
  return pid_ > 0 && !exit_;
}

// Stores the exit status once. The terminal's settings are read right at that point, so
// termiosAfter reports what the program left behind even if something changes them later.
void Program::reap(bool block) {
  if (pid_ <= 0 || exit_) return;
  exit_ = reapChild(pid_, block);
  if (exit_) after_ = termiosNow();
}

// The step that all waiting is built from: waits up to the given time for output, takes in
// whatever is there and looks whether the program ended. Returns false once the terminal is
// closed.
bool Program::pump(Millis wait) {
  if (masterClosed_) {
    reap(false);
    // With the terminal closed poll has nothing to wait for; the short sleep keeps the callers'
    // loops from spinning until the exit status arrives.
    if (!exit_) std::this_thread::sleep_for(std::min(wait, Millis(5)));
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  int ready = ::poll(&p, 1, pollMillis(wait));
  if (ready > 0) {
    char buffer[8192];
    // Reads on until the terminal is empty, so output longer than the buffer is taken in one call.
    for (;;) {
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        std::string_view bytes(buffer, static_cast<size_t>(n));
        // Kept in full beside the screen, because text that was overwritten or cleared can be
        // found only here.
        output_.append(bytes);
        screen_.feed(bytes);
        lastOutput_ = Clock::now();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // EIO (or end): every holder of the program's side has closed it.
      masterClosed_ = true;
      break;
    }
  }
  reap(false);
  return !masterClosed_;
}

// pump returns as soon as output arrives, so it is called again with the time that is left.
void Program::pumpFor(Millis duration) {
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) pump(remainingUntil(deadline));
}

// Sends keys as a keyboard would. If the terminal is full, the program may itself be stuck
// writing, so its output is read between the attempts.
void Program::type(std::string_view keys) {
  if (master_ < 0) return;
  if (!writeAll(master_, keys, [this] { pump(Millis(0)); })) {
    ADD_FAILURE() << "could not type \"" << visible(keys) << "\"\n" << dump();
  }
}

void Program::writeInput(std::string_view bytes) {
  if (inputPipe_ < 0) {
    ADD_FAILURE() << "writeInput: the program's input is not a pipe";
    return;
  }
  if (!writeAll(inputPipe_, bytes, [this] { pump(Millis(0)); })) {
    ADD_FAILURE() << "could not write \"" << visible(bytes) << "\" to the input pipe\n" << dump();
  }
}

// Closing the write end gives the program the end of its input. The -1 makes a second call
// harmless and lets writeInput report its misuse.
void Program::closeInput() {
  if (inputPipe_ >= 0) ::close(inputPipe_);
  inputPipe_ = -1;
}

void Program::signal(int signalNumber) {
  // running() collects an ended child first, so the signal cannot go to a pid that has already
  // been given up.
  if (running()) ::kill(pid_, signalNumber);
}

void Program::failWith(std::string_view what) {
  ADD_FAILURE() << "timed out waiting for " << what << "\n" << dump();
}

bool Program::waitUntil(const std::function<bool()>& predicate, Millis timeout,
                        std::string_view what) {
  const auto deadline = Clock::now() + timeout;
  std::optional<Clock::time_point> endedAt;
  for (;;) {
    // Asked before the clock is looked at, so a condition that already holds succeeds even with no
    // time left, and output from the last pump still counts.
    if (predicate()) return true;
    const auto now = Clock::now();
    if (now >= deadline) break;
    // Once the program has gone, only stragglers (the simulator's log) can
    // still change the outcome: give them a moment, not the whole timeout.
    if (masterClosed_ && exit_) {
      if (!endedAt) endedAt = now;
      if (now - *endedAt > 1s) break;
    }
    // At most 20 ms at a time, since a predicate may depend on something that sends no output
    // here, such as the simulator's log.
    pump(std::min(remainingUntil(deadline), Millis(20)));
  }
  failWith(what);
  return false;
}

bool Program::waitForText(std::string_view text, Millis timeout) {
  return waitUntil([&] { return screen_.contains(text); }, timeout,
                   "\"" + visible(text) + "\" on the screen");
}

// Measures the silence from the last bytes read, or from the start if none came; each new output
// begins the count again.
bool Program::waitForIdle(Millis quiet, Millis timeout) {
  return waitUntil([&] { return Clock::now() - lastOutput_ >= quiet; }, timeout,
                   "the output to pause for " + std::to_string(quiet.count()) + " ms");
}

// Counts line ends in the raw output, so lines that have scrolled off or been cleared still count.
size_t Program::statusLinesWritten() const {
  static constexpr std::string_view kEnd = " hex\r\n";
  size_t count = 0;
  for (size_t at = output_.find(kEnd); at != std::string::npos; at = output_.find(kEnd, at + 1)) {
    ++count;
  }
  return count;
}

// The count is the total since the program started. A test that wants one more line must take the
// number beforehand, as typeAndWaitForStatus does.
bool Program::waitForStatusLines(size_t count, Millis timeout) {
  return waitUntil([&] { return statusLinesWritten() >= count; }, timeout,
                   std::to_string(count) + " status lines in all");
}

// Wants both the exit status and the end of the output, because the last bytes can still be
// waiting in the terminal when the child is already gone.
ExitStatus Program::waitForExit(Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  std::optional<Clock::time_point> exitedAt;
  while (Clock::now() < deadline) {
    if (exit_ && masterClosed_) return *exit_;
    if (exit_) {
      // Output is read until the terminal reports the end; should something
      // else keep the terminal open, what has come by then has to do.
      if (!exitedAt) exitedAt = Clock::now();
      if (Clock::now() - *exitedAt > 500ms) return *exit_;
    }
    pump(std::min(remainingUntil(deadline), Millis(50)));
  }
  // The deadline can pass inside the extra wait for output; a known exit status is still a
  // success.
  if (exit_) return *exit_;
  failWith("the program to end");
  return {};
}

TermSettings Program::termiosNow() const {
  termios t{};
  if (master_ < 0 || ::tcgetattr(master_, &t) != 0) {
    ADD_FAILURE() << "tcgetattr on the terminal: " << std::strerror(errno);
    return {};
  }
  return TermSettings::of(t);
}

// Until the end has been seen there are no stored settings, and the current ones are given
// instead.
TermSettings Program::termiosAfter() const { return after_ ? *after_ : termiosNow(); }

std::string Program::dump() const {
  std::string text = screen_.dump();
  text += "program: " + (exit_ ? describe(*exit_) : std::string("running")) + "\n";
  // The tail is enough to show how the output ended; with 1000 bytes recorded it starts at byte
  // 600.
  constexpr size_t kTail = 400;
  const size_t from = output_.size() > kTail ? output_.size() - kTail : 0;
  text += "last output bytes: \"" + visible(std::string_view(output_).substr(from)) + "\"\n";
  if (diagnostics_) text += diagnostics_();
  return text;
}

// ------------------------------------------------- runs without a terminal

std::string_view outputBeforeHandBack(std::string_view output) {
  const std::size_t at = output.rfind("\x1b[0m");
  return at == std::string_view::npos ? output : output.substr(0, at);
}

// The later of the two switches decides: on at 10 and off at 50 means off. If it was never
// switched on, the answer is false.
bool bracketedPasteOn(std::string_view output) {
  const std::size_t on = output.rfind("\x1b[?2004h");
  const std::size_t off = output.rfind("\x1b[?2004l");
  return on != std::string_view::npos && (off == std::string_view::npos || off < on);
}

// Replays the output into an empty emulator, so text given as the initial screen does not appear
// in it.
std::unique_ptr<Screen> screenBeforeHandBack(const Program& run) {
  auto screen = std::make_unique<Screen>();
  screen->feed(outputBeforeHandBack(run.output()));
  return screen;
}

::testing::AssertionResult handedBackCleanly(const Program& run) {
  const std::string& output = run.output();
  const std::string_view before = outputBeforeHandBack(output);
  if (before.size() == output.size()) {
    return ::testing::AssertionFailure() << "no SGR 0 at the end; the output ended \""
                                         << visible(output.substr(output.size() - std::min<std::size_t>(output.size(), 40)))
                                         << "\"";
  }
  // A second emulator, fed up to the reset, tells where the cursor stood. In column 1 the reset
  // alone is expected; anywhere else a line end must follow it.
  Screen left;
  left.feed(before);
  const std::string expected = left.cursor().column == 1 ? "\x1b[0m" : "\x1b[0m\r\n";
  // Everything from the last reset on. If it ends in CR CR LF, one CR is taken out: of seven bytes
  // the one at index 5 goes, leaving the reset with CR LF.
  std::string tail = output.substr(before.size());
  // Where the keyboard is no terminal, the terminal keeps its output
  // processing, which writes a line end's LF as CR LF.
  if (tail.ends_with("\r\r\n")) tail.erase(tail.size() - 2, 1);
  if (tail != expected) {
    return ::testing::AssertionFailure() << "the hand-back was \"" << visible(tail) << "\", expected \""
                                         << visible(expected) << "\" (the cursor was in column "
                                         << left.cursor().column << ")";
  }
  if (bracketedPasteOn(output)) {
    return ::testing::AssertionFailure() << "bracketed paste was left on";
  }
  // The bytes can be right and the terminal still not be, so the live screen must also show the
  // default pen and the cursor in column 1.
  const Screen& screen = run.screen();
  if (screen.penColour() != kDefaultColour || screen.penBackground() != kDefaultColour ||
      screen.cursor().column != 1) {
    return ::testing::AssertionFailure() << "not handed back clean:\n" << screen.dump();
  }
  return ::testing::AssertionSuccess();
}

// Checks the shape alone: a "d" stands for a digit and any other character for itself. Values are
// not checked, so a month of 13 passes.
bool isUtcTimestamp(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// Starts a program with stdin at /dev/null and stdout and stderr on separate pipes. setsid takes
// it out of the tests' session, so it cannot reach their terminal either.
CommandRun::CommandRun(const TempDir& dir, std::vector<std::string> arguments, std::string path) {
  ignoreSigpipe();
  std::vector<std::string> args{std::move(path)};
  args.insert(args.end(), arguments.begin(), arguments.end());
  ExecArgs exec(std::move(args), false);
  const std::string workDir = dir.path();

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setsid();  // no controlling terminal
    ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    resetSignalsInChild();
    if (::chdir(workDir.c_str()) != 0) childFail(workDir.c_str());
    ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    childFail(exec.argv[0]);
  }
  ::close(devNull);
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its copies of the write ends by now; while it held them, reading would
  // never come to an end of the output.
  outPipe_ = out[0];
  errPipe_ = err[0];
  if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

CommandRun::~CommandRun() {
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (outPipe_ >= 0) ::close(outPipe_);
  if (errPipe_ >= 0) ::close(errPipe_);
}

void CommandRun::reap(bool block) {
  if (pid_ <= 0 || exit_) return;
  exit_ = reapChild(pid_, block);
}

void CommandRun::pump(Millis wait) {
  // poll passes over negative descriptors, so a pipe that is already closed can stay in the list.
  pollfd fds[2] = {{outPipe_, POLLIN, 0}, {errPipe_, POLLIN, 0}};
  if (outPipe_ < 0 && errPipe_ < 0) {
    reap(false);
    if (!exit_) std::this_thread::sleep_for(std::min(wait, Millis(5)));
    return;
  }
  if (::poll(fds, 2, pollMillis(wait)) > 0) {
    int* pipes[2] = {&outPipe_, &errPipe_};
    std::string* texts[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: when the writer has gone, the end may be announced by
      // POLLHUP alone.
      if (*pipes[i] < 0 || fds[i].revents == 0) continue;
      char buffer[8192];
      // One read per pipe and call. These pipes block, so a second read could hang once the first
      // has emptied the pipe; callers pump again instead.
      ssize_t n = ::read(*pipes[i], buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(*pipes[i]);
        *pipes[i] = -1;
      }
    }
  }
  reap(false);
}

void CommandRun::signal(int signalNumber) {
  reap(false);
  if (pid_ > 0 && !exit_) ::kill(pid_, signalNumber);
}

bool CommandRun::waitForOutLines(size_t lines, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Counts newlines, so a last line that is not finished yet does not count.
    if (static_cast<size_t>(std::count(out_.begin(), out_.end(), '\n')) >= lines) return true;
    // After the exit, output may still be in the pipe, so giving up early also needs stdout to
    // have reached its end.
    if (Clock::now() >= deadline || (exit_ && outPipe_ < 0)) break;
    pump(std::min(remainingUntil(deadline), Millis(20)));
  }
  ADD_FAILURE() << "timed out waiting for " << lines << " lines on stdout\n" << dump();
  return false;
}

ExitStatus CommandRun::waitForExit(Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Both pipes must be at their end too, so out() and err() are complete. If another process
    // still holds one open, the status is returned at the deadline.
    if (exit_ && outPipe_ < 0 && errPipe_ < 0) return *exit_;
    pump(std::min(remainingUntil(deadline), Millis(50)));
  }
  if (exit_) return *exit_;
  ADD_FAILURE() << "timed out waiting for the program to end\n" << dump();
  return {};
}

std::string CommandRun::dump() const {
  std::string text = "program: " + (exit_ ? describe(*exit_) : std::string("running")) + "\n";
  text += "stdout: \"" + visible(out_) + "\"\n";
  text += "stderr: \"" + visible(err_) + "\"\n";
  if (diagnostics_) text += diagnostics_();
  return text;
}

// ---------------------------------------------------- the program's texts

// The program's own texts, as this build writes them: the tests read them
// from app/screens.cpp instead of keeping a copy. The program under test
// runs from its build tree, so its addresses name the source tree's documents.
app::Credits buildTreeCredits() {
  app::Credits credits = app::installedCredits();
  credits.DocDir = FE5680A_SOURCE_DOCDIR;
  return credits;
}

const std::vector<std::string>& titleLines() {
  static const std::vector<std::string> lines = app::titleLines(app::buildInfo(), buildTreeCredits());
  return lines;
}

const std::vector<std::string>& helpLines() {
  static const std::vector<std::string> lines = app::helpLines(buildTreeCredits());
  return lines;
}

// Gives the first help line that contains the text. If there is none, the failure is recorded and
// the text itself is returned, so the caller can go on.
std::string helpLineWith(std::string_view text) {
  for (const std::string& line : helpLines()) {
    if (line.find(text) != std::string::npos) return line;
  }
  ADD_FAILURE() << "no help line holds \"" << text << "\"";
  return std::string(text);
}

namespace {

/// A line of the program's own wording: `indent` blanks (or any number when
/// negative), then text holding an address in angle brackets, at most 79 wide.
::testing::AssertionResult ownWordingAt(const Screen& screen, int row, int indent,
                                        std::string_view name) {
  const std::string text = screen.row(row);
  auto fail = [&](std::string_view why) {
    return ::testing::AssertionFailure() << name << " on row " << row << " " << why << ": \""
                                         << text << "\"\n" << screen.dump();
  };
  // One column below the usual 80, so the line cannot run into the right edge. The row comes
  // trimmed, and blanks at its end do not count.
  if (text.size() > 79) return fail("is wider than 79 columns");
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return fail("is empty");
  if (indent >= 0 && first != static_cast<size_t>(indent)) {
    return fail("should have " + std::to_string(indent) + " blanks in front");
  }
  const size_t open = text.find('<');
  // A missing opening bracket is passed on as a missing closing one, so one test covers both. "<>"
  // fails because close is open + 1; "<a>" is the shortest that passes.
  const size_t close = open == std::string::npos ? open : text.find('>', open);
  if (close == std::string::npos || close < open + 2) return fail("has no address in angle brackets");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult exactAt(const Screen& screen, int row, const std::string& expected,
                                   std::string_view name) {
  const std::string text = screen.row(row);
  if (text == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " on row " << row << ":\n  expected \"" << expected
                                       << "\"\n  found    \"" << text << "\"\n" << screen.dump();
}

}  // namespace

namespace {

/// A line holding an address in angle brackets is of the program's own
/// wording (the documents, the maintainer): besides being the program's
/// text, it must keep its address and the width.
bool isOwnWording(std::string_view line) { return line.find('<') != std::string_view::npos; }

::testing::AssertionResult lineAt(const Screen& screen, int row, const std::string& expected,
                                  const std::string& name) {
  if (isOwnWording(expected)) {
    // The wording is checked first, since a comparison with the program's own text would accept a
    // line that is too wide or has lost its address.
    auto result = ownWordingAt(screen, row, -1, name);
    if (!result) return result;
  }
  return exactAt(screen, row, expected, name);
}

/// The row that help line `index` (from 0) makes; the first follows `echo`.
std::string helpRow(std::size_t index, std::string_view echo) {
  static const std::vector<app::ScreenLine> help = app::helpScreen(buildTreeCredits());
  const app::ScreenLine& line = help[index];
  if (line.column > 0) return std::string(static_cast<std::size_t>(line.column - 1), ' ') + line.text;
  return (index == 0 ? std::string(echo) : std::string()) + line.text;
}

}  // namespace

::testing::AssertionResult titleLineAt(const Screen& screen, int row, int line) {
  // Title lines count from 1, as rows do; the check keeps the lookup below inside the list.
  if (line < 1 || static_cast<std::size_t>(line) > titleLines().size()) {
    return ::testing::AssertionFailure() << "no title line " << line;
  }
  return lineAt(screen, row, titleLines()[static_cast<size_t>(line - 1)],
                "title line " + std::to_string(line));
}

::testing::AssertionResult titleBlockAt(const Screen& screen, int row) {
  // Stops at the first line that differs, so the message names that one.
  for (std::size_t i = 0; i < titleLines().size(); ++i) {
    auto result = titleLineAt(screen, row + static_cast<int>(i), static_cast<int>(i + 1));
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult helpBlockAt(const Screen& screen, int row, std::string_view echo) {
  const int count = static_cast<int>(helpLines().size());
  // Checked before the loop because a row below the screen would read as blank and give a
  // misleading message. Ten lines from row 16 end on row 25. The number comes from helpLines and
  // the rows from helpScreen, so the two must match line for line.
  if (row < 1 || row + count - 1 > Screen::kRows) {
    return ::testing::AssertionFailure() << count << " help lines do not fit from row " << row
                                         << "\n" << screen.dump();
  }
  for (int i = 0; i < count; ++i) {
    auto result = lineAt(screen, row + i, helpRow(static_cast<std::size_t>(i), echo),
                         "help line " + std::to_string(i + 1));
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult lastHelpLineAt(const Screen& screen, int row) {
  const std::size_t last = helpLines().size() - 1;
  return lineAt(screen, row, helpRow(last, ""), "the last help line");
}

::testing::AssertionResult statusLineAt(const Screen& screen, int row) {
  const std::string text = screen.row(row);
  // The first character may be anything, so it is skipped; the size test keeps substr in range. "x
  // R=1 hex" passes.
  if (text.size() > 1 && text.substr(1).starts_with(" R=") && text.ends_with(" hex")) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no status line on row " << row << ": \"" << text
                                       << "\"\n" << screen.dump();
}

// ------------------------------------------------------------ the fixture

namespace {

std::string simulatorLogText(const Simulator& sim) {
  std::string text = "simulator log:\n";
  for (const auto& line : sim.log()) text += "  " + visible(line) + "\n";
  return text;
}

}  // namespace

// The order matters: the program goes first, while the simulator it talks to and its diagnostics
// read is still there. The device report comes last, when neither can add to it.
void EndToEnd::TearDown() {
  program_.reset();
  if (sim_) {
    // A simulator that never got a process has already reported its failure and has no exit status
    // to judge.
    const bool started = sim_->pid() > 0;
    const ExitStatus ended = sim_->stop();
    if (started) {
      // Ending with 0 after SIGTERM is required, so a crash or a simulator that had to be killed
      // fails the test.
      EXPECT_EQ(ended, ExitStatus::exited(0)) << "the simulator ended badly\n" << sim_->messages();
    }
    sim_.reset();
  }
  EXPECT_TRUE(noDeviceOfThisMachineOpened());
}

void EndToEnd::writeConfig(std::string_view content) { dir_.write("FE5680A.CFG", content); }

bool EndToEnd::startSimulator(std::vector<std::string> options, std::string linkName) {
  // A simulator from an earlier call is stopped here, before the new one starts.
  sim_ = std::make_unique<Simulator>(dir_, std::move(options), std::move(linkName));
  return sim_->start();
}

Program& EndToEnd::startProgram(ProgramOptions options) {
  // The new program is running before an earlier one is ended by the assignment. The returned
  // reference holds until the next call or TearDown.
  program_ = std::make_unique<Program>(dir_, std::move(options));
  if (sim_) program_->addDiagnostics([this] { return simulatorLogText(*sim_); });
  return *program_;
}

// The configuration is written and the simulator's link is there before the program starts, since
// it may look for both at once. The second status line marks the end of the start-up.
bool EndToEnd::startUp(std::vector<std::string> simOptions, std::string_view config) {
  writeConfig(config);
  if (!startSimulator(std::move(simOptions))) return false;
  return startProgram().waitForStatusLines(2);
}

std::vector<std::string> EndToEnd::simLog() const { return sim_ ? sim_->log() : std::vector<std::string>{}; }

std::vector<std::string> EndToEnd::commandsSinceStartUp() const {
  constexpr std::size_t kStartUpCommands = 3;
  const std::vector<std::string> log = simLog();
  // A log shorter than the start-up gives a readable entry instead of an empty list, so a test
  // expecting no commands cannot pass by accident. With four entries the result is the fourth.
  if (log.size() < kStartUpCommands) return {"(start-up incomplete)"};
  return {log.begin() + kStartUpCommands, log.end()};
}

CommandResult EndToEnd::runCommand(std::vector<std::string> arguments, Millis timeout,
                                   std::string path) {
  CommandRun run(dir_, std::move(arguments), std::move(path));
  if (sim_) run.addDiagnostics([this] { return simulatorLogText(*sim_); });
  // Waits first and takes the texts afterwards, when they are complete. After a timeout, the
  // destructor of run kills the program on return.
  ExitStatus status = run.waitForExit(timeout);
  return {status, run.out(), run.err()};
}

bool EndToEnd::typeAndWaitForStatus(std::string_view keys) {
  // Taken before typing: a quick answer might otherwise be counted already, and the wait would be
  // for one line too many.
  const std::size_t before = program_->statusLinesWritten();
  program_->type(keys);
  return program_->waitForStatusLines(before + 1);
}

}  // namespace e2e
