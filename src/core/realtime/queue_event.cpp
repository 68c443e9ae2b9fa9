#include "core/realtime/queue_event.hpp"

#include <zlib.h>

#include <array>

#include "core/base/uuid.hpp"

namespace realtime {
namespace {

std::optional<std::vector<std::uint8_t>> compress_level1(std::string_view text) {
  uLongf length = compressBound(static_cast<uLong>(text.size()));
  std::vector<std::uint8_t> out(length);
  const int status = compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()),
                               static_cast<uLong>(text.size()), 1);
  if (status != Z_OK) return std::nullopt;
  out.resize(length);
  return out;
}

void put_u32(Frame& frame, std::uint32_t value) {
  frame.push_back(static_cast<std::uint8_t>(value >> 24));
  frame.push_back(static_cast<std::uint8_t>(value >> 16));
  frame.push_back(static_cast<std::uint8_t>(value >> 8));
  frame.push_back(static_cast<std::uint8_t>(value));
}

std::size_t chunks_for(std::size_t compressed) {
  return (compressed + kEventChunkBytes - 1) / kEventChunkBytes;
}

}  // namespace

std::optional<std::size_t> compressed_size(std::string_view text) {
  auto compressed = compress_level1(text);
  if (!compressed) return std::nullopt;
  return compressed->size();
}

std::expected<void, std::string> queue_event(Outbound& outbound, const base::json::Json& value) {
  const std::string text = base::json::dump(value);
  if (text.size() > kMaxEventTextBytes) return std::unexpected(std::string(kEventTooLarge));
  auto compressed = compress_level1(text);
  if (!compressed) return std::unexpected(std::string(kEventCompressFailed));
  const std::size_t count = chunks_for(compressed->size());
  if (compressed->size() > kMaxEventCompressedBytes ||
      outbound.frames.size() > kMaxQueuedFrames - count) {
    return std::unexpected(std::string(kEventQueueFull));
  }
  const base::Uuid id = base::Uuid::new_v4();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = i * kEventChunkBytes;
    const std::size_t end = std::min(begin + kEventChunkBytes, compressed->size());
    Frame frame;
    frame.reserve(28 + (end - begin));
    frame.insert(frame.end(), {'P', 'C', 'E', '1'});
    frame.insert(frame.end(), id.bytes.begin(), id.bytes.end());
    put_u32(frame, static_cast<std::uint32_t>(i));
    put_u32(frame, static_cast<std::uint32_t>(count));
    frame.insert(frame.end(), compressed->begin() + static_cast<std::ptrdiff_t>(begin),
                 compressed->begin() + static_cast<std::ptrdiff_t>(end));
    outbound.frames.push_back(std::move(frame));
  }
  return {};
}

std::expected<void, std::string> event_fits_empty_queue(std::size_t text_size,
                                                        const std::function<std::string()>& text) {
  if (text_size > kMaxEventTextBytes) return std::unexpected(std::string(kEventTooLarge));
  // zlib's own worst case for any level: when even that fits, compressing cannot refuse.
  if (compressBound(static_cast<uLong>(text_size)) <= kMaxEventCompressedBytes) return {};
  const std::optional<std::size_t> compressed = compressed_size(text());
  if (!compressed) return std::unexpected(std::string(kEventCompressFailed));
  // An empty queue always has room for the chunks of a message within the compressed limit.
  if (*compressed > kMaxEventCompressedBytes) return std::unexpected(std::string(kEventQueueFull));
  return {};
}

}  // namespace realtime
