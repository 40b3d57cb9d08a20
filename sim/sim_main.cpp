// fe5680a-sim: an FE-5680A on a pseudo-terminal, for tests and demos.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/background.h"
#include "sim/device.h"
#include "sim/eeprom.h"
#include "sim/options.h"
#include "sim/pty_server.h"
#include "sim/standard_descriptors.h"

namespace {

// What --help and --version print; a text that could not be written (a full
// disk, say) is no success.
int printOnStdout(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  std::cerr << "fe5680a-sim: standard output: write error\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Without /dev/null there is nothing safe to print with.
  const sim::StandardDescriptors standard = sim::fillStandardDescriptors();
  if (!standard.filled) return 1;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const sim::ParsedOptions parsed = sim::parseOptions(args);
  if (!parsed.options) {
    std::cerr << "fe5680a-sim: " << parsed.error << "\nTry 'fe5680a-sim --help'.\n";
    return 2;
  }
  const sim::Options& options = *parsed.options;
  // The PID is the only way to stop a simulator in the background: with
  // nowhere to print it, none is started.
  if (options.background && standard.outputWasClosed) {
    std::cerr << "fe5680a-sim: --background needs standard output open: the PID goes there\n"
                 "Try 'fe5680a-sim --help'.\n";
    return 2;
  }
  if (options.help) return printOnStdout(sim::helpText());
  if (options.version) return printOnStdout(sim::versionText());

  sim::DeviceState initial = options.initial;
  sim::Device::Store store;
  if (options.eepromPath) {
    const std::string path = *options.eepromPath;
    const sim::EepromLoad load = sim::loadEeprom(path);
    if (load.kind == sim::EepromLoad::Kind::Failed) {
      std::cerr << "fe5680a-sim: " << load.reason << '\n';
      return 1;
    }
    if (load.kind == sim::EepromLoad::Kind::Loaded) initial = load.state;
    store = [path](const sim::DeviceState& state) {
      std::string why;
      if (sim::saveEeprom(path, state, why)) return true;
      std::cerr << "fe5680a-sim: " << why << '\n';
      return false;
    };
  }

  // In the background the starting process waits only for the link; it
  // hears of the child's failures through their shared stderr.
  int readyFd = -1;
  if (options.background) {
    const sim::Detached detached = sim::detach(std::cout, std::cerr);
    if (!detached.inChild) return detached.exitStatus;
    readyFd = detached.readyFd;
  }
  const sim::ReadyNotice ready = [readyFd](const std::string& terminalPath) {
    if (readyFd >= 0) return sim::announceReady(readyFd, std::cerr);
    std::cout << terminalPath << std::endl;
    return true;
  };

  sim::Device device(initial, options.behaviour, store);
  const sim::ServerSettings settings{options.linkPath, options.logPath, options.pace,
                                     options.replyDelay};
  return sim::serve(settings, device, ready, std::cerr);
}
