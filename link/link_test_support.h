#pragma once
// The fixture of the link's operation tests: a session over the fake device
// port, the scripted console and the real number entry.

#include <gtest/gtest.h>

#include "link/entry_console_adapter.h"
#include "link/fake_device_port.h"
#include "link/session.h"
#include "link/status.h"
#include "numentry/number_entry.h"
#include "platform/fake_console.h"

namespace devicelink {

class LinkTest : public ::testing::Test {
 protected:
  LinkTest() : entryConsole(screen), entry(entryConsole), session(screen, entryConsole, entry) {
    port = &connectFakeDevice(session);
  }

  /// Queries once so the session holds the device's state, then forgets
  /// what that exchange put on the line and the screen.
  void start() {
    queryStatus(session);
    port->lines.clear();
    screen.clearTranscript();
  }

  platform::FakeConsole screen;
  EntryConsoleAdapter entryConsole;
  numentry::NumberEntry entry;
  Session session;
  FakeDevicePort* port = nullptr;
};

}  // namespace devicelink
