#pragma once
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace model::wire {

// A body that arrives in pieces (a reply as it streams in). The stream reader pulls from it
// whenever it has used up the bytes it holds, so a record is built while the body arrives.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Copies at most `into.size()` bytes and gives how many; 0 means the body has ended. An error
  // text means the stream failed; the read is then refused.
  virtual std::expected<std::size_t, std::string> read(std::span<char> into) = 0;
};

// Text in memory handed out in chunks of at most `chunk` bytes: for tests and for bodies that
// were collected but should be read as a stream.
class ChunkedText final : public ByteStream {
 public:
  explicit ChunkedText(std::string_view text, std::size_t chunk = 65536)
      : text_(text), chunk_(chunk == 0 ? 1 : chunk) {}
  std::expected<std::size_t, std::string> read(std::span<char> into) override;

 private:
  std::string_view text_;
  std::size_t chunk_;
};

}  // namespace model::wire
