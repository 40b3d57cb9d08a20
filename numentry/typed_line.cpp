#include "numentry/typed_line.h"

namespace numentry {

std::string firstTypedItem(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    return std::string(line.substr(0, line.find('"')));  // npos: to the end
  }
  return std::string(line.substr(0, line.find(',')));
}

std::optional<std::string> readTypedItem(EntryConsole& console) {
  const std::optional<std::string> line = console.readLine();
  if (!line) return std::nullopt;
  return firstTypedItem(*line);
}

}  // namespace numentry
