#include "platform/closing_window.h"

#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct WindowCase {
  const char* name;
  ConsoleWindowFacts facts;
  bool closes;
};

// Only a double click gives a window of the program's own with nobody else
// on it; every shell, and every redirection, means someone reads on.
TEST(ClosingWindow, HeldOnlyForAWindowMadeForTheProgramAlone) {
  const std::vector<WindowCase> cases = {
      {"double click", {true, 1, true, true}, true},
      {"cmd or PowerShell", {false, 2, true, true}, false},
      {"a shell that made the window", {true, 2, true, true}, false},
      {"a terminal without a window (Wine)", {false, 1, true, true}, false},
      {"keys from a file", {true, 1, false, true}, false},
      {"output to a file", {true, 1, true, false}, false},
      {"no console at all", {false, 0, false, false}, false},
      {"a count the system could not give", {true, 0, true, true}, false},
  };
  for (const WindowCase& c : cases) {
    EXPECT_EQ(windowClosesWithProgram(c.facts), c.closes) << c.name;
  }
}

}  // namespace
}  // namespace platform
