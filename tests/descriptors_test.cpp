// The program started with some of its standard descriptors closed, or with
// its screen going away under it: files and the port it opens must never
// stand in for the keyboard or the screen, and a lost screen ends the run
// the normal way.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

struct Closed {
  const char* name;
  std::vector<int> descriptors;
  friend void PrintTo(const Closed& c, std::ostream* out) { *out << c.name; }
};

class ClosedDescriptors : public EndToEnd, public ::testing::WithParamInterface<Closed> {};

// The configuration file's bytes past the first block would be keys if the
// file became descriptor 0: B, four steps up and E. The port would become
// descriptor 1 when that is closed too, and get the title screen.
TEST_P(ClosedDescriptors, AreNeitherKeyboardNorScreen) {
  std::string config(kDefaultConfig);
  config.resize(4096, ' ');
  config += "B]]]]E";
  writeConfig(config);
  ASSERT_TRUE(startSimulator());
  ProgramOptions options;
  const std::vector<int> closed = GetParam().descriptors;
  options.in_child = [closed] {
    for (int fd : closed) ::close(fd);
  };
  Program& run = startProgram(options);
  // A closed keyboard reads as an ended input: the start-up, then the end.
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.dump();
  EXPECT_EQ(simLog(), (std::vector<std::string>{"S", "F=32F0B146SN000001", "S"}));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

INSTANTIATE_TEST_SUITE_P(E2e, ClosedDescriptors,
                         ::testing::Values(Closed{"Stdin", {0}}, Closed{"StdinAndStdout", {0, 1}},
                                           Closed{"All", {0, 1, 2}}),
                         CaseName());

}  // namespace
}  // namespace e2e
