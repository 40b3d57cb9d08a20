#pragma once
// Typed input as the link's operations use it.

#include <string>

namespace devicelink {

struct Session;

/// Runs one number entry with `start` on the stack and gives S(SP). When
/// the operator ends the program from inside ("BYE", "STOP") or the input
/// ends, it does not return.
double enterNumber(Session& session, double start);

/// Reads the first item of one typed line (no number entry). Does not
/// return when the input ends.
std::string enterText(Session& session);

}  // namespace devicelink
