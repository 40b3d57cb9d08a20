#include "numentry/line_check.h"

#include "numentry/level_tokens.h"
#include "numentry/number_text.h"
#include "numentry/typed_line.h"

namespace numentry {

std::optional<LineFault> strictLineFault(std::string_view line) {
  const TypedItem typed = splitTypedItem(line);
  if (typed.rest.find_first_not_of(" \t") != std::string::npos) {
    return LineFault{LineFault::Kind::TextAfterItem, typed.rest};
  }
  // The very split and lookup the token loop runs on. Since no word takes
  // the text after it as data, and a forward skip only stops right after an
  // "ELSE" or "THEN" token when every token is a word or a number, the loop
  // reads no token but these.
  LevelTokens tokens;
  tokens.assign(typed.item);
  if (tokens.size() == 0) return LineFault{LineFault::Kind::NoToken, ""};
  for (int i = 0; i < tokens.size(); ++i) {
    const LevelToken& token = tokens[i];
    if (token.word != nullptr) continue;
    const std::string_view text = std::string_view(typed.item).substr(static_cast<std::size_t>(token.start),
                                                                      static_cast<std::size_t>(token.length));
    if (!isNumberText(text)) return LineFault{LineFault::Kind::UnknownToken, std::string(text)};
  }
  return std::nullopt;
}

}  // namespace numentry
