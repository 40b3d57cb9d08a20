#pragma once
// The first item of a typed line.

#include <optional>
#include <string>
#include <string_view>

#include "numentry/entry_console.h"

namespace numentry {

/// The item rule of a typed line: leading blanks and tabs dropped; a text
/// that then starts with a double quote gives everything up to the next
/// double quote (or the end), without the quotes; otherwise everything up to,
/// not including, the first comma.
std::string firstTypedItem(std::string_view line);

/// A typed line cut by the item rule: the first item, and what follows it
/// and is ignored (from the comma on; after the closing double quote).
struct TypedItem {
  std::string item;
  std::string rest;
};
TypedItem splitTypedItem(std::string_view line);

/// Reads one line at the cursor (no prompt) and gives its first item as the
/// line's text; an abandoned line or the end of input as readLine gave it.
EntryLine readTypedItem(EntryConsole& console);

}  // namespace numentry
