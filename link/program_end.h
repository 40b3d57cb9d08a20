#pragma once
// The ways the program ends from inside an operation.
//
// Operations end the program by throwing ProgramEnd; main catches it, so the
// stack unwinds and every guard (raw terminal mode above all) is undone.

#include <string>
#include <string_view>

namespace devicelink {

struct Session;

/// The error numbers fatalError reports.
enum ErrorNumber : int {
  kUnusableArgument = 5,   ///< e.g. a status reply too short for the word, an item too long
  kDeviceTimeout = 24,     ///< no character for 2 s, or a reply item late
  kFileNotFound = 53,      ///< FE5680A.CFG missing or not a regular file
  kDeviceIoError = 57,     ///< read/write failure or hang-up on the port, FE5680A.CFG unreadable
  kInputPastEnd = 62,      ///< a file or the line ended before an item
  kBadFileName = 64,       ///< a port name other than COM1-COM256
  kDeviceUnavailable = 68, ///< the port is missing, unusable or in use
  kFileAccessError = 75,   ///< the session log cannot be opened or written
};

/// The exit status of command mode when a change was refused before it
/// reached the device (the interactive program queries the status instead).
inline constexpr int kRefusedStatus = 1;

/// Where a fatal error happened: each operation that can end the program
/// names itself in the message by one of these.
enum class Place {
  StartDeviceLink,
  OpenDeviceLink,
  QueryStatus,
  SendFrequencyCommand,
  EnterReferenceFrequency,
  StoreInEeprom,
  EnterSerialNumber,
  OpenSessionLog,
};

/// The place as the error message writes it, e.g. "queryStatus".
std::string_view placeName(Place place);

struct ProgramEnd {
  int status = 0;
  /// True when the quit key's closing steps must still run (end of input).
  bool asQuit = false;
};

/// "Error <number> at pgm-ctr: <place>" followed by " (<detail>)" when there
/// is a detail (through screenSafe): the line fatalError writes.
std::string errorLine(int number, Place place, std::string_view detail = {});

/// Moves to a new line, sets light grey on black, writes the errorLine,
/// then the lines of `hint` (what the user
/// can do about it, lines separated by "\n") below it, and ends the program
/// with the error number as exit status. In a console window that closes
/// with the program (platform::consoleWindowClosesAtExit) it first writes
/// kCloseWindowPrompt and waits for a key.
[[noreturn]] void fatalError(Session& session, int number, Place place,
                             std::string_view detail = {}, std::string_view hint = {});

/// "BYE" and "STOP": at once, status 0, without the quit key's steps.
[[noreturn]] void endProgram();

/// The keyboard input ended (scripted use): end as the quit key does.
[[noreturn]] void endOfInput();

}  // namespace devicelink
