#pragma once
// The program's texts are UTF-8; Windows' wide API is UTF-16. The two meet
// here, at the calls into Windows.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// UTF-8 as UTF-16 for the wide API. A byte that is no UTF-8 becomes
/// U+FFFD, so a name is never cut short.
std::wstring wideText(std::string_view utf8);

/// UTF-16 from the wide API as UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf8Text(std::wstring_view wide);

/// The arguments after the program's name in `commandLine` (as
/// GetCommandLineW gives it), split by CommandLineToArgvW's rules, each as
/// UTF-8. The program's name ends at the next blank, or at the quote that
/// closes the one it starts with. Arguments are separated by blanks (space,
/// tab) outside quotes; a quote preceded by 2n backslashes is n backslashes
/// and begins or ends a quoted part, one preceded by 2n+1 is n backslashes
/// and a quote; backslashes before anything else are themselves; a third
/// quote in a row is a quote. (Done here rather than by shell32.dll, which
/// the program would load for this alone.)
std::vector<std::string> commandLineArguments(std::wstring_view commandLine);

}  // namespace platform
