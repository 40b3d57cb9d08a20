#pragma once
// Typed input as the link's operations use it.

#include <optional>
#include <string>
#include <string_view>

namespace devicelink {

struct Session;

/// The message line of an entry the operator abandoned with Ctrl-C.
inline constexpr std::string_view kEntryAbandoned = "Entry abandoned: nothing sent";

/// Runs one number entry with `start` on the stack and gives S(SP). When
/// the operator ends the program from inside ("BYE", "STOP") or the input
/// ends, it does not return. nullopt when the operator abandoned the entry
/// (Ctrl-C while typing its line): kEntryAbandoned and the status query
/// have followed, as after a refusal, and the caller sends nothing.
std::optional<double> enterNumber(Session& session, double start);

/// Reads the first item of one typed line (no number entry). Does not
/// return when the input ends; nullopt when abandoned, as enterNumber.
std::optional<std::string> enterText(Session& session);

}  // namespace devicelink
