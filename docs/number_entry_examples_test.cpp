// The operator's guide to number entry, checked against the interpreter: every
// example table row is run through NumberEntry, and the word tables must name
// exactly the dictionary's words. So the guide shows what the program shows.
//
// An example table has the header | Start | You type | Top of stack | Screen
// shows |. Code spans are exact screen text (trailing blanks left out); the
// italic markers *Enter*, *Esc*, *program ends* and *screen cleared* stand
// for what has no text; <br> separates lines within a cell.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "numentry/entry_words.h"
#include "numentry/fake_entry_console.h"
#include "numentry/number_entry.h"
#include "numentry/number_text.h"

namespace {

// The guide says that REF gives this in every example.
constexpr double kReference = 50255000;

constexpr std::string_view kExampleHeader[] = {"Start", "You type", "Top of stack", "Screen shows"};
const std::string kCleared = "*screen cleared*";

struct TypedLine {
  std::string text;
  bool esc = false;  // Esc is pressed while this line runs
};

struct Example {
  int line = 0;  // in the guide
  double start = 0;
  std::vector<TypedLine> typed;
  bool endsProgram = false;
  std::string top;
  std::vector<std::string> shows;  // kCleared where the screen is cleared
};

std::string rightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One piece of a cell: a code span's text, or an italic marker's words.
struct Piece {
  bool code = false;
  std::string text;
};

// Splits a table row at the bars outside code spans; the empty fields before
// the first and after the last bar are dropped.
std::vector<std::string> cellsOf(std::string_view row) {
  std::vector<std::string> cells;
  std::string cell;
  std::size_t ticks = 0;  // length of the open code span's backtick run
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] == '`') {
      std::size_t run = 0;
      while (i + run < row.size() && row[i + run] == '`') ++run;
      if (ticks == 0) {
        ticks = run;
      } else if (run == ticks) {
        ticks = 0;
      }
      cell.append(row.substr(i, run));
      i += run;
      continue;
    }
    if (row[i] == '|' && ticks == 0) {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += row[i];
    }
    ++i;
  }
  cells.push_back(cell);
  if (!cells.empty() && trimmed(cells.front()).empty()) cells.erase(cells.begin());
  if (!cells.empty() && trimmed(cells.back()).empty()) cells.pop_back();
  return cells;
}

