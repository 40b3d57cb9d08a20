/*
 * Turns key texts into one edited line while keeping the stored text and the screen in step.
 * readEditedLine pulls keys from its source and passes them to press until one ends the line;
 * press edits the text, walks the history or finishes. Each stored character takes one screen
 * cell, tabs included, so erasing only has to count characters. The history and the echo are held
 * by reference and must outlive the editor.
 */
#include "platform/line_editor.h"

#include <ostream>

#include "platform/key_decoder.h"

namespace platform {

void LineHistory::add(const std::string& line) {
  if (line.empty() || (!lines_.empty() && lines_.front() == line)) return;
  lines_.push_front(line);
  // Lines arrive one at a time, so dropping a single old one is enough to get back to kCapacity.
  if (lines_.size() > kCapacity) lines_.pop_back();
}

LineEditor::LineEditor(std::size_t maxLength, LineHistory& history, LineEcho& echo)
    : maxLength_(maxLength), history_(history), echo_(echo) {}

void LineEditor::eraseAll() {
  std::string erase;
  erase.reserve(text_.size() * 3);
  for (std::size_t i = 0; i < text_.size(); ++i) erase += "\b \b";
  if (!erase.empty()) echo_.echo(erase);
  text_.clear();
}

void LineEditor::replaceWith(const std::string& line) {
  // Must run before text_ is overwritten: the number of cells to erase is taken from the old text.
  eraseAll();
  // A line recalled into a shorter limit than it was typed with is cut.
  text_ = line.substr(0, maxLength_);
  if (!text_.empty()) echo_.echo(text_);
}

void LineEditor::type(char c) {
  if (text_.size() >= maxLength_) return;
  text_.push_back(c);
  // A tab belongs to the line (it joins tokens); shown as one blank so that
  // Backspace erases exactly its cell.
  echo_.echo(c == '\t' ? std::string_view(" ") : std::string_view(&c, 1));
}

bool LineEditor::press(std::string_view key) {
  if (std::optional<std::string_view> pasted = pastedText(key)) {
    for (char c : *pasted) {
      const auto b = static_cast<unsigned char>(c);
      if ((b >= 32 && b < 127) || c == '\t') type(c);
    }
    return false;
  }
  // An extended key is two bytes, NUL and then a scan code.
  if (key.size() == 2 && key[0] == '\0') {
    const auto code = static_cast<unsigned char>(key[1]);
    if (code == scan::kLeft) {
      return press("\b");
    }
    // recalled_ is one more than the index shown: the first Up makes it 1 and shows entry(0). It
    // stops at size(), so entry() stays in range.
    if (code == scan::kUp && recalled_ < history_.size()) {
      ++recalled_;
      replaceWith(history_.entry(recalled_ - 1));
    } else if (code == scan::kDown && recalled_ > 0) {
      --recalled_;
      replaceWith(recalled_ == 0 ? std::string() : history_.entry(recalled_ - 1));
    }
    return false;
  }
  if (key.size() != 1) return false;
  const auto c = static_cast<unsigned char>(key[0]);
  if (c == '\r' || c == '\n') {
    finish();
    return true;
  }
  // Skips finish(), which would put the text into the history.
  if (c == 3) {
    abandoned_ = true;
    echo_.endLine();
    return true;
  }
  if (c == 8 || c == 127) {
    if (!text_.empty()) {
      text_.pop_back();
      echo_.echo("\b \b");
    }
  } else if (c == 27) {
    eraseAll();
  } else if ((c >= 32 && c < 127) || c == '\t') {
    type(key[0]);
  }
  return false;
}

void LineEditor::finish() {
  echo_.endLine();
  history_.add(text_);
}

TypedLine readEditedLine(KeySource& keys, std::size_t maxLength, LineHistory& history,
                         LineEcho& echo) {
  LineEditor editor(maxLength, history, echo);
  std::optional<std::string> key = keys.nextKey();
  if (!key) return TypedLine::endOfInput();
  for (; key; key = keys.nextKey()) {
    if (editor.press(*key)) {
      return editor.abandoned() ? TypedLine::abandoned() : TypedLine::entered(editor.text());
    }
  }
  // Reached only when the keys ran out, so a line that Enter ended is not recorded twice.
  editor.finish();
  return TypedLine::entered(editor.text());
}

// GoogleTest finds this function by its name and argument type and uses it to show a TypedLine in
// failure messages.
void PrintTo(const TypedLine& line, std::ostream* out) {
  switch (line.end) {
    case TypedLine::End::Enter: *out << "entered \"" << line.text << '"'; break;
    case TypedLine::End::Abandoned: *out << "abandoned"; break;
    case TypedLine::End::EndOfInput: *out << "end of input"; break;
  }
}

}  // namespace platform
