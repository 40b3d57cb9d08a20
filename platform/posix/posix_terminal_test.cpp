#include "platform/posix/posix_terminal.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "platform/posix/test_pty.h"

namespace platform {
namespace {

using testing::Pipe;
using testing::Pty;
using testing::readAvailable;
using testing::readFor;
using testing::sameSettings;
using testing::settingsOf;
using testing::writeAll;

bool isRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         (t.c_oflag & OPOST) == 0 && t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

std::vector<std::string> drain(PosixTerminal& terminal) {
  std::vector<std::string> keys;
  for (KeyPoll k = terminal.pollKey(); k.kind == KeyPoll::Kind::Key; k = terminal.pollKey()) {
    keys.push_back(k.text);
  }
  return keys;
}

TEST(PosixTerminal, RawModeOnATerminalAndRestoredOnDestruction) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = settingsOf(pty.slave);
  ASSERT_FALSE(isRaw(before));
  {
    PosixTerminal terminal(pty.slave, pty.slave);
    EXPECT_TRUE(isRaw(settingsOf(pty.slave)));

    // Ctrl-C, CR and XOFF reach the program as keys, untranslated and unechoed.
    ASSERT_TRUE(writeAll(pty.master, "\x03\r\x13q"));
    terminal.waitForKey();
    EXPECT_EQ(drain(terminal), (std::vector<std::string>{"\x03", "\r", "\x13", "q"}));

    // Destruction writes the pending output, then hands the screen back:
    // the terminal's own colours, and the cursor on a fresh line.
    terminal.setForeground(15);
    terminal.write("Q");
  }
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave), before));
  // Bracketed paste is on while the program has the keyboard, off after.
  EXPECT_EQ(readFor(pty.master, 100), "\x1b[?2004h\x1b[97mQ\x1b[?2004l\x1b[0m\r\n");
}

TEST(PosixTerminal, ReadLineOnATerminalEchoesEditsAndRecallsHistory) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave, pty.slave);
  ASSERT_TRUE(writeAll(pty.master, "12\x7f" "3\x1b[D4\r"));
  EXPECT_EQ(terminal.readLine(255), TypedLine::entered("14"));
  EXPECT_EQ(readFor(pty.master, 64), "\x1b[?2004h12\b \b3\b \b4\r\n");

  // Keys typed ahead of the line stay in order for the polls that follow.
  ASSERT_TRUE(writeAll(pty.master, "\x1b[A\rF"));
  EXPECT_EQ(terminal.readLine(255), TypedLine::entered("14"));
  EXPECT_EQ(readFor(pty.master, 64), "14\r\n");
  terminal.waitForKey();
  EXPECT_EQ(drain(terminal), std::vector<std::string>{"F"});
}

// Every way out of the program puts the terminal back. Each case runs in a
// child process that enters raw mode and then leaves in its own way.
struct ExitPath {
  const char* name;
  int signal;  // 0: std::exit(7)
};

void PrintTo(const ExitPath& path, std::ostream* out) { *out << path.name; }

class PosixTerminalExit : public ::testing::TestWithParam<ExitPath> {};

constexpr int kNotRaw = 90;
constexpr int kSignalTakenElsewhere = 91;

TEST_P(PosixTerminalExit, RestoresTheTerminal) {
  const ExitPath path = GetParam();
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = settingsOf(pty.slave);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    auto* terminal = new PosixTerminal(pty.slave, pty.slave);  // never destroyed
    if (!isRaw(settingsOf(pty.slave))) ::_exit(kNotRaw);
    if (path.signal == 0) {
      terminal->setForeground(7);
      terminal->write("Error 62");  // still buffered: std::exit must write it
      std::exit(7);
    }
    terminal->setForeground(14);
    terminal->write("S R=");
    terminal->flush();
    terminal->write("pending");  // never written: the signal comes first
    struct sigaction current {}, ours {};
    ::sigaction(path.signal, nullptr, &current);
    ::sigaction(SIGTERM, nullptr, &ours);
    // A sanitizer may own the crash signals; then there is nothing to check.
    if (current.sa_handler != ours.sa_handler) ::_exit(kSignalTakenElsewhere);
    ::kill(::getpid(), path.signal);
    ::_exit(0);  // not reached: the signal ends the child
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSignalTakenElsewhere) {
    GTEST_SKIP() << path.name << " is handled by another handler in this build";
  }
  // Either way the screen is handed back after what reached it.
  if (path.signal == 0) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(readFor(pty.master, 64), "\x1b[?2004h\x1b[37mError 62\x1b[?2004l\x1b[0m\r\n");
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), path.signal);
    EXPECT_EQ(readFor(pty.master, 64), "\x1b[?2004h\x1b[93mS R=\x1b[?2004l\x1b[0m\r\n");
  }
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave), before));
}

