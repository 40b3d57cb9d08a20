#pragma once
// The loops and buffers around a system's read and write calls that are the
// same on every system: what a system gives is one call that reads or
// writes a part, and how its file is closed.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log_file.h"
#include "platform/text_file.h"

namespace platform {

/// One write call: writes a first part of `bytes` (never empty) and returns
/// how many bytes it took, 0 when it failed. An interrupted call is its own
/// to retry.
using WriteSome = std::function<std::size_t(std::string_view bytes)>;

/// One read call into `buffer` of `size` bytes: how many it read, 0 at the
/// end, or nullopt when it failed, with `cause` set to why.
using ReadSome = std::function<std::optional<std::size_t>(char* buffer, std::size_t size,
                                                          std::string& cause)>;

/// Writes all of `bytes` through `writeSome`, part after part. False as soon
/// as a write fails; the rest is not written.
bool writeAll(std::string_view bytes, const WriteSome& writeSome);

/// The LineSink of a file opened for appending: each line with its "\n" in
/// one writeAll, so that where the system puts each write at the end as one
/// piece, lines of two programs logging to one file stay whole. `close` runs
/// once, when the sink ends.
std::unique_ptr<LineSink> appendedLines(WriteSome writeSome, std::function<void()> close);

/// The CharSource of an open file: read through `readSome` 4 KiB at a time.
/// The end and a failed read stay: the file is not read again, and error()
/// is "<path>: <cause>" from then on. `close` runs once, when the source ends.
std::unique_ptr<CharSource> bufferedSource(std::string path, ReadSome readSome,
                                           std::function<void()> close);

}  // namespace platform
