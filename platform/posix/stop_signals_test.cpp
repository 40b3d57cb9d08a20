/*
 * Sends real signals to the test process itself, so a StopSignals object must be alive before one
 * arrives. Bounds on the steady clock tell a wait cut short from one that ran its full time.
 */
#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(StopSignals, AWaitRunsItsTimeWhenNothingIsAsked) {
  StopSignals stop;
  const auto start = Clock::now();
  EXPECT_FALSE(stop.waitFor(50ms));
  EXPECT_GE(Clock::now() - start, 50ms);
  EXPECT_FALSE(stop.requested());
}

TEST(StopSignals, EachSignalCutsTheWaitShortAndIsRemembered) {
  for (int signal : {SIGINT, SIGTERM}) {
    StopSignals stop;
    std::thread sender([signal] {
      std::this_thread::sleep_for(50ms);
      ::kill(::getpid(), signal);
    });
    const auto start = Clock::now();
    // The kernel may run the handler on either thread; its write to the pipe ends the poll here
    // even when the sender's thread takes the signal.
    EXPECT_TRUE(stop.waitFor(30s)) << signal;
    sender.join();
    EXPECT_LT(Clock::now() - start, 10s) << signal;
    EXPECT_TRUE(stop.requested());
    // Once asked, the next wait does not wait.
    const auto again = Clock::now();
    EXPECT_TRUE(stop.waitFor(30s));
    EXPECT_LT(Clock::now() - again, 1s);
  }
}

TEST(StopSignals, TheEarlierHandlingComesBack) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  {
    StopSignals stop;
    struct sigaction during {};
    ::sigaction(SIGINT, nullptr, &during);
    // Needs SIGINT not to be ignored when the test starts: an ignored signal keeps SIG_IGN, and
    // the two handlers would be equal.
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // And a new object starts without the old request.
  StopSignals fresh;
  EXPECT_FALSE(fresh.requested());
}

}  // namespace
}  // namespace platform
