/*
 * Reads a file through a POSIX descriptor and adds the size of each successful read to a counter
 * shared with the owner. The other reading methods all go through read, so the counting happens in
 * one place and no byte is counted twice. The object owns its descriptor: a move hands it on, and
 * the destructor closes it.
 */
#include "core/control/counting_reader.hpp"
#include "core/base/utf8.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace control {
namespace {}  // namespace

CountingReader::Result<CountingReader> CountingReader::open(const std::filesystem::path& path,
                                                            Counter counter) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  return CountingReader(fd, std::move(counter));
}

CountingReader::~CountingReader() {
  if (fd_ >= 0) ::close(fd_);
}

CountingReader::CountingReader(CountingReader&& other) noexcept
    : fd_(other.fd_), counter_(std::move(other.counter_)) {
  // -1 marks the descriptor as handed over; otherwise the moved-from reader's destructor would
  // close the file this one is still using.
  other.fd_ = -1;
}

CountingReader::Result<std::size_t> CountingReader::read(std::span<std::byte> buffer) {
  while (true) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0) {
      // A signal arrived before any byte was read, so nothing is lost by trying again.
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    // The counter must not be null here; at the end of the file this adds 0.
    counter_->fetch_add(static_cast<std::uint64_t>(n));
    return static_cast<std::size_t>(n);
  }
}

CountingReader::Result<std::size_t> CountingReader::read_vectored(
    std::span<const std::span<std::byte>> buffers) {
  for (const auto& buffer : buffers)
    if (!buffer.empty()) return read(buffer);
  return read({});
}

CountingReader::Result<std::size_t> CountingReader::read_buf(std::span<std::byte> buffer,
                                                             std::size_t& initialized) {
  if (initialized < buffer.size()) {
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(initialized), buffer.end(),
              std::byte{0});
    initialized = buffer.size();
  }
  return read(buffer);
}

CountingReader::Result<void> CountingReader::read_exact(std::span<std::byte> buffer) {
  while (!buffer.empty()) {
    auto n = read(buffer);
    if (!n) return std::unexpected(n.error());
    // Bytes read before the early end stay in the buffer and in the count.
    if (*n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    // A read may come up short: 4 bytes into a buffer of 10 leave the last 6 for the next round.
    buffer = buffer.subspan(*n);
  }
  return {};
}

CountingReader::Result<std::string> CountingReader::read_to_end() {
  std::string out;
  std::byte chunk[65536];
  while (true) {
    auto n = read(chunk);
    if (!n) return std::unexpected(n.error());
    // Only a read of 0 ends the loop, as a chunk that is not full can still be followed by more.
    if (*n == 0) return out;
    out.append(reinterpret_cast<const char*>(chunk), *n);
  }
}

CountingReader::Result<std::string> CountingReader::read_to_string() {
  auto text = read_to_end();
  // Checked over the whole text, since a chunk may end in the middle of a character.
  if (text && !base::utf8::is_valid(*text))
    return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  return text;
}

}  // namespace control