// Reads a cell into pieces. Besides code spans and *markers* only blanks and
// <br> may stand in it; anything else is a mistake in the guide.
std::optional<std::vector<Piece>> piecesOf(std::string_view cell, std::string& error) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < cell.size()) {
    if (cell[i] == ' ') {
      ++i;
    } else if (cell.substr(i).starts_with("<br>")) {
      i += 4;
    } else if (cell[i] == '`') {
      std::size_t run = 0;
      while (i + run < cell.size() && cell[i + run] == '`') ++run;
      const std::string fence(run, '`');
      std::size_t close = cell.find(fence, i + run);
      // The closing run must be exactly as long as the opening one.
      while (close != std::string_view::npos && close + run < cell.size() && cell[close + run] == '`') {
        close = cell.find(fence, close + run + 1);
      }
      if (close == std::string_view::npos) {
        error = "unclosed code span in '" + std::string(cell) + "'";
        return std::nullopt;
      }
      std::string text(cell.substr(i + run, close - i - run));
      // As markdown renders it: one blank goes from each end when both ends
      // have one and the text is not all blanks.
      if (text.size() >= 2 && text.front() == ' ' && text.back() == ' ' &&
          text.find_first_not_of(' ') != std::string::npos) {
        text = text.substr(1, text.size() - 2);
      }
      pieces.push_back({true, text});
      i = close + run;
    } else if (cell[i] == '*') {
      const std::size_t close = cell.find('*', i + 1);
      if (close == std::string_view::npos) {
        error = "unclosed marker in '" + std::string(cell) + "'";
        return std::nullopt;
      }
      pieces.push_back({false, std::string(cell.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else {
      error = "stray text in '" + std::string(cell) + "'";
      return std::nullopt;
    }
  }
  return pieces;
}

std::optional<Example> exampleOf(const std::vector<std::string>& cells, int line, std::string& error) {
  if (cells.size() != 4) {
    error = "the row has " + std::to_string(cells.size()) + " cells, not 4";
    return std::nullopt;
  }
  std::vector<Piece> cell[4];
  for (int c = 0; c < 4; ++c) {
    auto pieces = piecesOf(cells[static_cast<std::size_t>(c)], error);
    if (!pieces) return std::nullopt;
    cell[c] = std::move(*pieces);
  }
  Example ex;
  ex.line = line;

  if (cell[0].size() != 1 || !cell[0][0].code) {
    error = "Start must be one number in code type";
    return std::nullopt;
  }
  const std::string& startText = cell[0][0].text;
  char* end = nullptr;
  ex.start = std::strtod(startText.c_str(), &end);
  if (startText.empty() || *end != '\0') {
    error = "Start '" + startText + "' is not a number";
    return std::nullopt;
  }

  for (const Piece& p : cell[1]) {
    if (p.code) {
      ex.typed.push_back({p.text});
    } else if (p.text == "Enter") {
      ex.typed.push_back({""});
    } else if (p.text == "Esc" && !ex.typed.empty() && !ex.typed.back().esc) {
      ex.typed.back().esc = true;
    } else {
      error = "You type: '*" + p.text + "*' is not *Enter* or an *Esc* after a line";
      return std::nullopt;
    }
  }
  if (ex.typed.empty()) {
    error = "You type is empty (write *Enter* for an empty line)";
    return std::nullopt;
  }

  if (cell[2].size() == 1 && !cell[2][0].code && cell[2][0].text == "program ends") {
    ex.endsProgram = true;
  } else if (cell[2].size() == 1 && cell[2][0].code) {
    ex.top = cell[2][0].text;
  } else {
    error = "Top of stack must be one number in code type or *program ends*";
    return std::nullopt;
  }

  for (const Piece& p : cell[3]) {
    if (p.code) {
      ex.shows.push_back(p.text);
    } else if (p.text == "screen cleared") {
      ex.shows.push_back(kCleared);
    } else {
      error = "Screen shows: unknown marker '*" + p.text + "*'";
      return std::nullopt;
    }
  }
  return ex;
}

struct Guide {
  std::vector<Example> examples;
  std::vector<std::string> errors;  // "line N: what is wrong"
  std::vector<std::string> describedWords;  // first-column code spans of the word tables
};

Guide readGuide() {
  Guide guide;
  std::ifstream file(FE5680A_NUMBER_ENTRY_GUIDE);
  if (!file) {
    guide.errors.push_back(std::string("cannot open ") + FE5680A_NUMBER_ENTRY_GUIDE);
    return guide;
  }
  enum class Table { None, Examples, Words, Other } table = Table::None;
  bool separatorDone = false;
  std::string row;
  for (int line = 1; std::getline(file, row); ++line) {
    if (!row.starts_with("|")) {
      table = Table::None;
      continue;
    }
    const std::vector<std::string> cells = cellsOf(row);
    if (table == Table::None) {
      std::vector<std::string_view> header;
      for (const std::string& c : cells) header.push_back(trimmed(c));
      table = std::equal(header.begin(), header.end(), std::begin(kExampleHeader), std::end(kExampleHeader))
                  ? Table::Examples
              : (!header.empty() && header.front() == "Word") ? Table::Words
                                                              : Table::Other;
      separatorDone = false;
      continue;
    }
    if (!separatorDone) {
      separatorDone = true;
      continue;
    }
    std::string error;
    if (table == Table::Examples) {
      if (auto ex = exampleOf(cells, line, error)) {
        guide.examples.push_back(std::move(*ex));
      } else {
        guide.errors.push_back("line " + std::to_string(line) + ": " + error);
      }
    } else if (table == Table::Words && !cells.empty()) {
      // The word column may join names with commas ("`SIN`, `COS`").
      std::string names = cells.front();
      for (char& c : names) {
        if (c == ',') c = ' ';
      }
      auto pieces = piecesOf(names, error);
      if (!pieces) {
        guide.errors.push_back("line " + std::to_string(line) + ": " + error);
        continue;
      }
      for (const Piece& p : *pieces) {
        if (p.code) guide.describedWords.push_back(p.text);
      }
    }
  }
  return guide;
}

// The screen lines in a transcript of the interpreter's console, as the
// guide writes them: trailing blanks left out, kCleared where the screen was
// cleared.
std::vector<std::string> screenLines(const std::string& transcript) {
  std::vector<std::string> shown;
  std::string current;
  for (const char c : transcript) {
    if (c == '\n') {
      shown.push_back(rightTrimmed(current));
      current.clear();
    } else if (c == '\f') {
      if (!current.empty()) shown.push_back(rightTrimmed(current));
      current.clear();
      shown.push_back(kCleared);
    } else {
      current += c;
    }
  }
  if (!current.empty()) shown.push_back(rightTrimmed(current));
  return shown;
}

std::string describe(const Example& ex) {
  std::ostringstream out;
  out << "number-entry.md line " << ex.line << ": start" << numentry::NumberText(ex.start, 15) << ", typed";
  for (const TypedLine& t : ex.typed) out << " [" << t.text << "]" << (t.esc ? " Esc" : "");
  return out.str();
}

const char* endName(numentry::EntryEnd end) {
  switch (end) {
    case numentry::EntryEnd::Done:
      return "Done";
    case numentry::EntryEnd::EndProgram:
      return "EndProgram";
    case numentry::EntryEnd::Abandoned:
      return "Abandoned (Ctrl-C at the prompt)";
    case numentry::EntryEnd::EndOfInput:
      return "EndOfInput (the entry wanted more lines than the example gives)";
  }
  return "?";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "[" + l + "]";
  return all;
}

TEST(NumberEntryGuide, EveryExampleGivesWhatTheGuideShows) {
  const Guide guide = readGuide();
  for (const std::string& error : guide.errors) ADD_FAILURE() << error;
  ASSERT_FALSE(guide.examples.empty()) << "no example tables found";

  for (const Example& ex : guide.examples) {
    SCOPED_TRACE(describe(ex));
    numentry::FakeEntryConsole console;
    for (const TypedLine& t : ex.typed) {
      if (t.esc) {
        console.typeWithBreak(t.text);
      } else {
        console.type(t.text);
      }
    }
    numentry::NumberEntry entry(console);  // each example is the first entry of a run
    const numentry::EntryEnd end = entry.run(ex.start, kReference);

    if (ex.endsProgram) {
      EXPECT_STREQ(endName(end), endName(numentry::EntryEnd::EndProgram));
    } else {
      EXPECT_STREQ(endName(end), endName(numentry::EntryEnd::Done));
      if (end == numentry::EntryEnd::Done) {
        EXPECT_EQ(numentry::NumberText(entry.top(), 15), ex.top);
      }
    }
    EXPECT_EQ(joined(screenLines(console.transcript())), joined(ex.shows));
    EXPECT_EQ(console.linesLeft(), 0u) << "typed lines left over: the entry ended earlier";
    EXPECT_FALSE(console.breakMissed()) << "the line marked *Esc* ended before a break was looked for";
  }
}

TEST(NumberEntryGuide, EveryWordHasAnExample) {
  const Guide guide = readGuide();
  std::set<std::string, std::less<>> used;
  for (const Example& ex : guide.examples) {
    for (const TypedLine& t : ex.typed) {
      std::istringstream tokens(t.text);
      for (std::string token; tokens >> token;) used.insert(token);
    }
  }
  for (const numentry::Word& word : numentry::dictionary()) {
    EXPECT_TRUE(used.contains(word.name)) << "no example uses " << word.name;
  }
}

TEST(NumberEntryGuide, WordTablesNameExactlyTheDictionary) {
  const Guide guide = readGuide();
  std::set<std::string, std::less<>> described(guide.describedWords.begin(), guide.describedWords.end());
  std::set<std::string, std::less<>> known;
  for (const numentry::Word& word : numentry::dictionary()) {
    known.insert(std::string(word.name));
    EXPECT_TRUE(described.contains(word.name)) << "no word table describes " << word.name;
  }
  for (const std::string& name : described) {
    EXPECT_TRUE(known.contains(name)) << "the guide describes " << name << ", which is no word";
  }
}

}  // namespace