INSTANTIATE_TEST_SUITE_P(Ways, PosixTerminalExit,
                         ::testing::Values(ExitPath{"exit", 0}, ExitPath{"SIGTERM", SIGTERM},
                                           ExitPath{"SIGHUP", SIGHUP}, ExitPath{"SIGINT", SIGINT},
                                           ExitPath{"SIGSEGV", SIGSEGV},
                                           ExitPath{"SIGABRT", SIGABRT},
                                           ExitPath{"SIGUSR1", SIGUSR1},
                                           ExitPath{"SIGALRM", SIGALRM},
                                           ExitPath{"SIGXFSZ", SIGXFSZ},
                                           ExitPath{"SIGRTMAX", SIGRTMAX}),
                         [](const ::testing::TestParamInfo<ExitPath>& way) {
                           return std::string(way.param.name);
                         });

TEST(PosixTerminal, ExitWritesPendingOutputWithoutATerminal) {
  Pipe in, out;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* terminal = new PosixTerminal(in.read, out.write);  // never destroyed
    terminal->setColours(7, 0);
    terminal->write("Error 53");
    std::exit(53);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 53);
  EXPECT_EQ(readAvailable(out.read), "\x1b[37;40mError 53\x1b[0m\r\n");
}

TEST(PosixTerminal, OutputBytes) {
  // PC palette index -> SGR foreground code.
  const int sgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  struct Case {
    std::string name;
    std::function<void(PosixTerminal&)> draw;
    std::string bytes;
  };
  std::vector<Case> table = {
      {"clear", [](PosixTerminal& t) { t.clearScreen(); }, "\x1b[2J\x1b[H"},
      {"column", [](PosixTerminal& t) { t.moveToColumn(2); t.moveToColumn(79); }, "\x1b[2G\x1b[79G"},
      {"line end", [](PosixTerminal& t) { t.endLine(); }, "\r\n"},
      {"text as is", [](PosixTerminal& t) { t.write(" R=50255000\x01\n"); }, " R=50255000\x01\n"},
      {"light grey on black", [](PosixTerminal& t) { t.setColours(7, 0); }, "\x1b[37;40m"},
      {"yellow on blue", [](PosixTerminal& t) { t.setColours(14, 1); }, "\x1b[93;44m"},
  };
  for (int colour = 0; colour < 16; ++colour) {
    const std::string code = std::to_string(sgr[colour]);
    const std::string background = std::to_string(sgr[colour] + 10);
    table.push_back({"foreground " + std::to_string(colour),
                     [colour](PosixTerminal& t) { t.setForeground(colour); }, "\x1b[" + code + "m"});
    table.push_back({"colours " + std::to_string(colour),
                     [colour](PosixTerminal& t) { t.setColours(colour, colour); },
                     "\x1b[" + code + ";" + background + "m"});
  }
  for (const Case& c : table) {
    Pipe in, out;
    in.closeWrite();
    {
      PosixTerminal terminal(in.read, out.write);
      // A pipe has no terminal settings: nothing to make raw, nor to touch.
      EXPECT_EQ(::isatty(in.read), 0);
      EXPECT_EQ(::isatty(out.write), 0);
      c.draw(terminal);
      terminal.flush();
      EXPECT_EQ(readAvailable(out.read), c.bytes) << c.name;
    }
  }
}

TEST(PosixTerminal, BuffersOutputUntilFlushWaitOrFourKilobytes) {
  Pipe in, out;
  PosixTerminal terminal(in.read, out.write);
  terminal.write("abc");
  terminal.endLine();
  EXPECT_EQ(readAvailable(out.read), "");
  terminal.flush();
  EXPECT_EQ(readAvailable(out.read), "abc\r\n");

  terminal.write("prompt");
  in.send("k");
  terminal.waitForKey();  // the prompt must be visible before any wait
  EXPECT_EQ(readAvailable(out.read), "prompt");

  const std::string block(5000, 'x');
  terminal.write(block);
  EXPECT_EQ(readAvailable(out.read), block);
}

