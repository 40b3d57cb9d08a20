#pragma once
// Whether a typed line means exactly what it says: for lines that come from
// a script rather than a keyboard, where a token read as 0 or a text cut off
// at a comma would change a device nobody meant to change.

#include <optional>
#include <string>
#include <string_view>

namespace numentry {

/// Why a line would not run as written.
struct LineFault {
  enum class Kind {
    /// A token that is neither a word nor a number text read whole: the
    /// token loop would push its leading number, or 0.
    UnknownToken,
    /// Text after the line's first item, which the item rule drops: from a
    /// comma on, or after the closing double quote (blanks there aside).
    TextAfterItem,
    /// No token at all: run, the line would leave the start value as it
    /// was, which a script that meant a value never wants (an unset
    /// variable, a quoted blank).
    NoToken,
  };
  Kind kind;
  std::string text;  ///< the token, or the dropped text
  friend bool operator==(const LineFault&, const LineFault&) = default;
};

/// nullopt when the whole of `line` is its first item, that item holds a
/// token, and every token, split as the token loop splits it, is a word of
/// the dictionary or a number text (isNumberText). The first fault
/// otherwise: the dropped text before any token.
std::optional<LineFault> strictLineFault(std::string_view line);

}  // namespace numentry
