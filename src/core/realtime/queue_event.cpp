/*
 * Turns a JSON event into framed chunks of one zlib stream, and measures compressed lengths for
 * callers that only need the size. Sending compresses the whole event first, checks it against the
 * limits, and only then appends frames, so a refusal leaves the queue as it was. The measuring
 * side streams through a fixed output buffer and keeps just a running total. Sending and one-shot
 * measuring share a per-thread deflate stream, while each CompressedLength owns its own.
 */
#include "core/realtime/queue_event.hpp"

#include <zlib.h>

#include <array>

#include "core/base/json_writer.hpp"
#include "core/base/uuid.hpp"

namespace realtime {
namespace {

// One deflate stream per thread, reset between events: setting one up costs more than
// compressing a small event. The output is compress2's at level 1, byte for byte.
class Deflater {
 public:
  Deflater() { ok_ = deflateInit(&stream_, 1) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::optional<std::vector<std::uint8_t>> compress(std::string_view text) {
    // The reset also discards whatever an earlier call left unfinished in the stream, such as an
    // event abandoned for its size.
    if (!ok_ || deflateReset(&stream_) != Z_OK) return std::nullopt;
    // With compressBound bytes of room, a single Z_FINISH call can complete the stream; any other
    // status is a failure.
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(text.size())));
    // zlib's next_in is not const by default, but deflate only reads from it.
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    out.resize(stream_.total_out);
    return out;
  }

  // The value's compact text compressed as the writer hands it over, piece by piece, so that
  // the whole text is never held: the same bytes as compress() of dump(value).
  std::expected<std::string, std::string_view> compress_json(const base::json::Json& value) {
    if (!ok_ || deflateReset(&stream_) != Z_OK) return std::unexpected(kEventCompressFailed);
    std::string out;
    std::size_t text_size = 0;
    bool failed = false;
    base::json::dump_to(value, [&](std::string_view piece) {
      // Counting goes on after a compression failure, so an event that is also too long is still
      // reported as too large.
      text_size += piece.size();
      // A text over the limit is refused whatever it compresses to.
      if (failed || text_size > kMaxEventTextBytes) return;
      failed = !feed(out, piece, Z_NO_FLUSH);
    });
    if (text_size > kMaxEventTextBytes) return std::unexpected(kEventTooLarge);
    if (failed || !feed(out, {}, Z_FINISH)) return std::unexpected(kEventCompressFailed);
    // feed grows out ahead of need, so the unused tail is cut off here.
    out.resize(stream_.total_out);
    return out;
  }

 private:
  // Deflates piece into out, growing it without zeroing what deflate is about to write.
  bool feed(std::string& out, std::string_view piece, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    while (true) {
      // Keeps at least 256 bytes free before each deflate call. Capacity starts at 65,536 and
      // doubles: 131,072, then 262,144.
      if (out.size() - stream_.total_out < 256) {
        const std::size_t grown = std::max<std::size_t>(2 * out.size(), 65'536);
        out.resize_and_overwrite(grown, [](char*, std::size_t n) { return n; });
      }
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + stream_.total_out);
      stream_.avail_out = static_cast<uInt>(out.size() - stream_.total_out);
      const int status = deflate(&stream_, flush);
      if (status == Z_STREAM_END) return true;
      // Z_BUF_ERROR only means that no progress was possible this time, so the loop goes on with
      // more room.
      if (status != Z_OK && status != Z_BUF_ERROR) return false;
      // Output room left over with no input remaining shows that deflate has nothing more to hand
      // out for this piece. When finishing, only Z_STREAM_END ends the loop successfully.
      if (flush == Z_NO_FLUSH && stream_.avail_in == 0 && stream_.avail_out > 0) return true;
    }
  }

  z_stream stream_{};
  bool ok_ = false;
};

// The reference belongs to the calling thread and must not be passed to another one.
Deflater& deflater() {
  thread_local Deflater deflater;
  return deflater;
}

std::optional<std::vector<std::uint8_t>> compress_level1(std::string_view text) {
  return deflater().compress(text);
}

// Writes the most significant byte first: 258 becomes 0, 0, 1, 2.
void put_u32(Frame& frame, std::uint32_t value) {
  frame.push_back(static_cast<std::uint8_t>(value >> 24));
  frame.push_back(static_cast<std::uint8_t>(value >> 16));
  frame.push_back(static_cast<std::uint8_t>(value >> 8));
  frame.push_back(static_cast<std::uint8_t>(value));
}

// Rounds up: 880 bytes need one chunk, 881 need two.
std::size_t chunks_for(std::size_t compressed) {
  return (compressed + kEventChunkBytes - 1) / kEventChunkBytes;
}

}  // namespace

std::optional<std::size_t> compressed_size(std::string_view text) {
  auto compressed = compress_level1(text);
  if (!compressed) return std::nullopt;
  return compressed->size();
}

