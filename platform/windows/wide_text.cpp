/*
 * Converts text between UTF-8 and UTF-16 and splits a command line into arguments. Each conversion
 * calls Windows twice, first for the length and then to fill a string of that size. The split runs
 * over the UTF-16 text once and converts each argument when it is complete.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace platform {

std::wstring wideText(std::string_view utf8) {
  // Windows treats a length of 0 as an error, so empty text returns early.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string utf8Text(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::vector<std::string> commandLineArguments(std::wstring_view line) {
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  std::size_t i = 0;
  const std::size_t n = line.size();
  // Backslashes do not escape here: after "C:\a b"x y the name ends at the second quote and x is
  // the first argument.
  if (i < n && line[i] == L'"') {
    i = line.find(L'"', 1);
    i = i == std::wstring_view::npos ? n : i + 1;
  } else {
    while (i < n && !blank(line[i])) ++i;
  }
  while (i < n && blank(line[i])) ++i;
  std::vector<std::string> arguments;
  std::wstring argument;
  // Lets "" count as an empty argument, while a line with only the program's name gives none.
  bool started = i < n;
  int quotes = 0;       // 1 inside a quoted part
  std::size_t backslashes = 0;
  for (;;) {
    if (i == n || (blank(line[i]) && quotes == 0)) {
      if (started) arguments.push_back(utf8Text(argument));
      argument.clear();
      while (i < n && blank(line[i])) ++i;
      if (i == n) break;
      started = true;
      backslashes = 0;
      continue;
    }
    const wchar_t c = line[i++];
    if (c == L'\\') {
      // Added at once and partly taken back if a quote follows: of three, 3/2 + 1 = 2 go, leaving
      // one before a literal quote.
      argument += c;
      ++backslashes;
      continue;
    }
    if (c != L'"') {
      argument += c;
      backslashes = 0;
      continue;
    }
    // Half the backslashes before a quote stay; an odd one makes it a quote.
    argument.erase(argument.size() - backslashes / 2 - (backslashes % 2));
    if (backslashes % 2 == 1) {
      argument += L'"';
    } else {
      ++quotes;
    }
    backslashes = 0;
    // In a""""b the third quote is added as text and resets the count; the fourth opens a quoted
    // part.
    for (; i < n && line[i] == L'"'; ++i) {
      if (++quotes == 3) {
        argument += L'"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  return arguments;
}

}  // namespace platform
