#pragma once
// The device exchanges as operations see them: every failure on the line
// ends the program through fatalError, so callers only see success.

#include <string>
#include <string_view>

#include "link/program_end.h"

namespace devicelink {

struct Session;

/// Opens DeviceLink for the port that `item` (item 1 of the configuration
/// file, `itemName` in messages: "FE5680A.CFG item 1") names: the whole item
/// is the name, "COM1" to "COM256" in any letter case, followed by nothing
/// but blanks or one colon ("COM1:"). Error 64 for any other item, naming
/// it; 68 when the port is missing, unusable or held by another program.
void openDeviceLink(Session& session, std::string_view item, std::string_view itemName);

/// Opens DeviceLink on the device at `path` (--port), with the same checks
/// as a COM port's: error 68 when it is missing, not a terminal, unusable
/// or held by another program.
void openDeviceLinkAt(Session& session, const std::string& path);

/// Opens the session log (--log) for appending; error 75 when it cannot be
/// opened. From then on sendCommand and readReplyItem record every line and
/// item in it; a write that fails is error 75 too.
void openSessionLog(Session& session, const std::string& path);

/// Closes DeviceLink (DTR drops). Nothing happens when it is not open.
void closeDeviceLink(Session& session);

/// One command line (see device_commands.h) and its carriage return to the
/// device, then into the session log. Error 57 on failure (the line is not
/// logged then); `place` names the caller in the message. Nothing is sent
/// once the screen is lost: the program ends instead.
void sendCommand(Session& session, std::string_view command, Place place);

/// One reply item. Error 24 when the device pauses 2 s or the item is not
/// complete 5 s after the command, 5 for an item longer than 255
/// characters, 57 on a failure or hang-up, 62 for an item starting with
/// code 26.
std::string readReplyItem(Session& session, Place place);

/// Drops what the device sends until the line has been quiet for
/// DeviceLink::kQuietGap, at most until the reply deadline of the last
/// command; what was dropped goes into the session log. Error 57 on a
/// failure or hang-up.
void discardUntilQuiet(Session& session, Place place);

}  // namespace devicelink
