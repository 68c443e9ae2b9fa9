#pragma once
// A file reader that adds every byte it reads to a counter its owner watches (upload progress).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace control {

class CountingReader {
 public:
  using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;
  template <class T>
  using Result = std::expected<T, std::error_code>;

  // Takes over the open file descriptor.
  CountingReader(int fd, Counter counter) : fd_(fd), counter_(std::move(counter)) {}
  static Result<CountingReader> open(const std::filesystem::path& path, Counter counter);
  ~CountingReader();
  CountingReader(CountingReader&& other) noexcept;
  CountingReader& operator=(CountingReader&&) = delete;

  // One read into the buffer; 0 at the end of the file.
  Result<std::size_t> read(std::span<std::byte> buffer);
  // One read into the first non-empty buffer.
  Result<std::size_t> read_vectored(std::span<const std::span<std::byte>> buffers);
  // One read into a buffer whose first `initialized` bytes are initialised: the rest is
  // zero-filled once first, and `initialized` grows to the whole buffer.
  Result<std::size_t> read_buf(std::span<std::byte> buffer, std::size_t& initialized);
  // Reads until the buffer is full; an end of file first is an error.
  Result<void> read_exact(std::span<std::byte> buffer);
  Result<std::string> read_to_end();
  // As read_to_end, refusing text that is not UTF-8.
  Result<std::string> read_to_string();

 private:
  int fd_;
  Counter counter_;
};

}  // namespace control
