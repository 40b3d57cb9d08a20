#pragma once
// The fixed texts: the title screen and the help lines.

#include <string>
#include <vector>

namespace platform {
class Console;
}

namespace app {

/// Set during start-up, before the title screen.
struct BuildInfo {
  std::string BuildDate;
  std::string RevisionCode;
};

BuildInfo buildInfo();

/// What the title screen's addresses and credit line name: where the
/// documentation is installed and who maintains the program.
struct Credits {
  /// absolute, e.g. /usr/share/doc/fe5680a; empty: beside the program
  std::string DocDir;
  std::string MaintainerName;
  std::string MaintainerMail;
};

/// As this build was configured (its install prefix, its maintainer).
Credits installedCredits();

/// The eight title lines, then the help lines. Called once, at the top-left
/// corner of a cleared screen; takes rows 1 to 17.
void showTitleScreen(platform::Console& console, const BuildInfo& build);

/// The nine help lines at the cursor; line 5 is written from column 3.
void showHelp(platform::Console& console);

/// The lines as written, for checks: title lines 1-8, help lines 1-9 (help
/// line 5 without the two columns the cursor move puts in front of it).
/// Every line fits in 79 columns, whatever the documentation directory.
std::vector<std::string> titleLines(const BuildInfo& build,
                                    const Credits& credits = installedCredits());
std::vector<std::string> helpLines(const Credits& credits = installedCredits());

}  // namespace app
