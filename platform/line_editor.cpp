/*
 * Keeps one line as plain text with the cursor at its end, so an edit appends a character, removes
 * the last one or replaces the whole text, and is echoed at once. readEditedLine feeds keys to
 * press until one finishes the line; finish then echoes the line end and records the text in the
 * history, which outlives the editor.
 */
#include "platform/line_editor.h"

#include "platform/key_decoder.h"

namespace platform {

void LineHistory::add(const std::string& line) {
  if (line.empty() || (!lines_.empty() && lines_.front() == line)) return;
  lines_.push_front(line);
  // One call adds at most one line, so dropping one restores the bound.
  if (lines_.size() > kCapacity) lines_.pop_back();
}

LineEditor::LineEditor(std::size_t maxLength, LineHistory& history, LineEcho& echo)
    : maxLength_(maxLength), history_(history), echo_(echo) {}

void LineEditor::eraseAll() {
  std::string erase;
  erase.reserve(text_.size() * 3);
  // Accepted characters take one cell each, a tab included, so "ab" is erased by two "\b \b".
  for (std::size_t i = 0; i < text_.size(); ++i) erase += "\b \b";
  if (!erase.empty()) echo_.echo(erase);
  text_.clear();
}

void LineEditor::replaceWith(const std::string& line) {
  eraseAll();
  // A line recalled into a shorter limit than it was typed with is cut.
  text_ = line.substr(0, maxLength_);
  if (!text_.empty()) echo_.echo(text_);
}

bool LineEditor::press(std::string_view key) {
  if (key.size() == 2 && key[0] == '\0') {
    const auto code = static_cast<unsigned char>(key[1]);
    if (code == scan::kLeft) {
      return press("\b");
    }
    // With two lines stored, Up moves recalled_ from 0 to 1 to 2, then does nothing.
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
  if (c == 8 || c == 127) {
    if (!text_.empty()) {
      text_.pop_back();
      echo_.echo("\b \b");
    }
  } else if (c == 27) {
    eraseAll();
  } else if (c >= 32 && c < 127 && text_.size() < maxLength_) {
    text_.push_back(key[0]);
    echo_.echo(key);
  } else if (c == '\t' && text_.size() < maxLength_) {
    // A tab belongs to the line (it joins tokens); shown as one blank so
    // that Backspace erases exactly its cell.
    text_.push_back('\t');
    echo_.echo(" ");
  }
  return false;
}

void LineEditor::finish() {
  echo_.endLine();
  history_.add(text_);
}

std::optional<std::string> readEditedLine(KeySource& keys, std::size_t maxLength,
                                          LineHistory& history, LineEcho& echo) {
  LineEditor editor(maxLength, history, echo);
  std::optional<std::string> key = keys.nextKey();
  // Input that ends here leaves echo and history untouched; after even an ignored key, the end of
  // input gives a line.
  if (!key) return std::nullopt;
  for (; key; key = keys.nextKey()) {
    if (editor.press(*key)) return editor.text();
  }
  editor.finish();
  return editor.text();
}

}  // namespace platform
