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

/// The eight title lines, then the help lines. Called once, at the top-left
/// corner of a cleared screen; takes rows 1 to 17.
void showTitleScreen(platform::Console& console, const BuildInfo& build);

/// The nine help lines at the cursor; line 5 is written from column 3.
void showHelp(platform::Console& console);

/// The lines as written, for checks: title lines 1-8, help lines 1-9 (help
/// line 5 without the two columns the cursor move puts in front of it).
std::vector<std::string> titleLines(const BuildInfo& build);
std::vector<std::string> helpLines();

}  // namespace app