TEST(PosixTerminal, PipeInputKeysAndLines) {
  Pipe in, out;
  in.send("F12\r\n34\n\n5\r6\x1b[A\x1b[15~Q7");
  in.closeWrite();
  PosixTerminal terminal(in.read, out.write);

  EXPECT_EQ(terminal.pollKey().text, "F");
  EXPECT_EQ(terminal.readLine(255), TypedLine::entered("12"));  // CR LF is one line end
  EXPECT_EQ(terminal.readLine(255), TypedLine::entered("34"));
  EXPECT_EQ(terminal.readLine(255), TypedLine::entered(""));
  EXPECT_EQ(terminal.readLine(255), TypedLine::entered("5"));
  EXPECT_EQ(terminal.pollKey().text, "6");
  EXPECT_EQ(terminal.pollKey().text, extendedKey(scan::kUp));
  EXPECT_EQ(terminal.pollKey().text, extendedKey(63));
  EXPECT_EQ(terminal.pollKey().text, "Q");
  EXPECT_EQ(terminal.readLine(255), TypedLine::entered("7"));  // a last line without a line end
  EXPECT_EQ(terminal.readLine(255), TypedLine::endOfInput());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::EndOfInput);
  terminal.waitForKey();  // returns at once: the end is something to give
  terminal.flush();
  EXPECT_EQ(readAvailable(out.read), "12\r\n34\r\n\r\n5\r\n7\r\n");
}

TEST(PosixTerminal, LoneEscAtTheEndOfInputIsEsc) {
  Pipe in, out;
  in.send("a\x1b");
  in.closeWrite();
  PosixTerminal terminal(in.read, out.write);
  EXPECT_EQ(terminal.pollKey().text, "a");
  EXPECT_EQ(terminal.pollKey().text, "\x1b");
  EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::EndOfInput);
}

TEST(PosixTerminal, LoneEscIsEscOnceNothingFollows) {
  Pipe in, out;
  PosixTerminal terminal(in.read, out.write);
  in.send("\x1b");
  // The poll gives the rest of a sequence its moment, then settles on Esc.
  const KeyPoll key = terminal.pollKey();
  EXPECT_EQ(key.kind, KeyPoll::Kind::Key);
  EXPECT_EQ(key.text, "\x1b");
  EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::Nothing);
}

TEST(PosixTerminal, BreakRequestedTakesOnlyTheBreakKey) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> rest;
  };
  const std::vector<Case> table = {
      {"Ctrl-C", "ab\x03" "c\x1b[Ad", {"a", "b", "c", extendedKey(scan::kUp), "d"}},
      {"Esc", "x\x1by\x03", {"x", "y", "\x03"}},
  };
  for (const Case& c : table) {
    Pipe in, out;
    in.send(c.input);
    PosixTerminal terminal(in.read, out.write);
    EXPECT_TRUE(terminal.breakRequested()) << c.name;
    EXPECT_EQ(drain(terminal), c.rest) << c.name;
  }

  Pipe in, out;
  in.send("\x1b[A\x1b[21~1");
  PosixTerminal terminal(in.read, out.write);
  EXPECT_FALSE(terminal.breakRequested()) << "escape sequences are not Esc";
  EXPECT_EQ(drain(terminal).size(), 3u);
}

TEST(PosixTerminal, BreakRequestedCountsAPendingEscOnlyWhenItsTimeIsUp) {
  Pipe in, out;
  PosixTerminal terminal(in.read, out.write);
  in.send("\x1b");
  EXPECT_FALSE(terminal.breakRequested()) << "it may still be the start of a key sequence";
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_TRUE(terminal.breakRequested());
  EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::Nothing);
}

TEST(PosixTerminal, WaitForKeyBlocksUntilAKeyArrives) {
  Pipe in, out;
  PosixTerminal terminal(in.read, out.write);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    in.send("\x1b[");  // half a key: not yet something to give
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    in.send("B");
  });
  terminal.waitForKey();
  typist.join();
  EXPECT_EQ(terminal.pollKey().text, extendedKey(scan::kDown));
}

// A screen that takes the output in parts (a non-blocking pipe that fills
// up) gets every byte once, in order, however the writes are cut.
TEST(PosixTerminal, PartialScreenWritesGoOnWhereTheyStopped) {
  Pipe in, out;
  ASSERT_GE(::fcntl(out.write, F_SETPIPE_SZ, 4096), 0);
  ASSERT_EQ(::fcntl(out.write, F_SETFL, ::fcntl(out.write, F_GETFL) | O_NONBLOCK), 0);
  std::string text;
  for (int i = 0; text.size() < 100000; ++i) text += std::to_string(i) + ",";
  text += "\r\n";  // ends in column 1: handing the screen back adds nothing
  std::string got;
  std::thread reader([&] {
    while (got.size() < text.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string part = readFor(out.read, 1000, std::chrono::milliseconds(2000));
      if (part.empty()) break;
      got += part;
    }
  });
  {
    PosixTerminal terminal(in.read, out.write);
    terminal.write(text);
    terminal.flush();
    EXPECT_FALSE(terminal.screenLost());
  }
  reader.join();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text) << "bytes lost, doubled or out of order";
}

