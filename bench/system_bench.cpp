// Whole-program figures: the real fe5680a on a pseudo-terminal of 25x80,
// against the real simulator or against this driver playing the device.
// Each mode prints "name value" lines for bench/run to put in its table.
//
//   system_bench idle-cpu SECONDS     CPU seconds per second while the program
//                                     waits for a key (its command loop)
//   system_bench busy-cpu SECONDS     the same for a busy-polling loop: the anchor
//   system_bench step-latency COUNT   key "]" at 9600-baud pacing: key to the end
//                                     of the status line, and the wire time in it
//   system_bench status-rate COUNT    "S" keys from a pipe, no pacing, screen
//                                     output drained from the terminal; and the
//                                     same for a minimal client (peer_client),
//                                     in 5 rounds of COUNT each
//   system_bench status-command COUNT  `fe5680a status` against the paced simulator:
//                                     the whole process, and the wire time of its bytes
//   system_bench peak-rss             VmHWM after a session of every kind of key, and
//                                     an iostream hello world's (peer_hello)
//   system_bench first-byte COUNT     fork/exec to the first byte on the serial line,
//                                     the port checks' part of it, and the same for
//                                     a minimal client (peer_client)
//   system_bench port-checks COUNT    opening the port with its checks of the
//                                     process table, and the same open without them
//   system_bench wine-step-latency COUNT  step-latency for fe5680a.exe under Wine
//                                     (bench/run-windows), as a ratio to the wire time
//
// Every wait has a time limit; every process started here is ended and reaped
// here, by its pid.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/posix_serial_port.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Thrown to give up: unwinding ends the processes and removes the
// directories that the objects on the way own.
struct Failure {
  std::string what;
};

[[noreturn]] void die(const std::string& what) { throw Failure{what}; }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ------------------------------------------------------------ directories

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/fe5680a-bench-XXXXXX";
    if (::mkdtemp(name) == nullptr) die("mkdtemp failed");
    path_ = name;
  }
  ~TempDir() {
    // Only the few names this driver and its programs make.
    for (const char* n : {"COM1", "FE5680A.CFG", "sim.log", "sim.out", "sim.err", "command.out", "command.err"})
      ::unlink(file(n).c_str());
    ::rmdir(path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::string read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// ------------------------------------------------------------ processes

void resetSignalsInChild() {
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD}) ::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The environment with TERM=xterm, built before fork so the child only execs.
struct Environment {
  std::vector<std::string> storage;
  std::vector<char*> pointers;
  Environment() {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with("TERM=") || entry.starts_with("COLUMNS=") || entry.starts_with("LINES="))
        continue;
      storage.emplace_back(entry);
    }
    storage.emplace_back("TERM=xterm");
    for (std::string& s : storage) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
};

// Ends a process this driver started, by its pid: SIGTERM, then SIGKILL.
void endProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A forked helper process and its terminal's master, killed and reaped when
// this goes.
struct Helper {
  pid_t pid = -1;
  int master = -1;
  Helper() = default;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (master >= 0) ::close(master);
  }
};

