// The copies of the program's lists in the documents, checked against their
// one source: the manual page's word list and the fuzzer's dictionary hold
// exactly the words of the family tables (the guide is checked by
// number_entry_examples_test.cpp); the manual's KEYS and the README's key
// table exactly the keys of the key table, and both the keyboard's messages;
// the manual's COMMAND MODE, its OPTIONS, --help, the completion script and
// the scripting guide's table exactly the command and option rows, with what
// each row says of its argument, the device and its output. So a new word,
// key, command or option cannot be left out of any of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/command_loop.h"
#include "app/screens.h"
#include "link/number_input.h"
#include "numentry/entry_words.h"

namespace {

std::vector<std::string> linesOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> dictionaryNames() {
  std::set<std::string> names;
  for (const numentry::Word& word : numentry::dictionary()) names.emplace(word.name);
  return names;
}

std::vector<std::string> fieldsOf(std::string_view text) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(text)};
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// A roff text as printed: "\-" is a minus, "\e" a backslash, "\&" nothing.
std::string unescapedRoff(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == '-') plain += '-';
    else if (next == 'e') plain += '\\';
    else if (next != '&') plain += std::string{'\\', next};
  }
  return plain;
}

// The macro's arguments, split as roff does: at blanks, except inside
// double quotes.
std::vector<std::string> roffArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      arguments.emplace_back(text.substr(i + 1, close == std::string_view::npos ? close : close - i - 1));
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      const std::size_t end = std::min(text.find(' ', i), text.size());
      arguments.emplace_back(text.substr(i, end - i));
      i = end;
    }
  }
  return arguments;
}

// The bold texts of one line: the arguments of .B and the bold ones of .BR,
// .BI and .RB; none for any other line.
std::vector<std::string> boldOf(std::string_view line) {
  std::size_t firstBold = 0;  // of the macro's arguments, the first that is bold
  std::size_t step = 1;       // and every how many
  if (line.starts_with(".B ")) {
  } else if (line.starts_with(".BR ") || line.starts_with(".BI ")) {
    step = 2;
  } else if (line.starts_with(".RB ")) {
    firstBold = 1;
    step = 2;
  } else {
    return {};
  }
  const std::vector<std::string> arguments = roffArguments(line.substr(line.find(' ') + 1));
  std::vector<std::string> bold;
  for (std::size_t i = firstBold; i < arguments.size(); i += step) {
    for (const std::string& field : fieldsOf(unescapedRoff(arguments[i]))) bold.push_back(field);
  }
  return bold;
}

// The bold words of the manual's list: from "The words, by family:" to the
// next paragraph.
std::set<std::string> manualWords(const std::vector<std::string>& page) {
  std::set<std::string> words;
  bool inList = false;
  for (const std::string& line : page) {
    if (line == "The words, by family:") {
      inList = true;
      continue;
    }
    if (!inList) continue;
    if (line == ".PP" || line.starts_with(".SH")) break;
    for (const std::string& word : boldOf(line)) words.insert(word);
  }
  EXPECT_TRUE(inList) << "the manual has no line \"The words, by family:\"";
  return words;
}

// The bold tags of the .TP entries in the manual's section `section`; with
// `firstOnly`, each tag's first bold word (a command, not its argument).
std::set<std::string> manualTags(const std::vector<std::string>& page, std::string_view section,
                                 bool firstOnly = false) {
  std::set<std::string> tags;
  bool inSection = false;
  bool tag = false;  // the line after .TP
  for (const std::string& line : page) {
    if (line.starts_with(".SH")) {
      if (inSection) break;
      inSection = line == ".SH " + std::string(section);
      continue;
    }
    if (!inSection) continue;
    if (tag) {
      const std::vector<std::string> bold = boldOf(line);
      for (std::size_t i = 0; i < bold.size() && !(firstOnly && i > 0); ++i) tags.insert(bold[i]);
    }
    tag = line == ".TP";
  }
  EXPECT_TRUE(inSection) << "the manual has no section " << section;
  return tags;
}

