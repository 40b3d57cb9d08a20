#pragma once
// Bytes from the device or from FE5680A.CFG on their way to the screen, the
// session log or a JSON string: one rule for which bytes pass as they are.

#include <string>
#include <string_view>

namespace devicelink {

/// The bytes with every one outside printable ASCII (below 32, 127, above
/// 127) replaced by "?", so that none can move the cursor, set the window
/// title or change the terminal, and the text keeps its length (one column
/// per byte). Only for showing: what goes to the device is never changed.
std::string screenSafe(std::string_view bytes);

/// Printable ASCII, 32 to 126: the bytes that are shown, logged and quoted
/// as they are.
inline bool isPrintableAscii(unsigned char byte) { return byte >= 32 && byte < 127; }

/// Appends `prefix` and `byte` as two lower-case hexadecimal digits ("\\x"
/// gives \x1b, "\\u00" gives \u001b).
void appendEscapedByte(std::string& out, std::string_view prefix, unsigned char byte);

}  // namespace devicelink
