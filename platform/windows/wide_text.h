#pragma once
// The program's texts are UTF-8; Windows' wide API is UTF-16. The two meet
// here, at the calls into Windows.

#include <optional>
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
/// UTF-8; nullopt when Windows cannot split it.
std::optional<std::vector<std::string>> commandLineArguments(const wchar_t* commandLine);

}  // namespace platform
