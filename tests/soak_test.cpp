// Soak: 10,000 status queries and step keys at full speed through the
// simulator. The program must stay in step with the device the whole way
// (every status line shows the word the device was last sent, the step
// commands carry exactly the words the keys ask for), and its memory must
// not grow with the number of commands.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness.h"

namespace e2e {
namespace {

constexpr int kKeys = 10'000;
constexpr int kWarmUpKeys = 100;
constexpr int kBatch = 250;  // typed at once; well inside the terminal's buffer
constexpr long kAllowedGrowthKiB = 64;
constexpr std::uint32_t kStartWord = 0x32F0B146;  // 10 MHz at 50255000 Hz
constexpr double kReference = 50255000.0;

struct Key {
  char text;
  int delta;  ///< word units; 0 for the status query
};
constexpr Key kKeyTable[] = {{'S', 0},   {']', 1},    {'[', -1},   {'}', 16},   {'{', -16},
                             {'=', 256}, {'-', -256}, {'+', 4096}, {'_', -4096}};

/// Resident memory of a process in KiB, from /proc/<pid>/status.
std::optional<long> residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    long kib = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kib) == 1) return kib;
  }
  return std::nullopt;
}

std::string hexWord(std::uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", word);
  return text;
}

/// One status line as the program wrote it: the reported word (positions
/// 23-30 of the status item) and the word shown at the end of the line.
struct StatusSeen {
  std::string reported;
  std::string shown;
};

/// Every status line in the program's output, in order. A status line is
/// written from column 2 ("\x1b[2G") and ends with " hex" and a line end.
std::vector<StatusSeen> statusLinesIn(const std::string& output) {
  static constexpr std::string_view kEnd = " hex\r\n";
  static constexpr std::string_view kColumn2 = "\x1b[2G";
  std::vector<StatusSeen> lines;
  for (size_t end = output.find(kEnd); end != std::string::npos; end = output.find(kEnd, end + 1)) {
    const size_t start = output.rfind(kColumn2, end);
    if (start == std::string::npos || end < start + kColumn2.size() + 1 + 30 + 8) {
      lines.push_back({"<unreadable>", "<unreadable>"});
      continue;
    }
    const std::string_view statusText =
        std::string_view(output).substr(start + kColumn2.size() + 1);  // after the blank
    lines.push_back({std::string(statusText.substr(22, 8)), output.substr(end - 8, 8)});
  }
  return lines;
}

/// For a program built with AddressSanitizer: freed memory is held back
/// (quarantined) and stack frames can live on the heap (to catch late uses of
/// either), so the resident size grows with every call and allocation.
/// Measuring the program's own memory needs both off; every other check stays
/// on. Without the sanitizer the variable is not read.
class SanitizerHoldingNothingBack {
 public:
  SanitizerHoldingNothingBack() {
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options != nullptr) saved_ = options;
    const std::string changed = (saved_ ? *saved_ + ":" : std::string()) +
                                "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:"
                                "detect_stack_use_after_return=0";
    ::setenv("ASAN_OPTIONS", changed.c_str(), 1);
  }
  ~SanitizerHoldingNothingBack() {
    if (saved_) {
      ::setenv("ASAN_OPTIONS", saved_->c_str(), 1);
    } else {
      ::unsetenv("ASAN_OPTIONS");
    }
  }
  SanitizerHoldingNothingBack(const SanitizerHoldingNothingBack&) = delete;
  SanitizerHoldingNothingBack& operator=(const SanitizerHoldingNothingBack&) = delete;

 private:
  std::optional<std::string> saved_;
};

class Soak : public EndToEnd {
 protected:
  SanitizerHoldingNothingBack sanitizerSettings_;  // before the program starts
};

TEST_F(Soak, TenThousandCommandsStayInStepAndInConstantMemory) {
  writeConfig();
  ASSERT_TRUE(startSimulator());
  Program& run = startProgram();
  ASSERT_TRUE(run.waitForStatusLines(2));

  // A fixed random walk over the step keys and "S".
  std::mt19937 random(5680);
  std::uniform_int_distribution<size_t> pick(0, std::size(kKeyTable) - 1);
  std::string keys;
  std::vector<std::string> expectedSteps;  // the "F=" words, in order
  std::uint32_t word = kStartWord;
  for (int i = 0; i < kKeys; ++i) {
    const Key& key = kKeyTable[pick(random)];
    keys += key.text;
    if (key.delta != 0) {
      word = static_cast<std::uint32_t>(static_cast<std::int64_t>(word) + key.delta);
      expectedSteps.push_back("F=" + hexWord(word) + "SN000001");
    }
  }

  std::optional<long> warmedUp;
  for (size_t done = 0; done < keys.size();) {
    const size_t batch =
        std::min<size_t>(done < kWarmUpKeys ? kWarmUpKeys : kBatch, keys.size() - done);
    run.type(std::string_view(keys).substr(done, batch));
    done += batch;
    // Each key ends with its own status line.
    ASSERT_TRUE(run.waitForStatusLines(2 + done, 20s)) << "after " << done << " keys";
    if (done == kWarmUpKeys) warmedUp = residentKiB(run.pid());
  }
  const std::optional<long> finished = residentKiB(run.pid());
  ASSERT_TRUE(warmedUp && finished);
  RecordProperty("resident_kib_after_warm_up", std::to_string(*warmedUp));
  RecordProperty("resident_kib_at_the_end", std::to_string(*finished));
  EXPECT_LE(*finished - *warmedUp, kAllowedGrowthKiB)
      << "resident memory after " << kWarmUpKeys << " keys: " << *warmedUp << " KiB, after "
      << kKeys << ": " << *finished << " KiB";

  // The device's log: the start-up, then one "S" per key and one "F=" per
  // step key, each step with the word the walk gives.
  const std::vector<std::string> log = simLog();
  ASSERT_GE(log.size(), 3u);
  std::vector<std::string> steps;
  for (size_t i = 3; i < log.size(); ++i) {
    if (log[i] != "S") steps.push_back(log[i]);
  }
  EXPECT_EQ(steps, expectedSteps);
  EXPECT_EQ(static_cast<long>(std::count(log.begin(), log.end(), "S")), 2 + kKeys);

  // Every status line reports the word the device was last sent.
  const std::vector<StatusSeen> seen = statusLinesIn(run.output());
  ASSERT_EQ(seen.size(), static_cast<size_t>(2 + kKeys));
  std::string deviceWord = hexWord(kStartWord);
  size_t query = 0;
  int mismatches = 0;
  for (const std::string& command : log) {
    if (command.starts_with("F=")) {
      deviceWord = command.substr(2, 8);
      continue;
    }
    const StatusSeen& line = seen[query++];
    if ((line.reported != deviceWord || line.shown != deviceWord) && ++mismatches <= 5) {
      ADD_FAILURE() << "status line " << query << " shows " << line.reported << " / " << line.shown
                    << ", the device holds " << deviceWord;
    }
  }
  EXPECT_EQ(mismatches, 0);

  // The last status line, exactly.
  char frequency[32];
  std::snprintf(frequency, sizeof frequency, "%15.6f",
                static_cast<double>(word) / 4294967296.0 * kReference);
  const std::string expectedLast = std::string(1, keys.back()) +
                                   " R=50255000.000000Hz F=" + hexWord(word) + "SN000001        " +
                                   frequency + " Hz " + hexWord(word) + " hex";
  EXPECT_EQ(run.row(run.cursor().row - 1), expectedLast) << run.dump();

  run.type("Q");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.termiosAfter(), run.termiosBefore());
}

}  // namespace
}  // namespace e2e