std::set<std::string> manualKeys(const std::vector<std::string>& page) { return manualTags(page, "KEYS"); }

// The code spans of the first cells of the Markdown table whose header row
// starts with `header`; with `firstWord`, each span's first word.
std::set<std::string> firstCells(const std::vector<std::string>& text, std::string_view header,
                                 bool firstWord = false) {
  std::set<std::string> cells;
  bool inTable = false;
  bool found = false;
  for (const std::string& line : text) {
    if (!inTable) {
      inTable = found = found || line.starts_with(header);
      continue;
    }
    if (!line.starts_with("|")) break;
    if (line.starts_with("|-") || line.starts_with("| -")) continue;
    const std::string cell = line.substr(1, line.find(" |", 1));
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string span = cell.substr(open + 1, close - open - 1);
      cells.insert(firstWord ? span.substr(0, span.find(' ')) : span);
      open = close + 1;
    }
  }
  EXPECT_TRUE(found) << "no table with the header \"" << header << "\"";
  return cells;
}

std::set<std::string> readmeKeys(const std::vector<std::string>& readme) {
  return firstCells(readme, "| Key | Does |");
}

// The command words of the usage text: the first word of each line under
// "Commands:" that starts with two blanks and a letter.
std::set<std::string> usageCommands(const std::string& usage) {
  std::set<std::string> commands;
  std::istringstream in(usage);
  bool inList = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Commands:") {
      inList = true;
    } else if (inList && line.empty()) {
      break;
    } else if (inList && line.size() > 2 && line.starts_with("  ") && line[2] != ' ') {
      commands.insert(line.substr(2, line.find(' ', 2) - 2));
    } else if (inList && !line.starts_with("  ")) {
      break;
    }
  }
  return commands;
}

// The words of the completion script's `local commands="..."`.
std::set<std::string> completionCommands(const std::vector<std::string>& script) {
  std::set<std::string> commands;
  constexpr std::string_view kStart = "local commands=\"";
  for (const std::string& line : script) {
    const std::size_t at = line.find(kStart);
    if (at == std::string::npos) continue;
    const std::size_t end = line.find('"', at + kStart.size());
    for (const std::string& word : fieldsOf(line.substr(at + kStart.size(), end - at - kStart.size())))
      commands.insert(word);
  }
  return commands;
}

std::set<std::string> commandWords() {
  std::set<std::string> words;
  for (const app::CommandRow& row : app::kCommandRows) words.emplace(row.word);
  return words;
}

