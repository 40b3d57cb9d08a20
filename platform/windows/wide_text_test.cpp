#include "platform/windows/wide_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

namespace platform {
namespace {

TEST(WideText, Utf8AndUtf16AreTheSameCharacters) {
  // "uni-Łódź-日本", and a character beyond the first 65536 (a pair).
  const std::string utf8 = "uni-\u0141\u00f3d\u017a-\u65e5\u672c \U0001F600";
  const std::wstring wide = L"uni-\u0141\u00f3d\u017a-\u65e5\u672c \U0001F600";
  EXPECT_EQ(wideText(utf8), wide);
  EXPECT_EQ(utf8Text(wide), utf8);
  EXPECT_EQ(wideText(""), L"");
  EXPECT_EQ(utf8Text(L""), "");
  // What is no UTF-8, or no UTF-16, is one replacement character, not the
  // end of the text.
  EXPECT_EQ(wideText("a\xff" "b"), L"a\uFFFD" L"b");
  EXPECT_EQ(utf8Text(std::wstring(L"a") + wchar_t(0xD800) + L"b"), "a\uFFFD" "b");
}

/// Windows' own split (shell32), after the program's name, as UTF-8.
std::vector<std::string> splitByWindows(const std::wstring& line) {
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; split != nullptr && i < count; ++i) arguments.push_back(utf8Text(split[i]));
  ::LocalFree(split);
  return arguments;
}

// The command line as Windows programs split it, each argument whole.
TEST(WideText, TheCommandLineIsSplitIntoUtf8Arguments) {
  EXPECT_EQ(commandLineArguments(
                L"C:\\fe5680a\\fe5680a.exe --config \"Z:\\tmp\\uni-\u0141\u00f3d\u017a-\u65e5\u672c\\FE5680A.CFG\" "
                L"--log Z:\\\u65e5\u672c.log set \"10e6 2 /\""),
            (std::vector<std::string>{"--config", "Z:\\tmp\\uni-\u0141\u00f3d\u017a-\u65e5\u672c\\FE5680A.CFG",
                                      "--log", "Z:\\\u65e5\u672c.log", "set", "10e6 2 /"}));
  EXPECT_EQ(commandLineArguments(L"fe5680a.exe"), std::vector<std::string>{});
}

// Quotes and backslashes as Windows itself splits them: what cmd,
// PowerShell and Explorer pass is read as every other program reads it.
TEST(WideText, TheSplitIsWindowsOwn) {
  const std::vector<std::wstring> lines = {
      L"fe5680a.exe",
      L"fe5680a.exe   ",
      L"\"C:\\Program Files\\fe5680a\\fe5680a.exe\" status",
      L"\"C:\\a b\"x y",
      L"fe5680a.exe\tset\t\t10e6",
      L"fe5680a.exe \"\" \"\"",
      L"fe5680a.exe a\\b \\\\server\\share\\FE5680A.CFG C:\\dir\\",
      L"fe5680a.exe \"C:\\dir with blanks\\\\\" next",
      L"fe5680a.exe a\\\"b c\\\\\"d e\\\\\\\"f",
      L"fe5680a.exe \"a\"\"b\" \"a\"\"\"b\" a\"\"\"\"b \"\"\"\"\"\"",
      L"fe5680a.exe ab\"c d\"ef \"unclosed quote",
      L"fe5680a.exe --config \"Z:\\uni-\u0141\u00f3d\u017a-\u65e5\u672c\\FE5680A.CFG\"",
  };
  for (const std::wstring& line : lines) {
    EXPECT_EQ(commandLineArguments(line), splitByWindows(line)) << utf8Text(line);
  }
}

}  // namespace
}  // namespace platform
