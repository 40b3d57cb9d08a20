#pragma once
// The fixed texts: the title screen, the help lines and the command loop's
// own message.

#include <string>
#include <string_view>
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

/// The message line, from column 2, that stands in the command loop in place
/// of a paste: pasted text is dropped whole, none of it taken as keys.
inline constexpr std::string_view kPasteRefused = "Pasted text is not taken as keys: nothing sent";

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

/// What the running program shows: installedCredits(), with the source
/// tree's documents in place of the installed ones while the program runs
/// from its build tree (where the build's marker, kSourceTreeMarker, stands
/// beside it and names an absolute directory); an installed or copied
/// program, or any other executable such as a test program, has none.
Credits programCredits();

/// The eight title lines, then the help lines, with programCredits(). Called
/// once, at the top-left corner of a cleared screen; takes rows 1 to 17.
void showTitleScreen(platform::Console& console, const BuildInfo& build);

/// The help lines at the cursor, each from its own column, with
/// programCredits().
void showHelp(platform::Console& console);

/// A line of the help screen and the column it is written from; 0: where
/// the cursor stands (behind the echo of "?", or column 1 of a new row).
struct ScreenLine {
  std::string text;
  int column = 0;
};

/// The help lines as showHelp writes them, the one source of their texts.
/// The command summary starts from column 3 and its lines carry their own
/// indentation, which sets it as a staircase.
std::vector<ScreenLine> helpScreen(const Credits& credits = installedCredits());

/// The lines as written, for checks: the title lines, and the help lines'
/// texts (without the columns a cursor move puts in front of one). Every
/// line fits in 79 columns, whatever the documentation directory.
std::vector<std::string> titleLines(const BuildInfo& build,
                                    const Credits& credits = installedCredits());
std::vector<std::string> helpLines(const Credits& credits = installedCredits());

}  // namespace app