class Simulator {
 public:
  Simulator(const TempDir& dir, std::vector<std::string> options) {
    std::vector<std::string> args{FE5680A_SIM, "--link", dir.file("COM1"), "--log",
                                  dir.file("sim.log")};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir.file("sim.out");
    pid_ = ::fork();
    if (pid_ == 0) {
      resetSignalsInChild();
      const int null = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, 0);
      ::dup2(o, 1);
      ::dup2(o, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (pid_ < 0) die("fork failed");
    const auto deadline = Clock::now() + 5s;
    struct stat st {};
    while (::lstat(dir.file("COM1").c_str(), &st) != 0) {
      const bool ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (ended || Clock::now() > deadline) {
        if (!ended) endProcess(pid_);  // the destructor does not run for a throwing constructor
        pid_ = -1;
        die("the simulator did not come up: " + dir.read("sim.out"));
      }
      std::this_thread::sleep_for(2ms);
    }
  }
  ~Simulator() { endProcess(pid_); }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

 private:
  pid_t pid_ = -1;
};

// The program on a fresh pseudo-terminal, working directory `dir`. With
// `pipeInput` its standard input is a pipe (keys are written to it);
// otherwise keys are typed on the terminal.
class Program {
 public:
  /// `command`: the program and its arguments (Wine and the .exe, say).
  Program(const TempDir& dir, bool pipeInput, std::vector<std::string> command = {FE5680A_PROGRAM}) {
    Environment env;
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    int in[2] = {-1, -1};
    if (pipeInput && ::pipe2(in, O_CLOEXEC) != 0) die("pipe failed");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const std::string workDir = dir.path();
    started_ = Clock::now();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (in[0] >= 0) ::dup2(in[0], 0);
      resetSignalsInChild();
      if (::chdir(workDir.c_str()) != 0) ::_exit(127);
      ::execve(argv[0], argv.data(), env.pointers.data());
      ::_exit(127);
    }
    if (pid_ < 0) die("forkpty failed");
    if (in[0] >= 0) ::close(in[0]);
    keys_ = pipeInput ? in[1] : master_;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Program() {
    if (keys_ != master_ && keys_ >= 0) ::close(keys_);
    endProcess(pid_);
    if (master_ >= 0) ::close(master_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  void keys(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(keys_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) die("writing keys failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  /// Takes in output for at most `wait`; false when the terminal closed.
  bool pump(Clock::duration wait) {
    pollfd p{master_, POLLIN, 0};
    const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
    if (::poll(&p, 1, ms) <= 0) return true;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        count(std::string_view(buffer, static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EAGAIN) return true;
      if (n < 0 && errno == EINTR) continue;
      return false;  // EIO: the program's side is closed
    }
  }

  /// Status lines written so far: each, and nothing else, ends " hex" and a
  /// line end.
  std::size_t statusLines() const { return statusLines_; }
  /// When the last status line's end was read.
  Clock::time_point lastStatusLineAt() const { return lastStatusLineAt_; }

  /// Waits until `text` has come in the last output.
  void waitForText(std::string_view text, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (tail_.find(text) == std::string::npos) {
      if (Clock::now() > deadline) die("timed out waiting for \"" + std::string(text) + "\"; the output ended with: " + tail_);
      if (!pump(deadline - Clock::now())) die("the program ended early");
    }
  }

  void waitForStatusLines(std::size_t n, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (statusLines_ < n) {
      if (Clock::now() > deadline)
        die("timed out waiting for status line " + std::to_string(n) + "; the output ended with: " + tail_);
      if (!pump(deadline - Clock::now())) die("the program ended early");
    }
  }

 private:
  // " hex" and a line end (CR or LF: with its input a pipe the program
  // leaves the terminal cooked, which turns its CR LF into CR CR LF).
  void count(std::string_view bytes) {
    tail_ += bytes;
    if (tail_.size() > 300) tail_.erase(0, tail_.size() - 300);
    static constexpr std::string_view kEnd = " hex";
    const std::string text = carry_ + std::string(bytes);
    bool found = false;
    std::size_t at = 0;
    for (; (at = text.find(kEnd, at)) != std::string::npos; at += kEnd.size()) {
      const std::size_t after = at + kEnd.size();
      if (after == text.size()) break;  // the line end is still to come
      if (text[after] == '\r' || text[after] == '\n') {
        ++statusLines_;
        found = true;
      }
    }
    if (found) lastStatusLineAt_ = Clock::now();
    // Keep what may be the start of a marker cut by the read.
    const std::size_t keep = at != std::string::npos ? text.size() - at : std::min(text.size(), kEnd.size() - 1);
    carry_ = text.substr(text.size() - keep);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int keys_ = -1;
  Clock::time_point started_;
  std::size_t statusLines_ = 0;
  Clock::time_point lastStatusLineAt_;
  std::string carry_;
  std::string tail_;  ///< the last output, for messages
};

constexpr std::string_view kConfig = "COM1\r\n10000000\r\n";

// CPU time of another process, in seconds: its CPU clock (nanoseconds), and
// utime + stime from /proc/<pid>/stat (clock ticks) as a cross-check.
double cpuClockSeconds(pid_t pid) {
  clockid_t id{};
  if (::clock_getcpuclockid(pid, &id) != 0) die("clock_getcpuclockid failed");
  timespec ts{};
  if (::clock_gettime(id, &ts) != 0) die("clock_gettime of the program's CPU clock failed");
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double statCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The command name may hold blanks; fields are counted after its ')'.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) {
      stime = std::stoull(f);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<long> statusField(pid_t pid, std::string_view name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
      return std::stol(line.substr(name.size() + 1));
  }
  return std::nullopt;
}

// Measures a process's CPU use over `window`, draining its terminal meanwhile.
void reportCpu(const char* name, pid_t pid, double window, const std::function<void(Clock::duration)>& drain) {
  const double clock0 = cpuClockSeconds(pid);
  const double stat0 = statCpuSeconds(pid);
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::duration<double>(window)) drain(50ms);
  const double wall = seconds(Clock::now() - t0);
  const double clock1 = cpuClockSeconds(pid);
  const double stat1 = statCpuSeconds(pid);
  std::printf("%s %.7f\n%s_stat %.4f\n", name, (clock1 - clock0) / wall, name, (stat1 - stat0) / wall);
}

// ------------------------------------------------------------ the modes

int idleCpu(double window) {
  TempDir dir;
  dir.write("FE5680A.CFG", kConfig);
  Simulator sim(dir, {});
  Program program(dir, false);
  program.waitForStatusLines(2, 10s);
  // Let the start-up's last output settle before the window opens.
  program.pump(300ms);
  reportCpu("idle_cpu", program.pid(), window, [&](Clock::duration d) { program.pump(d); });
  return 0;
}

int busyCpu(double window) {
  // The command loop as it would be without its idle wait: poll the
  // keyboard with no timeout, again and again.
  Helper loop;
  loop.pid = ::forkpty(&loop.master, nullptr, nullptr, nullptr);
  if (loop.pid == 0) {
    for (;;) {
      pollfd p{0, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) ::_exit(0);
    }
  }
  if (loop.pid < 0) die("forkpty failed");
  std::this_thread::sleep_for(100ms);
  reportCpu("busy_cpu", loop.pid, window, [](Clock::duration d) { std::this_thread::sleep_for(d); });
  return 0;
}

// The bytes of one step's exchange that cross the line one after the other
// before the status line can end (1/960 s each at 9600 baud, 8N1): the "F="
// line and its CR; "OK", CR and LF (the simulator sends its whole reply
// before it reads the "S" that the program sent on the CR); "S" and CR; the
// first status item, CR, LF; the second item and its CR (the status line
// ends before its LF arrives). The reply texts are the simulator's
// (docs/simulator.md); the "F=" line is taken from the simulator's log.
constexpr std::size_t kOkItem = 2 + 2;
constexpr std::size_t kStatusQuery = 1 + 1;
constexpr std::size_t kFirstStatusItem = 38 + 2;   // "R=50255000.000000Hz F=32F0B146SN000001"
constexpr std::size_t kSecondStatusItem = 26 + 1;  // "LOCK=1 TEMP=40.0C VDC=15.0"
constexpr double kCharacterSeconds = 1.0 / 960;

struct StepTimes {
  double median;      ///< seconds from a step key to the end of its status line
  double programCpu;  ///< the program's CPU seconds per step
};

/// `command` runs the program; `ready`, once the simulator is up, leads
/// the program's COM1 to it when that is not the test directory's link.
StepTimes stepKeys(const TempDir& dir, bool pace, int count,
                   std::vector<std::string> command = {FE5680A_PROGRAM},
                   const std::function<void()>& ready = {}) {
  Simulator sim(dir, pace ? std::vector<std::string>{"--pace"} : std::vector<std::string>{});
  if (ready) ready();
  Program program(dir, false, std::move(command));
  // Wine's first start in a run may take some seconds.
  program.waitForStatusLines(2, 60s);
  program.pump(200ms);
  std::vector<double> latencies;
  const double cpu0 = cpuClockSeconds(program.pid());
  for (int i = 0; i < count; ++i) {
    const std::size_t before = program.statusLines();
    const auto t0 = Clock::now();
    program.keys(i % 2 == 0 ? "]" : "[");
    program.waitForStatusLines(before + 1, 5s);
    latencies.push_back(seconds(program.lastStatusLineAt() - t0));
    program.pump(20ms);  // the trailing LF, and a gap between keys
  }
  return {median(latencies), (cpuClockSeconds(program.pid()) - cpu0) / count};
}

// One hop through a pseudo-terminal between two processes that sleep until a
// byte comes, as the program, the simulator and this driver do: half the
// median round trip of one byte through an echoing child. Also gives the
// child's CPU time per byte: what one wake-up to read and write costs here.
double ptyHop(int count, double& echoCpuPerByte) {
  Helper echo;
  echo.pid = ::forkpty(&echo.master, nullptr, nullptr, nullptr);
  if (echo.pid == 0) {
    termios t{};
    ::tcgetattr(0, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(0, TCSANOW, &t);
    char c = 0;
    while (::read(0, &c, 1) == 1) {
      if (::write(1, &c, 1) != 1) break;
    }
    ::_exit(0);
  }
  if (echo.pid < 0) die("forkpty failed");
  const int master = echo.master;
  std::this_thread::sleep_for(50ms);
  const double c0 = cpuClockSeconds(echo.pid);
  std::vector<double> trips;
  for (int i = 0; i < count; ++i) {
    const char out = 'x';
    char in = 0;
    const auto t0 = Clock::now();
    if (::write(master, &out, 1) != 1) die("pty write failed");
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1 || ::read(master, &in, 1) != 1) die("no echo through the pty");
    trips.push_back(seconds(Clock::now() - t0));
    std::this_thread::sleep_for(2ms);  // let both sides go idle, as between bytes at 9600 baud
  }
  echoCpuPerByte = (cpuClockSeconds(echo.pid) - c0) / count;
  return median(trips) / 2;
}

/// The bytes one step puts on the wire, both ways: the last "F=" line the
/// simulator logged with its carriage return, the reply item, the status
/// query and its two reply items.
std::size_t stepWireBytes(const TempDir& dir) {
  std::istringstream log(dir.read("sim.log"));
  std::string line, lastF;
  while (std::getline(log, line))
    if (line.starts_with("F=")) lastF = line;
  if (lastF.empty()) die("no F= line in the simulator's log");
  return lastF.size() + 1 + kOkItem + kStatusQuery + kFirstStatusItem + kSecondStatusItem;
}

int stepLatency(int count) {
  TempDir dir;
  dir.write("FE5680A.CFG", kConfig);
  // Without pacing: what the program, the simulator and the terminals take
  // on their own, wire time aside.
  const StepTimes unpaced = stepKeys(dir, false, count);
  const StepTimes paced = stepKeys(dir, true, count);
  const double med = paced.median;
  double echoCpu = 0;
  const double hop = ptyHop(50, echoCpu);
  const std::size_t bytes = stepWireBytes(dir);
  const double wire = static_cast<double>(bytes) * kCharacterSeconds;
  std::printf("step_latency_ms %.3f\nstep_wire_bytes %zu\nstep_wire_ms %.3f\nstep_overhead_ms %.3f\n"
              "step_ratio %.4f\nstep_unpaced_ms %.3f\nstep_program_cpu_ms %.3f\npty_hop_ms %.3f\n"
              "echo_cpu_per_byte_us %.1f\n",
              med * 1e3, bytes, wire * 1e3, (med - wire) * 1e3, med / wire, unpaced.median * 1e3,
              paced.programCpu * 1e3, hop * 1e3, echoCpu * 1e6);
  return 0;
}

// The Windows program under Wine, as step-latency: FE5680A_WINE runs
// FE5680A_WINDOWS_EXE, whose COM1 is the link FE5680A_WINE_COM1 (Wine's
// registry says so; bench/run-windows sets it all up), led to the paced
// simulator. The figure is the median as a multiple of the wire time.
int wineStepLatency(int count) {
  const char* wine = std::getenv("FE5680A_WINE");
  const char* exe = std::getenv("FE5680A_WINDOWS_EXE");
  const char* com1 = std::getenv("FE5680A_WINE_COM1");
  if (wine == nullptr || exe == nullptr || com1 == nullptr) {
    die("FE5680A_WINE, FE5680A_WINDOWS_EXE and FE5680A_WINE_COM1 must be set (bench/run-windows)");
  }
  TempDir dir;
  dir.write("FE5680A.CFG", kConfig);
  const auto lead = [&] {
    const std::string next = std::string(com1) + ".next";
    ::unlink(next.c_str());
    if (::symlink(dir.file("COM1").c_str(), next.c_str()) != 0 || ::rename(next.c_str(), com1) != 0) {
      die("cannot lead Wine's COM1 to the simulator");
    }
  };
  const StepTimes unpaced = stepKeys(dir, false, count, {wine, exe}, lead);
  const StepTimes paced = stepKeys(dir, true, count, {wine, exe}, lead);
  const double wire = static_cast<double>(stepWireBytes(dir)) * kCharacterSeconds;
  std::printf("wine_step_latency_ms %.3f\nwine_step_wire_ms %.3f\nwine_step_ratio %.3f\n"
              "wine_step_unpaced_ms %.3f\n",
              paced.median * 1e3, wire * 1e3, paced.median / wire, unpaced.median * 1e3);
  return 0;
}

// A command line of the simulator's log as the bytes that crossed the line:
// `\\` and `\xNN` stand for one byte each.
std::size_t loggedLength(std::string_view line) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < line.size(); ++i, ++bytes) {
    if (line[i] == '\\') i += line.substr(i + 1, 1) == "x" ? 3 : 1;
  }
  return bytes;
}

std::vector<std::string> logLines(const TempDir& dir) {
  std::istringstream log(dir.read("sim.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

// Asks the simulator for its status itself, at its own pace, and gives the
// bytes of the reply as they come over the line: both items with their
// CR LF, so that the wire time of a status query is counted, not assumed.
std::size_t statusReplyBytes(const TempDir& dir) {
  const int fd = ::open(dir.file("COM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) die("cannot open the simulator's link");
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  std::string reply;
  bool ok = ::write(fd, "S\r", 2) == 2;
  while (ok && std::count(reply.begin(), reply.end(), '\n') < 2) {
    pollfd p{fd, POLLIN, 0};
    char buffer[256];
    ssize_t n = 0;
    ok = ::poll(&p, 1, 2000) == 1 && (n = ::read(fd, buffer, sizeof buffer)) > 0;
    if (ok) reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) die("the simulator did not answer \"S\"");
  return reply.size();
}

struct Finished {
  double seconds;
  int status;
};

// Runs `args` in `dir` to its end, stdin /dev/null, output to files there.
Finished runToEnd(const TempDir& dir, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string workDir = dir.path(), out = dir.file("command.out"), err = dir.file("command.err");
  const auto t0 = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    resetSignalsInChild();
    const int null = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) die("fork failed");
  // A pidfd turns readable when the process ends: the end is seen at once,
  // with no polling interval in the figure.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (ended < 0) {
    endProcess(pid);
    die("pidfd_open failed");
  }
  pollfd p{ended, POLLIN, 0};
  const int ready = ::poll(&p, 1, 10000);
  const auto t1 = Clock::now();
  ::close(ended);
  if (ready != 1) {
    endProcess(pid);
    die(args[0] + " did not end");
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {seconds(t1 - t0), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// `fe5680a status` in command mode, a whole process, against the paced
// simulator. The wire time is that of every byte that must cross the line
// one after the other before the command can end: each command line the
// simulator logged during the run with its CR, and for each "S" its reply as
// the simulator sends it, but for the last LF, which the program does not
// wait for.
int statusCommand(int count) {
  TempDir dir;
  dir.write("FE5680A.CFG", kConfig);
  Simulator sim(dir, {"--pace"});
  const std::size_t reply = statusReplyBytes(dir);
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t logged = logLines(dir).size();
    const Finished run = runToEnd(dir, {FE5680A_PROGRAM, "status"});
    if (run.status != 0) die("fe5680a status ended with " + std::to_string(run.status) + ": " + dir.read("command.err"));
    const std::vector<std::string> lines = logLines(dir);
    std::size_t sent = 0;
    for (std::size_t k = logged; k < lines.size(); ++k) {
      if (lines[k] != "S") die("fe5680a status sent \"" + lines[k] + "\"");
      sent += loggedLength(lines[k]) + 1 + reply;
    }
    if (sent == 0) die("fe5680a status sent nothing");
    if (bytes != 0 && sent - 1 != bytes) die("the runs of fe5680a status sent different bytes");
    bytes = sent - 1;
    times.push_back(run.seconds);
  }
  const double med = median(times);
  const double wire = static_cast<double>(bytes) * kCharacterSeconds;
  std::printf("status_command_ms %.3f\nstatus_command_wire_bytes %zu\nstatus_command_wire_ms %.3f\n"
              "status_command_ratio %.4f\nstatus_command_min_ms %.3f\n",
              med * 1e3, bytes, wire * 1e3, med / wire, *std::min_element(times.begin(), times.end()) * 1e3);
  return 0;
}

// A rate of status queries: the driver writes `count` "S" keys at once to
// the standard input of `command` and takes the time until the last status
// line has come on its terminal, which it drains meanwhile. `startLines`:
// the status lines it writes before it reads keys.
struct QueryRate {
  double perSecond;
  double cpuPerQuery;  ///< seconds of the process's CPU
};

QueryRate statusRateOf(const TempDir& dir, int count, std::vector<std::string> command, std::size_t startLines) {
  Program program(dir, true, std::move(command));
  program.waitForStatusLines(startLines, 10s);
  program.pump(100ms);
  const std::size_t before = program.statusLines();
  const double cpu0 = cpuClockSeconds(program.pid());
  const auto t0 = Clock::now();
  program.keys(std::string(static_cast<std::size_t>(count), 'S'));
  program.waitForStatusLines(before + static_cast<std::size_t>(count), 60s);
  const double elapsed = seconds(program.lastStatusLineAt() - t0);
  const double cpu = cpuClockSeconds(program.pid()) - cpu0;
  program.keys("Q");
  return {count / elapsed, cpu / count};
}

// The program and the peer (peer_client status-lines: the same round trips
// and a line on its terminal per query) against one simulator, in rounds
// of one each, in turn first, so that the machine's load of the moment
// falls on both. The figures are the medians; the ratio is the median of the
// rounds' ratios.
int statusRate(int count, int rounds) {
  TempDir dir;
  dir.write("FE5680A.CFG", kConfig);
  Simulator sim(dir, {});
  std::vector<double> peer, ours, ratios, peerCpu, oursCpu;
  const auto peerRound = [&] {
    return statusRateOf(dir, count, {FE5680A_PEER_CLIENT, "status-lines", dir.file("COM1")}, 0);
  };
  const auto ourRound = [&] { return statusRateOf(dir, count, {FE5680A_PROGRAM}, 2); };
  for (int round = 0; round < rounds; ++round) {
    QueryRate p{}, r{};
    if (round % 2 == 0) {
      p = peerRound();
      r = ourRound();
    } else {
      r = ourRound();
      p = peerRound();
    }
    peer.push_back(p.perSecond);
    ours.push_back(r.perSecond);
    ratios.push_back(r.perSecond / p.perSecond);
    peerCpu.push_back(p.cpuPerQuery);
    oursCpu.push_back(r.cpuPerQuery);
  }
  std::printf("status_per_s %.0f\npeer_status_per_s %.0f\nstatus_ratio %.3f\nstatus_ratio_min %.3f\n"
              "status_ratio_max %.3f\nstatus_program_cpu_us %.1f\npeer_status_cpu_us %.1f\n",
              median(ours), median(peer), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), median(oursCpu) * 1e6, median(peerCpu) * 1e6);
  return 0;
}

long peakOf(pid_t pid) {
  const std::optional<long> hwm = statusField(pid, "VmHWM");
  if (!hwm) die("no VmHWM in /proc/<pid>/status");
  return *hwm;
}

int peakRss() {
  TempDir dir;
  dir.write("FE5680A.CFG", kConfig);
  // The peer first: an iostream hello world, started the same way, waiting
  // for the end of its input.
  long hello = 0;
  {
    Program peer(dir, true, {FE5680A_PEER_HELLO});
    peer.waitForText("hello, world", 10s);
    peer.pump(100ms);
    hello = peakOf(peer.pid());
  }
  Simulator sim(dir, {});
  Program program(dir, true);
  program.waitForStatusLines(2, 10s);
  // Every kind of key, the number entries with loops and definitions; each
  // key below ends with one status line.
  std::string keys(2000, 'S');
  for (int i = 0; i < 200; ++i) keys += "+_=-}{][";
  keys += "M1000 0 DO R@ DROP LOOP 1\n";
  keys += "M100 0 TEST 2 CUBE SQUARE DROP 1\n";
  keys += "F5 BEGIN 1 - DUP UNTIL +\n";
  keys += "R50255000\n";
  keys += "NSN000001\n";
  keys += "?CBE";
  const std::size_t expected = 2000 + 200 * 8 + 9;
  program.keys(keys);
  program.waitForStatusLines(2 + expected, 60s);
  program.pump(200ms);
  const long hwm = peakOf(program.pid());
  const std::optional<long> rss = statusField(program.pid(), "VmRSS");
  if (!rss) die("no VmRSS in /proc/<pid>/status");
  std::printf("peak_rss_kib %ld\nrss_kib %ld\npeer_hello_rss_kib %ld\npeak_rss_ratio %.3f\n", hwm, *rss, hello,
              static_cast<double>(hwm) / static_cast<double>(hello));
  program.keys("Q");
  return 0;
}

// One open of the pseudo-terminal `name` in this process, in seconds: with
// the machine's process table, or (`checks` false) with an empty directory
// as the process table, which leaves every check of it out.
struct OpenPlaces {
  std::string locks;
  std::string noProcesses;
};

double timedOpen(const std::string& name, const OpenPlaces& places, bool checks) {
  const auto t0 = Clock::now();
  platform::OpenResult opened =
      platform::openPosixSerialPort(name, {places.locks, checks ? "/proc" : places.noProcesses});
  const auto t1 = Clock::now();
  if (!opened.port) die("the port did not open: " + opened.reason);
  opened.port->close();
  return seconds(t1 - t0);
}

// The two directories timedOpen needs, made and removed here.
class OpenDirs {
 public:
  explicit OpenDirs(const TempDir& dir) : places_{dir.file("locks"), dir.file("no-processes")} {
    if (::mkdir(places_.locks.c_str(), 0755) != 0 || ::mkdir(places_.noProcesses.c_str(), 0755) != 0) {
      die("mkdir failed");
    }
  }
  ~OpenDirs() {
    ::rmdir(places_.locks.c_str());
    ::rmdir(places_.noProcesses.c_str());
  }
  OpenDirs(const OpenDirs&) = delete;
  OpenDirs& operator=(const OpenDirs&) = delete;
  const OpenPlaces& places() const { return places_; }

 private:
  OpenPlaces places_;
};

// A pseudo-terminal held open by this driver (so that its master stays
// readable), closed when this goes.
struct HeldPty {
  int master = -1;
  int slave = -1;
  std::string name;
  HeldPty() {
    char path[256] = {};
    if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) die("openpty failed");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    name = path;
  }
  ~HeldPty() {
    ::close(slave);
    ::close(master);
  }
  HeldPty(const HeldPty&) = delete;
  HeldPty& operator=(const HeldPty&) = delete;
};

// The driver plays the device: `command`, started in a fresh directory whose
// COM1 is a pseudo-terminal, and the time from just before fork to the first
// byte on its master, which must be "S".
double firstByteOnce(std::vector<std::string> command) {
  TempDir dir;
  dir.write("FE5680A.CFG", kConfig);
  HeldPty line;
  if (::symlink(line.name.c_str(), dir.file("COM1").c_str()) != 0) die("symlink failed");
  std::optional<Program> program;
  program.emplace(dir, false, std::move(command));
  const auto t0 = program->started();
  pollfd p{line.master, POLLIN, 0};
  const auto deadline = t0 + 5s;
  for (;;) {
    if (Clock::now() > deadline) die("no byte reached the serial line");
    program->pump(0ms);
    if (::poll(&p, 1, 1) > 0) break;
  }
  const auto t1 = Clock::now();
  char byte = 0;
  if (::read(line.master, &byte, 1) != 1 || byte != 'S') die("the first byte was not \"S\"");
  return seconds(t1 - t0);
}

// The program and the peer client in turn, and between them one open of a
// pseudo-terminal with the port's checks and one without, in process: the
// program cannot be started without its checks, so their cost, the
// difference of the two medians, is taken off the program's median.
int firstByte(int count) {
  std::vector<double> ours, peer, checked, unchecked;
  TempDir dir;
  const OpenDirs dirs(dir);
  const HeldPty port;
  for (int i = 0; i < count; ++i) {
    peer.push_back(firstByteOnce({FE5680A_PEER_CLIENT, "first-byte", "COM1"}));
    ours.push_back(firstByteOnce({FE5680A_PROGRAM}));
    checked.push_back(timedOpen(port.name, dirs.places(), true));
    unchecked.push_back(timedOpen(port.name, dirs.places(), false));
  }
  const double checks = median(checked) - median(unchecked);
  const double without = median(ours) - checks;
  std::printf("first_byte_ms %.3f\nfirst_byte_min_ms %.3f\nfirst_byte_checks_ms %.3f\n"
              "first_byte_unchecked_ms %.3f\npeer_first_byte_ms %.3f\nfirst_byte_ratio %.3f\n",
              median(ours) * 1e3, *std::min_element(ours.begin(), ours.end()) * 1e3, checks * 1e3,
              without * 1e3, median(peer) * 1e3, without / median(peer));
  return 0;
}

// The port's checks of the process table (who has it as controlling
// terminal, who has it open, what lock holders have open) in one pass, timed
// in process: the same open of a pseudo-terminal with the machine's process
// table and with an empty one, alternately, the median of each.
int portChecks(int count) {
  TempDir dir;
  const OpenDirs dirs(dir);
  const HeldPty port;
  std::vector<double> with, without;
  for (int i = 0; i < count; ++i) {
    with.push_back(timedOpen(port.name, dirs.places(), true));
    without.push_back(timedOpen(port.name, dirs.places(), false));
  }
  int processes = 0;
  if (DIR* table = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(table)) processes += std::isdigit(static_cast<unsigned char>(entry->d_name[0])) != 0;
    ::closedir(table);
  }
  const double a = median(with) * 1e3, b = median(without) * 1e3;
  std::printf("port_open_checked_ms %.3f\nport_open_unchecked_ms %.3f\nport_checks_ratio %.2f\n"
              "port_checks_processes %d\nport_checks_ms_at_250 %.3f\n",
              a, b, a / b, processes, processes > 0 ? (a - b) * 250.0 / processes : 0.0);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: system_bench idle-cpu SECONDS | busy-cpu SECONDS | step-latency COUNT |\n"
               "                    status-rate COUNT | status-command COUNT | peak-rss |\n"
               "                    first-byte COUNT |\n"
               "                    port-checks COUNT |\n"
               "                    wine-step-latency COUNT\n");
  return 2;
}

int run(std::string_view mode, double arg) {
  if (mode == "idle-cpu" && arg > 0) return idleCpu(arg);
  if (mode == "busy-cpu" && arg > 0) return busyCpu(arg);
  if (mode == "step-latency" && arg >= 1) return stepLatency(static_cast<int>(arg));
  if (mode == "wine-step-latency" && arg >= 1) return wineStepLatency(static_cast<int>(arg));
  if (mode == "status-rate" && arg >= 1) return statusRate(static_cast<int>(arg), 5);
  if (mode == "status-command" && arg >= 1) return statusCommand(static_cast<int>(arg));
  if (mode == "peak-rss") return peakRss();
  if (mode == "first-byte" && arg >= 1) return firstByte(static_cast<int>(arg));
  if (mode == "port-checks" && arg >= 1) return portChecks(static_cast<int>(arg));
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc < 2) return usage();
  try {
    return run(argv[1], argc > 2 ? std::atof(argv[2]) : 0);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "system_bench: %s\n", failure.what.c_str());
    return 1;
  }
}