// A screen that fails for good is given up at once, whatever the failure;
// from then on nothing is written and the input has ended, so that nothing
// waits for keys nobody can see the need for.
TEST(PosixTerminal, AFailingScreenIsLostAndEndsTheInput) {
  struct Case {
    const char* name;
    std::function<int(Pipe&)> screen;  ///< gives the descriptor to draw on
  };
  const std::vector<Case> table = {
      {"reader gone (EPIPE)",
       [](Pipe& out) {
         ::close(out.read);
         out.read = -1;
         return out.write;
       }},
      {"closed descriptor (EBADF)",
       [](Pipe& out) {
         const int fd = out.write;
         ::close(fd);
         out.write = -1;
         return fd;
       }},
      {"read-only descriptor (EBADF)", [](Pipe& out) { return out.read; }},
  };
  ::signal(SIGPIPE, SIG_IGN);
  for (const Case& c : table) {
    Pipe in, out;
    in.send("SQ");  // keys waiting: a lost screen drops them too
    const int fd = c.screen(out);
    PosixTerminal terminal(in.read, fd);
    EXPECT_FALSE(terminal.screenLost()) << c.name;
    terminal.write("Status");
    terminal.flush();  // returns: no retrying a write that cannot succeed
    EXPECT_TRUE(terminal.screenLost()) << c.name;
    EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::EndOfInput) << c.name;
    terminal.waitForKey();
    EXPECT_EQ(terminal.readLine(255), TypedLine::endOfInput()) << c.name;
    EXPECT_TRUE(terminal.breakRequested()) << c.name;
    terminal.write(std::string(10000, 'x'));  // dropped, not retried
    terminal.flush();
  }
}

// A keyboard that cannot be read any more (hung up, or its descriptor
// closed under the program) ends the input; polling it must not spin.
TEST(PosixTerminal, AFailingKeyboardEndsTheInput) {
  {
    Pipe in, out;
    PosixTerminal terminal(in.read, out.write);
    ::close(in.read);
    in.read = -1;
    errno = EAGAIN;  // what a former call may have left behind
    ASSERT_EQ(terminal.pollKey().kind, KeyPoll::Kind::EndOfInput);
    terminal.waitForKey();
    EXPECT_EQ(terminal.readLine(255), TypedLine::endOfInput());
  }
  {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixTerminal terminal(pty.slave, pty.slave);
    ASSERT_TRUE(isRaw(settingsOf(pty.slave)));
    testing::closeFd(pty.master);  // a hang-up: reads fail with EIO
    errno = EAGAIN;
    ASSERT_EQ(terminal.pollKey().kind, KeyPoll::Kind::EndOfInput);
    terminal.waitForKey();
  }
}

// On a terminal a break drops every key typed ahead, as a shell does on
// Ctrl-C: those the program has read and those still in the terminal's queue,
// before the break key and after it. (From a pipe the keys are a script and
// stay: see BreakRequestedTakesOnlyTheBreakKey.)
TEST(PosixTerminal, BreakOnATerminalDropsTheKeysTypedAhead) {
  for (const std::string breakKey : {"\x03", "\x1b"}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixTerminal terminal(pty.slave, pty.slave);
    ASSERT_TRUE(isRaw(settingsOf(pty.slave)));
    // More than one read takes: the rest waits in the terminal's queue.
    const std::string typed = "\x1b[A\r" + breakKey + "\r" + std::string(6000, 'x');
    ASSERT_TRUE(writeAll(pty.master, typed));
    if (breakKey == "\x1b") std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_TRUE(terminal.breakRequested());
    EXPECT_FALSE(terminal.breakRequested());
    EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::Nothing) << "a key typed ahead is left";
    // Keys typed after the break count as usual.
    ASSERT_TRUE(writeAll(pty.master, "5\r"));
    terminal.waitForKey();
    EXPECT_EQ(drain(terminal), (std::vector<std::string>{"5", "\r"}));
  }
}

}  // namespace
}  // namespace platform