std::size_t compressed_length_bound(std::size_t text_size) {
  return compressBound(static_cast<uLong>(text_size));
}

std::expected<void, std::string> queue_event(Outbound& outbound, const base::json::Json& value) {
  return queue_event(outbound, value, base::Uuid::new_v4());
}

std::expected<void, std::string> queue_event(Outbound& outbound, const base::json::Json& value,
                                             const base::Uuid& id) {
  auto compressed = deflater().compress_json(value);
  if (!compressed) return std::unexpected(std::string(compressed.error()));
  const std::size_t count = chunks_for(compressed->size());
  // The size test must come first, as it keeps the subtraction from wrapping: at most 2,097,152
  // bytes make 2384 chunks, well under 8192. Such an event then fits only while no more than 5808
  // frames are queued.
  if (compressed->size() > kMaxEventCompressedBytes ||
      outbound.frames.size() > kMaxQueuedFrames - count) {
    return std::unexpected(std::string(kEventQueueFull));
  }
  for (std::size_t i = 0; i < count; ++i) {
    // For 2000 compressed bytes the chunks cover 0 to 880, 880 to 1760 and 1760 to 2000.
    const std::size_t begin = i * kEventChunkBytes;
    const std::size_t end = std::min(begin + kEventChunkBytes, compressed->size());
    Frame frame;
    // The header is 4 bytes of magic, 16 of id, 4 of index and 4 of count.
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

struct CompressedLength::State {
  z_stream stream{};
  bool ok = false;
  // Compressed bytes produced so far; out is overwritten by each deflate call, so only this sum
  // survives.
  std::size_t total = 0;
  std::string pending;
  std::array<std::uint8_t, 64 * 1024> out{};
};

namespace {

constexpr std::size_t kFeedBytes = 64 * 1024;

}  // namespace

// Reserving the full 64 KiB up front means pending never reallocates while it fills.
CompressedLength::CompressedLength() : state_(std::make_unique<State>()) {
  state_->ok = deflateInit(&state_->stream, 1) == Z_OK;
  state_->pending.reserve(kFeedBytes);
}

CompressedLength::~CompressedLength() {
  if (state_->ok) deflateEnd(&state_->stream);
}

// Gathers small pieces into 64 KiB blocks so that deflate is not called for every fragment of
// JSON. With 60 KiB pending, a 10 KiB piece adds 4 KiB, compresses the full block and leaves 6 KiB
// waiting.
void CompressedLength::write(std::string_view text) {
  State& s = *state_;
  while (!text.empty()) {
    const std::size_t take = std::min(kFeedBytes - s.pending.size(), text.size());
    s.pending.append(text.substr(0, take));
    text.remove_prefix(take);
    if (s.pending.size() == kFeedBytes) compress(false);
  }
}

void CompressedLength::write_json(const base::json::Json& value) {
  base::json::dump_to(value, [this](std::string_view piece) { write(piece); });
}

// Feeds pending to the stream and empties it. After a stream error ok stays false, which makes
// finish() give nothing.
void CompressedLength::compress(bool last) {
  State& s = *state_;
  if (!s.ok) return;
  s.stream.next_in = reinterpret_cast<Bytef*>(s.pending.data());
  s.stream.avail_in = static_cast<uInt>(s.pending.size());
  int status = Z_OK;
  do {
    s.stream.next_out = s.out.data();
    s.stream.avail_out = static_cast<uInt>(s.out.size());
    status = deflate(&s.stream, last ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) {
      s.ok = false;
      return;
    }
    s.total += s.out.size() - s.stream.avail_out;
  } while (s.stream.avail_out == 0 || (last && status != Z_STREAM_END));
  s.pending.clear();
}

// Call once, after the last write: it flushes the pending text and ends the stream.
std::optional<std::size_t> CompressedLength::finish() {
  compress(true);
  if (!state_->ok) return std::nullopt;
  return state_->total;
}

// The checks run from cheapest to dearest. A text of 1,000,000 bytes passes on its bound alone,
// and compressed_length is never called.
std::expected<void, std::string> event_fits_empty_queue(
    std::size_t text_size, const std::function<std::optional<std::size_t>()>& compressed_length) {
  if (text_size > kMaxEventTextBytes) return std::unexpected(std::string(kEventTooLarge));
  // zlib's own worst case for any level: when even that fits, compressing cannot refuse.
  if (compressBound(static_cast<uLong>(text_size)) <= kMaxEventCompressedBytes) return {};
  const std::optional<std::size_t> compressed = compressed_length();
  if (!compressed) return std::unexpected(std::string(kEventCompressFailed));
  // An empty queue always has room for the chunks of a message within the compressed limit.
  if (*compressed > kMaxEventCompressedBytes) return std::unexpected(std::string(kEventQueueFull));
  return {};
}

}  // namespace realtime
