#pragma once
// Windows' own words for its error codes, and the names it keeps for devices.

#include <string>
#include <string_view>

namespace platform {

/// The text FormatMessage gives for a system error code, without the
/// trailing full stop and line end, e.g. "Access is denied"; "error N" when
/// Windows has no text for it.
std::string systemMessage(unsigned long code);

/// The text of GetLastError().
std::string lastSystemMessage();

/// True for a name Windows takes as a device, not as a file: a reserved
/// DOS name as the last part of the path (CON, PRN, AUX, NUL, COM1-COM9,
/// LPT1-LPT9, CONIN$, CONOUT$; any letter case, with or without an
/// extension), or a path in the device namespaces \\.\ and \\?\.
/// Opening one may already act on it (a COM port raises its lines), so
/// files are checked before they are opened.
bool isDeviceName(std::string_view path);

}  // namespace platform
