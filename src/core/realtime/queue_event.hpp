#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/realtime/partial_message.hpp"

// Encoding of one outgoing realtime event into PCE1 fragments: compact JSON, a zlib stream at
// level 1, split into chunks of at most 880 bytes behind a 28-byte header.
namespace realtime {

inline constexpr std::size_t kMaxEventTextBytes = 8'388'608;
inline constexpr std::size_t kMaxEventCompressedBytes = 2'097'152;
inline constexpr std::size_t kEventChunkBytes = 880;
inline constexpr std::size_t kMaxQueuedFrames = 8192;

inline constexpr std::string_view kEventTooLarge = "课堂内容超过同步上限";
inline constexpr std::string_view kEventQueueFull = "事件发送队列已满，请稍后重试";
inline constexpr std::string_view kEventCompressFailed = "压缩失败";

using Frame = std::vector<std::uint8_t>;

// The worker's event traffic: frames waiting for the transport, and received messages whose
// fragments are still arriving (see fragments.hpp).
struct Outbound {
  std::deque<Frame> frames;
  PartialTable partial;
  // The messages completed last: their fragments sent again are not taken a second time.
  std::deque<PartialKey> completed;
  std::uint64_t dropped_fragments = 0;  // malformed, unexpected or over a limit
};

// Appends the value's fragments to outbound.frames, or gives the refusal text and appends nothing.
std::expected<void, std::string> queue_event(Outbound& outbound, const base::json::Json& value);
// The same under a given message id: the same value sent again under its first id fills, at the
// receiver, what the first sending lost (see accept_fragment).
std::expected<void, std::string> queue_event(Outbound& outbound, const base::json::Json& value,
                                             const base::Uuid& id);

// Length of text compressed as a zlib stream at level 1, as queue_event compresses it; nothing
// when the compressor fails.
std::optional<std::size_t> compressed_size(std::string_view text);
// The most that text_size bytes of input can add to such a stream (zlib's own worst case).
std::size_t compressed_length_bound(std::size_t text_size);

// The compressed length of a text written piece by piece (compressed as queue_event compresses
// it), without keeping the text or the compressed bytes.
class CompressedLength {
 public:
  CompressedLength();
  ~CompressedLength();
  CompressedLength(const CompressedLength&) = delete;
  CompressedLength& operator=(const CompressedLength&) = delete;

  void write(std::string_view text);
  // The value's compact text, as base::json::dump writes it.
  void write_json(const base::json::Json& value);
  // Nothing when the compressor failed.
  std::optional<std::size_t> finish();

 private:
  void compress(bool last);
  struct State;
  std::unique_ptr<State> state_;
};

// The outcome queue_event would give for an event of text_size bytes on an empty queue, worked
// out without compressing whenever the size alone decides it; compressed() is asked for the
// event's compressed length only when it does not.
std::expected<void, std::string> event_fits_empty_queue(
    std::size_t text_size, const std::function<std::optional<std::size_t>()>& compressed);

}  // namespace realtime
