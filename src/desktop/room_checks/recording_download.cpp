/*
 * Compares a recording behind a link with the local file by length and SHA-256. fetchable_link
 * decides whether the link may be used, and compare_with_link sends the GET and lets
 * HashingConsumer take the body in chunks; the local file is hashed only after a whole answer. No
 * result means that one side couldn't be read to its end, while a result with `same` false means
 * that both were read and differ.
 */
#include "desktop/room_checks/recording_download.hpp"

#include <array>
#include <fstream>
#include <span>
#include <vector>

#include "core/base/digest.hpp"
#include "core/control/http_agent.hpp"
#include "core/materials/transfer_url.hpp"

namespace room_checks::recording_check {

namespace {

// 1 GiB, or 1,073,741,824 bytes. A body of exactly this length passes, one byte more is refused.
constexpr std::uint64_t kLargest = 1ull << 30;
constexpr long kFetchTime = 120'000;
constexpr std::size_t kChunk = 1 << 16;

std::span<const std::uint8_t> bytes_of(const char* data, std::size_t size) {
  return {reinterpret_cast<const std::uint8_t*>(data), size};
}

// Hashes the body as it streams in; nothing of it is kept.
class HashingConsumer final : public control::BodyConsumer {
 public:
  // A body without a declared length is taken too; consume then counts the bytes itself.
  bool takes(int status, std::optional<std::uint64_t> declared) override {
    return status == 200 && (!declared || *declared <= kLargest);
  }
  void consume(model::wire::ByteStream& body) override {
    std::vector<char> buffer(kChunk);
    for (;;) {
      auto got = body.read(buffer);
      if (!got) {
        failed = true;
        return;
      }
      if (*got == 0) break;
      length += *got;
      // Tested before the chunk is hashed, so an endless body stops soon after the limit.
      if (length > kLargest) {
        failed = true;
        return;
      }
      hash.update(bytes_of(buffer.data(), *got));
    }
    // Set only by a read of zero bytes, the proper end. A body that broke off leaves it false.
    ended = true;
  }

  base::Sha256Stream hash;
  std::uint64_t length = 0;
  bool ended = false;
  bool failed = false;
};

std::optional<std::pair<std::uint64_t, base::Sha256>> file_digest(
    const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  base::Sha256Stream hash;
  std::uint64_t length = 0;
  std::vector<char> buffer(kChunk);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last chunk is usually shorter than the buffer, so only the bytes really read are hashed.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    length += got;
    hash.update(bytes_of(buffer.data(), got));
  }
  // Reaching the end also stops the loop; `bad` singles out a true read error.
  if (in.bad()) return std::nullopt;
  return std::pair{length, hash.finish()};
}

}  // namespace

std::expected<std::string, std::string> fetchable_link(const base::Url& service,
                                                       std::string_view link) {
  auto checked = materials::check_transfer_url(service, link);
  if (!checked) return std::unexpected(checked.error());
  return std::string(link);
}

std::optional<Comparison> compare_with_link(const std::string& link,
                                            const std::filesystem::path& local) {
  control::HttpAgent agent(control::HttpAgent::Settings{.timeout_ms = kFetchTime});
  HashingConsumer consumer;
  control::HttpRequest request;
  request.method = "GET";
  request.url = link;
  const auto answer = agent.send(request, static_cast<std::size_t>(kLargest), &consumer);
  // Each of these can fail by itself: a 200 answer may still break off in the body, and hashing
  // half a body would look like a differing file.
  if (!answer || answer->status != 200 || !answer->consumed || answer->body_failed ||
      !consumer.ended || consumer.failed)
    return std::nullopt;
  const auto file = file_digest(local);
  if (!file) return std::nullopt;
  const base::Sha256 downloaded = consumer.hash.finish();
  return Comparison{consumer.length, file->first,
                    consumer.length == file->first && downloaded == file->second};
}

}  // namespace room_checks::recording_check
