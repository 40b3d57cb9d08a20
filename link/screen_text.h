#pragma once
// Bytes from the device or from FE5680A.CFG on their way to the screen.

#include <string>
#include <string_view>

namespace devicelink {

/// The bytes with every one outside printable ASCII (below 32, 127, above
/// 127) replaced by "?", so that none can move the cursor, set the window
/// title or change the terminal, and the text keeps its length (one column
/// per byte). Only for showing: what goes to the device is never changed.
std::string screenSafe(std::string_view bytes);

}  // namespace devicelink
