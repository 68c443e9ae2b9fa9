#pragma once
// The process's diagnostics log: one JSON line per event, appended by the "media-log" thread to
// "media-{UTC start}-{pid}.jsonl" in the log folder. Recording never blocks and never fails; a
// full queue or a stopped writer drops events. The process calls flush_and_close before it
// ends, so that nothing recorded is lost.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/channel.hpp"
#include "core/base/json.hpp"

namespace media_diagnostics {

using base::json::Json;

inline constexpr std::size_t kQueueCapacity = 128;
inline constexpr std::uint64_t kLogLimitBytes = 8 * 1024 * 1024;

// Stores the version written into every line; only the first call stores.
bool set_version(std::string version);
// Records one event; the first call of the process opens the log.
void record(std::string_view event, Json data);
// Stops the recorder: waits until the writer has appended every event queued so far and closed
// the file. Events recorded afterwards are dropped, and no log is opened after it. Safe to call
// more than once and from any thread.
void flush_and_close();
// The one-time opening of the log (called through record).
void open_log();
// The writer loop: appends each event as one compact line until the queue closes, a write
// fails, or a line would take the file past kLogLimitBytes; then closes the queue and the file.
void write_lines(base::Channel<Json> queue, int fd);

// A new object with each listed key that `value` (an object) has, in list order.
template <class Keys>
Json pick_fields(const Json& value, const Keys& keys) {
  Json picked = Json::object();
  if (!value.is_object()) return picked;
  for (const auto& key : keys) {
    auto found = value.find(std::string(key));
    if (found != value.end()) picked[std::string(key)] = *found;
  }
  return picked;
}

}  // namespace media_diagnostics
