#include "app/screens.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "app/command_loop.h"
#include "app/documents.h"
#include "platform/console.h"
#include "platform/executable_path.h"
#include "platform/text_file.h"

namespace app {

namespace {

constexpr std::size_t kWidth = 79;  // no line wraps on an 80-column screen

// The manual page stands where a file address would not fit.
constexpr std::string_view kShortAddress = "man:fe5680a(1)";

// Help line 4: 16 blanks, then the mail address in angle brackets at least.
constexpr std::size_t kMaintainerIndent = 16;
static_assert(kMaintainerIndent + sizeof(FE5680A_MAINTAINER_EMAIL) - 1 + 2 <= kWidth,
              "FE5680A_MAINTAINER_EMAIL is too long for the title screen's credit line");

/// `path` as the path of a file URL: bytes other than letters, digits and
/// "/-._~" are percent-encoded, so a blank or a non-ASCII byte in the install
/// prefix still gives a valid address of printable characters.
std::string urlPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || std::string_view("/-._~").find(c) !=
                                                           std::string_view::npos;
    if (plain) {
      text += c;
    } else {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  return text;
}

/// `indent` blanks, `wording`, then in angle brackets the file address of
/// `file` in the documentation directory, or the manual page's address when
/// that line would be wider than the screen or the directory is not absolute.
/// Without a directory the documents stand beside the program as text files
/// (reference.md is reference.txt there), and the line says so.
std::string documentLine(std::size_t indent, std::string_view wording, const Credits& credits,
                         std::string_view file) {
  std::string start(indent, ' ');
  start.append(wording).append(" <");
  if (credits.DocDir.empty()) {
    if (file.empty()) return start.append("the folder of fe5680a.exe>");
    const std::string_view stem = file.substr(0, file.rfind('.'));
    return start.append(stem).append(".txt beside fe5680a.exe>");
  }
  if (credits.DocDir.starts_with('/')) {
    std::string line = start;
    line.append("file://").append(urlPath(credits.DocDir)).append("/").append(file).append(">");
    if (line.size() <= kWidth) return line;
  }
  return start.append(kShortAddress).append(">");
}

/// Help line 4: who maintains the program, with the mail address; the name is
/// left out when it would make the line too wide.
std::string maintainerLine(const Credits& credits) {
  const std::string indent(kMaintainerIndent, ' ');
  const std::string mail = "<" + credits.MaintainerMail + ">";
  for (const std::string& line :
       {indent + "Maintained by " + credits.MaintainerName + " " + mail,
        indent + "Maintained by " + mail}) {
    if (line.size() <= kWidth) return line;
  }
  return indent + mail;
}

/// The command summary, drawn from the key table: each key with its label at
/// the place its row gives. The first line is written from its first key's
/// column; the others start in column 1 and carry their own indentation,
/// which sets the summary as a staircase.
std::vector<ScreenLine> commandSummary() {
  std::vector<const KeyRow*> rows;
  for (const KeyRow& row : keyTable()) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](const KeyRow* a, const KeyRow* b) {
    return a->help.line != b->help.line ? a->help.line < b->help.line
                                        : a->help.column < b->help.column;
  });
  std::vector<ScreenLine> lines;
  int at = 1;  // the column the next character of the current line goes to
  for (const KeyRow* row : rows) {
    while (static_cast<int>(lines.size()) <= row->help.line) {
      const bool first = lines.empty();
      lines.push_back({"", first ? row->help.column : 0});
      at = first ? row->help.column : 1;
    }
    std::string& text = lines.back().text;
    text.append(static_cast<std::size_t>(std::max(row->help.column - at, 0)), ' ');
    text.append(row->key).append(row->help.label);
    at = row->help.column + static_cast<int>(row->key.size() + row->help.label.size());
  }
  return lines;
}

}  // namespace

BuildInfo buildInfo() { return BuildInfo{"2008/02/16", "C4"}; }

// The build defines these from its install prefix (or its zip) and its
// maintainer (see app/CMakeLists.txt).
Credits installedCredits() {
  return Credits{kDocumentDirectory, FE5680A_MAINTAINER_NAME, FE5680A_MAINTAINER_EMAIL};
}

// The marker's first line, when a marker stands beside the running program.
Credits programCredits() {
  Credits credits = installedCredits();
  const std::string running = platform::executablePath();
  if (running.empty()) return credits;
  const std::filesystem::path marker = std::filesystem::path(running).parent_path() / kSourceTreeMarker;
  platform::TextFileResult opened = platform::openTextFile(marker.string());
  if (!opened.file) return credits;
  constexpr std::size_t kLongest = 4096;
  std::string directory;
  for (int c = opened.file->next(); c >= 0 && c != '\n' && directory.size() < kLongest;
       c = opened.file->next()) {
    directory += static_cast<char>(c);
  }
  if (directory.starts_with('/')) credits.DocDir = directory;
  return credits;
}

std::vector<std::string> titleLines(const BuildInfo& build, const Credits& credits) {
  return {
      "    Test  program to  operate an  FE-5680A  Rubidium Frequency  Standard, the",
      "  version with an internal RS-232 serial control port.  " + build.BuildDate +
          " Revission " + build.RevisionCode,
      "Reference Frequency  is not actually used in the  FE-5680A  but is usefull when",
      "calibrating and  converting the  32 bit  control word  to  decimal frequencies.",
      documentLine(6, "Reference frequency:", credits, "reference.md"),
      "Note! The number input functions are more complex than normal.  They have forth",
      "like functions, including Reverse Polish Notation like the HP RPN calculators.",
      "  The number on top of the stack starts out with the  variable to be changed.",
  };
}

std::vector<ScreenLine> helpScreen(const Credits& credits) {
  std::vector<ScreenLine> lines = {
      {"    Example: 1 2 + cr (3), or (FREQ) 4 + cr (FREQ + 4), 8388608 cr (8388608)"},
      {documentLine(6, "For FE-5680A operators", credits, "README.md")},
      {documentLine(11, "From the fe5680a developers", credits, "")},
      {maintainerLine(credits)},
  };
  for (ScreenLine& line : commandSummary()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> helpLines(const Credits& credits) {
  std::vector<std::string> lines;
  for (ScreenLine& line : helpScreen(credits)) lines.push_back(std::move(line.text));
  return lines;
}

void showTitleScreen(platform::Console& console, const BuildInfo& build) {
  for (const std::string& line : titleLines(build, programCredits())) {
    console.write(line);
    console.endLine();
  }
  showHelp(console);
}

void showHelp(platform::Console& console) {
  for (const ScreenLine& line : helpScreen(programCredits())) {
    if (line.column > 0) console.moveToColumn(line.column);
    console.write(line.text);
    console.endLine();
  }
}

}  // namespace app