// Each command as the usage heads it, "set EXPR", "backup [FILE]"; with
// `small`, its argument in small letters as the manual writes it.
std::set<std::string> commandHeads(bool small) {
  std::set<std::string> heads;
  for (const app::CommandRow& row : app::kCommandRows) {
    std::string head(row.word);
    if (!row.argumentName.empty()) {
      head += ' ';
      for (char c : row.argumentName) head += small && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    heads.insert(head);
  }
  return heads;
}

// The whole tags of the .TP entries in the manual's section `section`, as
// printed: every argument of the macro, font changes dropped, one blank
// between words (".BI set \" expr\"" is "set expr").
std::set<std::string> manualWholeTags(const std::vector<std::string>& page, std::string_view section) {
  std::set<std::string> tags;
  bool inSection = false;
  bool tag = false;
  for (const std::string& line : page) {
    if (line.starts_with(".SH")) {
      if (inSection) break;
      inSection = line == ".SH " + std::string(section);
      continue;
    }
    if (!inSection) continue;
    if (tag && line.starts_with(".")) {
      std::string text;
      for (const std::string& argument : roffArguments(line.substr(line.find(' ') + 1))) text += argument;
      for (const char* font : {"\\fI", "\\fB", "\\fR", "\\fP"}) {
        for (std::size_t at = text.find(font); at != std::string::npos; at = text.find(font)) text.erase(at, 3);
      }
      std::string joined;
      for (const std::string& field : fieldsOf(unescapedRoff(text))) joined += (joined.empty() ? "" : " ") + field;
      tags.insert(joined);
    }
    tag = line == ".TP";
  }
  EXPECT_TRUE(inSection) << "the manual has no section " << section;
  return tags;
}

// The cells of each body row of the Markdown table whose header row starts
// with `header`, each cell without its blanks around it.
std::vector<std::vector<std::string>> tableCells(const std::vector<std::string>& text, std::string_view header) {
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (const std::string& line : text) {
    if (!inTable) {
      inTable = line.starts_with(header);
      continue;
    }
    if (!line.starts_with("|")) break;
    if (line.starts_with("|-") || line.starts_with("| -")) continue;
    std::vector<std::string> cells;
    for (std::size_t start = 1, bar; (bar = line.find(" |", start)) != std::string::npos; start = bar + 2) {
      std::string cell = line.substr(start, bar - start);
      cell.erase(0, cell.find_first_not_of(' '));
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  EXPECT_TRUE(inTable) << "no table with the header \"" << header << "\"";
  return rows;
}

// The keys a reader must find: every row's key, and an alternate that is
// not just the small letter of it (the lists say once that letters work in
// either case).
std::set<std::string> tableKeys() {
  std::set<std::string> keys;
  for (const app::KeyRow& row : app::keyTable()) {
    keys.emplace(row.key);
    const bool smallLetter = row.alternate.size() == 1 && row.key.size() == 1 &&
                             row.alternate[0] >= 'a' && row.alternate[0] <= 'z' &&
                             row.alternate[0] - 'a' + 'A' == row.key[0];
    if (!row.alternate.empty() && !smallLetter) keys.emplace(row.alternate);
  }
  return keys;
}

// A libFuzzer dictionary entry's bytes: "\\", "\"" and "\xHH" escapes.
std::string unescapedEntry(std::string_view quoted) {
  std::string bytes;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      bytes += quoted[i];
    } else if (quoted[i + 1] == 'x' && i + 3 < quoted.size()) {
      bytes += static_cast<char>(std::stoi(std::string(quoted.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += quoted[++i];
    }
  }
  return bytes;
}

// The dictionary's words are its entries that end in the blank after a
// token; the number forms and line items have none.
std::set<std::string> fuzzWords(const std::vector<std::string>& dict) {
  std::set<std::string> words;
  for (const std::string& line : dict) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (line.starts_with('#') || open == std::string::npos || close <= open) continue;
    const std::string entry = unescapedEntry(std::string_view(line).substr(open + 1, close - open - 1));
    if (entry.size() > 1 && entry.back() == ' ') words.insert(entry.substr(0, entry.size() - 1));
  }
  return words;
}

// Names the entries the list lacks and those in it that the table has not.
::testing::AssertionResult sameEntries(const std::set<std::string>& listed, const std::set<std::string>& words,
                                       std::string_view where) {
  std::string missing, extra;
  for (const std::string& word : words) {
    if (!listed.contains(word)) missing += " " + word;
  }
  for (const std::string& name : listed) {
    if (!words.contains(name)) extra += " " + name;
  }
  if (missing.empty() && extra.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << where << ": missing:" << missing << "; not in the table:" << extra;
}

TEST(WordLists, ManualPageNamesExactlyTheDictionary) {
  EXPECT_TRUE(sameEntries(manualWords(linesOf(FE5680A_MANUAL)), dictionaryNames(),
                        std::string("the word list under NUMBER ENTRY in ") + FE5680A_MANUAL));
}

TEST(WordLists, FuzzDictionaryHoldsExactlyTheDictionary) {
  EXPECT_TRUE(sameEntries(fuzzWords(linesOf(FE5680A_FUZZ_DICTIONARY)), dictionaryNames(),
                        std::string("the entries ending in a blank in ") + FE5680A_FUZZ_DICTIONARY));
}

TEST(KeyLists, ManualPageNamesExactlyTheKeyTable) {
  EXPECT_TRUE(sameEntries(manualKeys(linesOf(FE5680A_MANUAL)), tableKeys(),
                          std::string("the KEYS section of ") + FE5680A_MANUAL));
}

TEST(KeyLists, ReadmeNamesExactlyTheKeyTable) {
  EXPECT_TRUE(sameEntries(readmeKeys(linesOf(FE5680A_README)), tableKeys(),
                          std::string("the key table in ") + FE5680A_README));
}

// The keyboard's own messages, a paste refused and an entry abandoned, as
// the program writes them: listed under DIAGNOSTICS and said in the README.
TEST(MessageLists, ManualAndReadmeHoldTheKeyboardsMessages) {
  // The tags of DIAGNOSTICS, each whole: a message is one tag.
  std::set<std::string> diagnostics;
  bool inSection = false;
  bool tag = false;
  for (const std::string& line : linesOf(FE5680A_MANUAL)) {
    if (line.starts_with(".SH")) inSection = line == ".SH DIAGNOSTICS";
    if (inSection && tag && line.starts_with(".B ")) {
      std::string text;
      for (const std::string& argument : roffArguments(line.substr(3))) {
        if (!text.empty()) text += ' ';
        text += unescapedRoff(argument);
      }
      diagnostics.insert(text);
    }
    tag = line == ".TP";
  }
  std::string readme;
  for (const std::string& line : linesOf(FE5680A_README)) readme += line + " ";
  for (std::string_view message : {app::kPasteRefused, devicelink::kEntryAbandoned}) {
    EXPECT_TRUE(diagnostics.contains(std::string(message)))
        << "\"" << message << "\" is no message under DIAGNOSTICS in " << FE5680A_MANUAL;
    EXPECT_NE(readme.find(message), std::string::npos) << "\"" << message << "\" in " << FE5680A_README;
  }
}

TEST(KeyLists, ReadersSeeEveryKeyAndOnlyKeys) {
  const std::vector<std::string> page = {
      ".SH DESCRIPTION", ".TP", ".B X", ".SH KEYS", "Letters work in either case.", ".TP", ".B S",
      "Read the status, see", ".BR \"STATUS LINE\" .", ".TP", ".BR + \" \" = \" \" \\- \" \" ]",
      "text", ".TP", ".BR ? \" or \" /", ".PP", ".B NOTAKEY", ".SH OPTIONS", ".TP", ".B \\-\\-help"};
  EXPECT_EQ(manualKeys(page), (std::set<std::string>{"S", "+", "=", "-", "]", "?", "/"}));
  const std::vector<std::string> readme = {"| Port | Does |", "| `X` | not here |", "", "## Keys", "",
                                           "| Key | Does |", "|---|---|", "| `S` | read `it` |",
                                           "| `+` `=` | up |", "| `?` or `/` | help |", "",
                                           "| `Y` | not here |"};
  EXPECT_EQ(readmeKeys(readme), (std::set<std::string>{"S", "+", "=", "?", "/"}));
}

TEST(CommandLists, EveryListNamesExactlyTheCommandTable) {
  EXPECT_TRUE(sameEntries(manualTags(linesOf(FE5680A_MANUAL), "COMMAND MODE", true), commandWords(),
                          std::string("the COMMAND MODE section of ") + FE5680A_MANUAL));
  EXPECT_TRUE(sameEntries(usageCommands(app::usageText()), commandWords(), "the commands of --help"));
  EXPECT_TRUE(sameEntries(completionCommands(linesOf(FE5680A_COMPLETION)), commandWords(),
                          std::string("the commands of ") + FE5680A_COMPLETION));
  EXPECT_TRUE(sameEntries(firstCells(linesOf(FE5680A_SCRIPTING_GUIDE), "| Command | Sent to the device |", true), commandWords(),
                          std::string("the command table in ") + FE5680A_SCRIPTING_GUIDE));
}

// The manual and the scripting guide head each command as its row does,
// and the guide's Printed column says a status line where the row prints one.
TEST(CommandLists, DocumentsShowEachCommandAsItsRow) {
  EXPECT_TRUE(sameEntries(manualWholeTags(linesOf(FE5680A_MANUAL), "COMMAND MODE"), commandHeads(true),
                          std::string("the tags of COMMAND MODE in ") + FE5680A_MANUAL));
  constexpr std::string_view kHeader = "| Command | Sent to the device | Printed |";
  EXPECT_TRUE(sameEntries(firstCells(linesOf(FE5680A_SCRIPTING_GUIDE), kHeader), commandHeads(false),
                          std::string("the first cells of the command table in ") + FE5680A_SCRIPTING_GUIDE));
  for (const std::vector<std::string>& cells : tableCells(linesOf(FE5680A_SCRIPTING_GUIDE), kHeader)) {
    ASSERT_EQ(cells.size(), 3u) << cells.front();
    const std::string word = cells.front().substr(1, cells.front().find_first_of(" `", 1) - 1);
    const app::CommandRow* row = nullptr;
    for (const app::CommandRow& candidate : app::kCommandRows) {
      if (candidate.word == word) row = &candidate;
    }
    if (row == nullptr) continue;  // named by the check above
    EXPECT_EQ(cells[2].starts_with("the status line"), row->prints == app::Output::StatusLine)
        << FE5680A_SCRIPTING_GUIDE << ", the row of " << word << ": Printed is \"" << cells[2] << "\"";
  }
}

// The commands whose words `select` picks.
std::set<std::string> commandsWhere(bool (*select)(const app::CommandRow&)) {
  std::set<std::string> words;
  for (const app::CommandRow& row : app::kCommandRows) {
    if (select(row)) words.emplace(row.word);
  }
  return words;
}

// The bold words of the manual's option entry tagged `tag`, from its
// "With ..." line to the line that ends in ":" (".BR restore :").
std::set<std::string> manualOptionCommands(const std::vector<std::string>& page, std::string_view tag) {
  std::set<std::string> words;
  bool inEntry = false;
  bool found = false;
  for (std::size_t i = 0; i + 1 < page.size(); ++i) {
    if (!inEntry) {
      inEntry = i > 0 && page[i - 1] == ".TP" && page[i] == tag && page[i + 1].starts_with("With");
      found = found || inEntry;
      continue;
    }
    for (const std::string& word : boldOf(page[i])) words.insert(word);
    if (page[i].ends_with(":")) break;
  }
  EXPECT_TRUE(found) << "no entry " << tag << " with a line \"With ...\" after it";
  return words;
}

// The code spans of the paragraph that starts with `start`, up to `end`,
// after the first span (the option itself).
std::set<std::string> guideSentenceSpans(const std::vector<std::string>& text, std::string_view start,
                                         std::string_view end) {
  std::string paragraph;
  for (const std::string& line : text) {
    if (paragraph.empty() && !line.starts_with(start)) continue;
    if (line.empty()) break;
    paragraph += line + " ";
  }
  EXPECT_FALSE(paragraph.empty()) << "no paragraph that starts with " << start;
  if (paragraph.empty()) return {};
  paragraph = paragraph.substr(start.size(), paragraph.find(end) - start.size());
  std::set<std::string> spans;
  for (std::size_t open = paragraph.find('`'); open != std::string::npos; open = paragraph.find('`', open)) {
    const std::size_t close = paragraph.find('`', open + 1);
    if (close == std::string::npos) break;
    spans.insert(paragraph.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return spans;
}

// What the manual and the guide say --dry-run and --json go with is what the
// rows say: the commands that change the device, and the device commands
// that print something else than the status line.
TEST(CommandLists, OptionsGoWithTheCommandsTheRowsSay) {
  const std::set<std::string> changing = commandsWhere([](const app::CommandRow& row) { return row.changesDevice; });
  EXPECT_TRUE(sameEntries(manualOptionCommands(linesOf(FE5680A_MANUAL), ".B \\-\\-dry\\-run"), changing,
                          std::string("the commands of --dry-run under OPTIONS in ") + FE5680A_MANUAL));
  EXPECT_TRUE(sameEntries(guideSentenceSpans(linesOf(FE5680A_SCRIPTING_GUIDE), "`--dry-run` runs ", " up to the"),
                          changing, std::string("the commands --dry-run runs in ") + FE5680A_SCRIPTING_GUIDE));
  EXPECT_TRUE(sameEntries(manualOptionCommands(linesOf(FE5680A_MANUAL), ".B \\-\\-json"),
                          commandsWhere([](const app::CommandRow& row) {
                            return row.takesDevice && row.prints != app::Output::StatusLine;
                          }),
                          std::string("the device commands --json does not go with, under OPTIONS in ") +
                              FE5680A_MANUAL));
}

// The bold words of the manual's lines after the line `start` and before
// the one that starts with `end`: a sentence that lists commands, one a line.
std::set<std::string> manualSentenceWords(const std::vector<std::string>& page, std::string_view start,
                                          std::string_view end) {
  std::set<std::string> words;
  bool inSentence = false;
  bool ended = false;
  for (const std::string& line : page) {
    if (!inSentence) {
      inSentence = line == start;
      continue;
    }
    if (line.starts_with(end)) {
      ended = true;
      break;
    }
    for (const std::string& word : boldOf(line)) words.insert(word);
  }
  EXPECT_TRUE(ended) << "no line \"" << start << "\" followed by one that starts with \"" << end << "\"";
  return words;
}

// The manual's sentences that list commands by a column of their rows: the
// commands whose next word is always their argument, and the device
// commands that print something else than the status line.
TEST(CommandLists, ManualSentencesNameTheCommandsTheRowsSay) {
  const std::vector<std::string> page = linesOf(FE5680A_MANUAL);
  EXPECT_TRUE(sameEntries(manualSentenceWords(page, "The word after", "is always their argument"),
                          commandsWhere([](const app::CommandRow& row) {
                            return row.argument != app::Argument::None && row.argument != app::Argument::OptionalFile;
                          }),
                          std::string("the commands whose next word is their argument, in ") + FE5680A_MANUAL));
  EXPECT_TRUE(sameEntries(manualSentenceWords(page, "Each device command but", "prints one status line"),
                          commandsWhere([](const app::CommandRow& row) {
                            return row.takesDevice && row.prints != app::Output::StatusLine;
                          }),
                          std::string("the device commands that print no status line, in ") + FE5680A_MANUAL));
}

// The tags of the manual's OPTIONS: each option of the command line by its
// long and short names, with a value word exactly when it takes a value.
TEST(OptionLists, ManualNamesExactlyTheOptions) {
  const std::vector<std::string> page = linesOf(FE5680A_MANUAL);
  std::set<std::string> names;
  for (const app::OptionSpelling& option : app::optionSpellings()) names.emplace(option.name);
  EXPECT_TRUE(sameEntries(manualTags(page, "OPTIONS"), names, std::string("the OPTIONS section of ") + FE5680A_MANUAL));
  for (const std::string& tag : manualWholeTags(page, "OPTIONS")) {
    const std::vector<std::string> fields = fieldsOf(tag);
    const bool hasValue = std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.starts_with("-"); });
    for (std::string name : fields) {
      if (name.ends_with(",")) name.pop_back();
      for (const app::OptionSpelling& option : app::optionSpellings()) {
        if (option.name != name) continue;
        EXPECT_EQ(hasValue, option.takesValue)
            << FE5680A_MANUAL << ", OPTIONS: the tag \"" << tag << "\" and whether " << name << " takes a value";
      }
    }
  }
}

TEST(CommandLists, ReadersSeeEveryCommandAndOnlyCommands) {
  const std::vector<std::string> page = {".SH COMMAND MODE", "A command runs", ".TP", ".B status",
                                         "Sends", ".BR S .", ".TP", ".BI set \" expr\"", ".SH OPTIONS",
                                         ".TP", ".B \\-\\-port"};
  EXPECT_EQ(manualTags(page, "COMMAND MODE", true), (std::set<std::string>{"status", "set"}));
  const std::vector<std::string> tags = {".SH COMMAND MODE", ".TP", ".B status", ".TP", ".BI set \" expr\"",
                                         ".TP", ".BR backup \" [\\fIfile\\fP]\"", "text", ".TP",
                                         ".BI calibrate \" measured_hz\"", ".SH OPTIONS", ".TP", ".B \\-\\-port"};
  EXPECT_EQ(manualOptionCommands({".SH OPTIONS", ".TP", ".B \\-\\-json", "Prints", ".TP", ".B \\-\\-dry\\-run",
                                  "With", ".BR set ,", ".B store", "or", ".BR restore :", "send", ".B S"},
                                 ".B \\-\\-dry\\-run"),
            (std::set<std::string>{"set", "store", "restore"}));
  EXPECT_EQ(manualSentenceWords({".B step", "The word after", ".BR set ,", ".B calc", "only", "is always their argument",
                                 ".B backup"},
                                "The word after", "is always their argument"),
            (std::set<std::string>{"set", "calc"}));
  EXPECT_EQ(guideSentenceSpans({"text", "`--dry-run` runs `set`, `store` or", "`restore` up to the point of `S`", "",
                                "`x`"},
                               "`--dry-run` runs ", " up to the"),
            (std::set<std::string>{"set", "store", "restore"}));
  EXPECT_EQ(manualWholeTags(tags, "COMMAND MODE"),
            (std::set<std::string>{"status", "set expr", "backup [file]", "calibrate measured_hz"}));
  const std::vector<std::vector<std::string>> cells = {{"`status`", "`S`", "the status line"},
                                                       {"`calc EXPR`", "nothing", "what it prints"}};
  EXPECT_EQ(tableCells({"text", "| A | B | C |", "|---|---|---|", "| `status` | `S` | the status line |",
                        "| `calc EXPR` | nothing | what it prints |", "", "| x | y | z |"},
                       "| A | B | C |"),
            cells);
  EXPECT_EQ(usageCommands("Usage: x\n\nCommands:\n  status   print\n  set EXPR  set it\n"
                          "                 more of it\nEach one prints.\n\nOptions:\n  --port  p\n"),
            (std::set<std::string>{"status", "set"}));
  EXPECT_EQ(completionCommands({"  local commands=\"status  set\"", "  local options=\"--port\""}),
            (std::set<std::string>{"status", "set"}));
}

// The readers above, on lists that are wrong in the ways that matter.
TEST(WordLists, ReadersSeeEveryWordAndOnlyWords) {
  const std::vector<std::string> page = {
      ".SH NUMBER ENTRY", "DUP", "The words, by family:", ".TP", "Arithmetic",
      ".B + \\- * / ^",   ".TP", "Constants",           ".B 0 1",
      "and",              ".BR REF ,", "(note that",    ".RB ( IF )",
      ".PP",              ".B OUTSIDE"};
  EXPECT_EQ(manualWords(page),
            (std::set<std::string>{"+", "-", "*", "/", "^", "0", "1", "REF", "IF"}));
  const std::vector<std::string> dict = {"# \"NOT \"", "\"DUP \"", "\"\\x0a\"", "\" \"",
                                         "\"&H\"",      "\"R> \"",  "\"\\\" \"", "\"1E308\""};
  EXPECT_EQ(fuzzWords(dict), (std::set<std::string>{"DUP", "R>", "\""}));
}

}  // namespace
