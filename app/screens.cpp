#include "app/screens.h"

#include "platform/console.h"

namespace app {

BuildInfo buildInfo() { return BuildInfo{"2008/02/16", "C4"}; }

std::vector<std::string> titleLines(const BuildInfo& build) {
  return {
      "    Test  program to  operate an  FE-5680A  Rubidium Frequency  Standard, the",
      "  version with an internal RS-232 serial control port.  " + build.BuildDate +
          " Revission " + build.RevisionCode,
      "Reference Frequency  is not actually used in the  FE-5680A  but is usefull when",
      "calibrating and  converting the  32 bit  control word  to  decimal frequencies.",
      "      Reference frequency notes: <file:///usr/share/doc/fe5680a/reference.md>",
      "Note! The number input functions are more complex than normal.  They have forth",
      "like functions, including Reverse Polish Notation like the HP RPN calculators.",
      "  The number on top of the stack starts out with the  variable to be changed.",
  };
}

std::vector<std::string> helpLines() {
  return {
      "    Example: 1 2 + cr (3), or (FREQ) 4 + cr (FREQ + 4), 8388608 cr (8388608)",
      "      Written for FE-5680A operators <file:///usr/share/doc/fe5680a/README.md>",
      "           From the fe5680a developers <file:///usr/share/doc/fe5680a/>",
      "                Reports to the local maintainer <root@localhost>",
      "Q  Quit Program         E  Put in EEPROM            _  DEC 4096   +  INC 4096",
      "    F  Frequency Out        R  Reference Freq          -  DEC 256    =  INC 256",
      "      S  Read Parameters      N  Serial Number          {  DEC 16     }  INC 16",
      "        B  Binary 2^23          C  Clear Screen          [  DEC 1      ]  INC 1",
      "          ? Help                                          M  DEC/INC Multiplier",
  };
}

void showTitleScreen(platform::Console& console, const BuildInfo& build) {
  for (const std::string& line : titleLines(build)) {
    console.write(line);
    console.endLine();
  }
  showHelp(console);
}

void showHelp(platform::Console& console) {
  // Line 5 starts the command summary from column 3; the lines after it
  // carry their own indentation, which sets the summary as a staircase.
  const std::vector<std::string> lines = helpLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 4) console.moveToColumn(3);
    console.write(lines[i]);
    console.endLine();
  }
}

}  // namespace app
