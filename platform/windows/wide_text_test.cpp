#include "platform/windows/wide_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The command line as Windows programs split it, each argument whole.
TEST(WideText, TheCommandLineIsSplitIntoUtf8Arguments) {
  const auto arguments = commandLineArguments(
      L"C:\\fe5680a\\fe5680a.exe --config \"Z:\\tmp\\uni-\u0141\u00f3d\u017a-\u65e5\u672c\\FE5680A.CFG\" "
      L"--log Z:\\\u65e5\u672c.log set \"10e6 2 /\"");
  ASSERT_TRUE(arguments);
  EXPECT_EQ(*arguments, (std::vector<std::string>{
                            "--config", "Z:\\tmp\\uni-\u0141\u00f3d\u017a-\u65e5\u672c\\FE5680A.CFG",
                            "--log", "Z:\\\u65e5\u672c.log", "set", "10e6 2 /"}));
  EXPECT_EQ(commandLineArguments(L"fe5680a.exe"), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
