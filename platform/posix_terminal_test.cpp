/*
 * Checks PosixTerminal from the outside: bytes go in through a pseudo-terminal or a pipe, and the
 * tests compare the keys it gives, the bytes it puts out and the terminal settings it leaves. A
 * pseudo-terminal serves where raw mode matters, since a pipe has no such settings. The ways of
 * leaving the program run in a forked child that never destroys its terminal object, while the
 * parent waits for it and then inspects the pty or pipe they share.
 */
#include "platform/posix_terminal.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "platform/test_pty.h"

namespace platform {
namespace {

using testing::Pipe;
using testing::Pty;
using testing::readAvailable;
using testing::readFor;
using testing::writeAll;

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Raw here means that no key is held back for a whole line, echoed, translated or turned into a
// signal, and that a read waits for one byte without a timer.
bool isRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         (t.c_oflag & OPOST) == 0 && t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

termios settingsOf(int fd) {
  // Zeroed first, so that a failed tcgetattr leaves VMIN at 0 and isRaw answers false instead of
  // judging garbage.
  termios t{};
  ::tcgetattr(fd, &t);
  return t;
}

std::vector<std::string> drain(PosixTerminal& terminal) {
  std::vector<std::string> keys;
  // Stops at the first poll without a key, be it Nothing or EndOfInput, and does not tell the
  // caller which of the two it was.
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
    EXPECT_TRUE(terminal.isTerminal());
    EXPECT_TRUE(isRaw(settingsOf(pty.slave)));

    // Ctrl-C, CR and XOFF reach the program as keys, untranslated and unechoed.
    ASSERT_TRUE(writeAll(pty.master, "\x03\r\x13q"));
    terminal.waitForKey();
    EXPECT_EQ(drain(terminal), (std::vector<std::string>{"\x03", "\r", "\x13", "q"}));

    // The last colour stays: destruction writes the pending output, nothing more.
    terminal.setForeground(15);
    terminal.write("Q");
  }
  EXPECT_TRUE(sameSettings(settingsOf(pty.slave), before));
  // Palette colour 15 is SGR 97. The exact match also shows that none of the four keys came back
  // as echo and that no colour reset was added.
  EXPECT_EQ(readFor(pty.master, 100), "\x1b[97mQ");
}

TEST(PosixTerminal, ReadLineOnATerminalEchoesEditsAndRecallsHistory) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(pty.slave, pty.slave);
  // DEL and the left arrow both rub out: 12 becomes 1, then 13, then 1 again, then 14. Each
  // rub-out is echoed as backspace, blank, backspace. The literal is split because the 3 would
  // otherwise be read as part of the hex escape.
  ASSERT_TRUE(writeAll(pty.master, "12\x7f" "3\x1b[D4\r"));
  EXPECT_EQ(terminal.readLine(255), "14");
  EXPECT_EQ(readFor(pty.master, 64), "12\b \b3\b \b4\r\n");

  // Keys typed ahead of the line stay in order for the polls that follow.
  ASSERT_TRUE(writeAll(pty.master, "\x1b[A\rF"));
  EXPECT_EQ(terminal.readLine(255), "14");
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

// Exit codes by which the child reports back; they differ from the 7 of the exit case and from the
// 0 of a signal that did not end it.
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
    // Signals such as SIGSEGV and SIGABRT could otherwise leave a core file behind on each run.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Neither std::exit nor a fatal signal destroys a heap object, so a restored terminal cannot
    // be the destructor's work.
    auto* terminal = new PosixTerminal(pty.slave, pty.slave);  // never destroyed
    if (!terminal->isTerminal() || !isRaw(settingsOf(pty.slave))) ::_exit(kNotRaw);
    if (path.signal == 0) {
      terminal->write("Error 62");  // still buffered: std::exit must write it
      std::exit(7);
    }
    // SIGTERM's handler serves as the sample of the terminal's own: a signal with a different one
    // belongs to something else, and the parent then skips the case.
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
  if (path.signal == 0) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(readFor(pty.master, 64), "Error 62");
  } else {
    // The process must die by the signal itself, not exit in its handler, so that whoever waits
    // for it sees the true cause. On failure the message gives the child's code, 90 if raw mode
    // was not on.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), path.signal);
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
  EXPECT_EQ(readAvailable(out.read), "\x1b[37;40mError 53");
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
    // A background code is the foreground code plus 10: blue 34 gives 44, bright yellow 93 gives
    // 103.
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
      EXPECT_FALSE(terminal.isTerminal());
      c.draw(terminal);
      terminal.flush();
    }
    // Read after destruction, so the match also shows that on a pipe the destructor adds nothing
    // of its own.
    EXPECT_EQ(readAvailable(out.read), c.bytes) << c.name;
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
  // Sent before the wait, which would otherwise never return, as this one thread is also the
  // typist.
  in.send("k");
  terminal.waitForKey();  // the prompt must be visible before any wait
  EXPECT_EQ(readAvailable(out.read), "prompt");

  // Larger than the buffer's four kilobytes: the whole block must come out without a flush, not
  // just the part that fills the buffer.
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
  EXPECT_EQ(terminal.readLine(255), "12");  // CR LF is one line end
  EXPECT_EQ(terminal.readLine(255), "34");
  EXPECT_EQ(terminal.readLine(255), "");
  EXPECT_EQ(terminal.readLine(255), "5");
  EXPECT_EQ(terminal.pollKey().text, "6");
  EXPECT_EQ(terminal.pollKey().text, extendedKey(scan::kUp));
  EXPECT_EQ(terminal.pollKey().text, extendedKey(63));
  EXPECT_EQ(terminal.pollKey().text, "Q");
  EXPECT_EQ(terminal.readLine(255), "7");  // a last line without a line end
  EXPECT_EQ(terminal.readLine(255), std::nullopt);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::EndOfInput);
  terminal.waitForKey();  // returns at once: the end is something to give
  terminal.flush();
  // Each line read is echoed and ended with CR LF whatever ended it in the input, even the 7 that
  // had no line end. The polled keys, F, 6 and Q among them, leave no trace, nor does the read
  // that gave nullopt.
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
  // Nothing, not EndOfInput: the pipe's write end is still open, so more may come.
  EXPECT_EQ(terminal.pollKey().kind, KeyPoll::Kind::Nothing);
}

TEST(PosixTerminal, BreakRequestedTakesOnlyTheBreakKey) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> rest;
  };
  // The first break key is taken out from the middle and the keys around it keep their order. In
  // the second row that is Esc, and the later Ctrl-C stays queued as an ordinary key.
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
  // Unlike pollKey, this call does not wait for the rest of a sequence: it answers no and leaves
  // the Esc pending.
  EXPECT_FALSE(terminal.breakRequested()) << "it may still be the start of a key sequence";
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_TRUE(terminal.breakRequested());
  // The true answer used the Esc up, so it is not given a second time as a key.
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
  // The thread uses the pipe by reference, so it must end before the pipe goes away. The wait took
  // no key; the poll below still gets it.
  typist.join();
  EXPECT_EQ(terminal.pollKey().text, extendedKey(scan::kDown));
}

}  // namespace
}  // namespace platform
