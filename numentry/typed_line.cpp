/*
 * Cuts a typed line into its first item and the ignored rest; the other two functions go through
 * that one cut, so all agree on where an item ends.
 */
#include "numentry/typed_line.h"

#include <algorithm>

namespace numentry {

TypedItem splitTypedItem(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  std::size_t end = 0;     // where the item ends
  std::size_t resume = 0;  // where the ignored rest begins
  if (line.front() == '"') {
    line.remove_prefix(1);
    end = std::min(line.find('"'), line.size());
    // Without a closing quote, "5 6 gives end 3, the size; the cap keeps resume at 3, because
    // substr throws for a start past the size.
    resume = std::min(end + 1, line.size());  // past the closing quote
  } else {
    end = std::min(line.find(','), line.size());
    resume = end;
  }
  return {std::string(line.substr(0, end)), std::string(line.substr(resume))};
}

std::string firstTypedItem(std::string_view line) { return splitTypedItem(line).item; }

EntryLine readTypedItem(EntryConsole& console) {
  EntryLine line = console.readLine();
  if (line.end == EntryLine::End::Enter) line.text = firstTypedItem(line.text);
  return line;
}

}  // namespace numentry
