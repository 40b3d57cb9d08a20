#pragma once
// The device exchanges as operations see them: every failure on the line
// ends the program through fatalError, so callers only see success. The
// link is opened in startup.h.

#include <string>
#include <string_view>

#include "link/program_end.h"

namespace devicelink {

struct Session;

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
