#include "app/command_entry_console.h"

namespace app {

std::optional<std::string> CommandEntryConsole::takeRestartMessage() {
  std::optional<std::string> message = std::move(restartMessage_);
  restartMessage_.reset();
  return message;
}

void CommandEntryConsole::finish() {
  if (held_) out_ << *held_ << '\n';
  held_.reset();
  if (!current_.empty()) out_ << current_ << '\n';
  current_.clear();
  out_.flush();
}

void CommandEntryConsole::endLine() {
  if (held_) out_ << *held_ << '\n';
  held_ = std::move(current_);
  current_.clear();
}

std::optional<std::string> CommandEntryConsole::readLine() {
  if (line_) {
    std::optional<std::string> line = std::move(line_);
    line_.reset();
    return line;
  }
  restartMessage_ = std::move(held_);
  held_.reset();
  return std::nullopt;
}

}  // namespace app
