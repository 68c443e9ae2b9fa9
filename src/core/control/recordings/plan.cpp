/*
 * Turns the service's answers and a record's fields into part numbers, lengths, hashes and request
 * paths, and sends single parts. part_length is the base for the rest: its result is how much
 * part_hash reads and how much a caller hands to put_part, so the hash and the transfer cover the
 * same bytes. Answers are read leniently, with unusable items dropped, while requests and
 * transfers return an error text.
 */
#include "core/control/recordings/plan.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <limits>

#include "core/base/digest.hpp"
#include "core/materials/transfer_url.hpp"

namespace control::recordings {
namespace {

// Gives empty text for a missing or non-text member, so callers need no check of their own.
std::string text_member(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<UploadPart> part_from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto number = value.find("number");
  const auto url = value.find("url");
  if (number == value.end() || url == value.end() || !url->is_string()) return std::nullopt;
  // Non-negative numbers may be held as unsigned or signed, so both kinds are tried. A fraction
  // such as 3.0 or a negative number gives nothing.
  if (number->is_number_unsigned())
    return UploadPart{number->get<std::uint64_t>(), url->get<std::string>()};
  if (number->is_number_integer() && number->get<std::int64_t>() >= 0)
    return UploadPart{static_cast<std::uint64_t>(number->get<std::int64_t>()),
                      url->get<std::string>()};
  return std::nullopt;
}

// An item that does not read is left out without failing the others, so the result can be shorter
// than the list.
std::vector<UploadPart> parts_of(const Json& answer) {
  std::vector<UploadPart> parts;
  if (!answer.is_object()) return parts;
  const auto list = answer.find("parts");
  if (list == answer.end() || !list->is_array()) return parts;
  for (const auto& item : *list)
    if (auto part = part_from_json(item)) parts.push_back(std::move(*part));
  return parts;
}

// "+12" and "012" both give 12, while "", "+", "-1" and "1a" give nothing.
std::optional<std::uint64_t> part_number(std::string_view key) {
  if (key.starts_with('+')) key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap: after 1844674407370955161, a digit 5
    // gives exactly the 64-bit maximum and a digit 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// With 8,388,608-byte parts and a size of 20,000,000, part 3 starts at 16,777,216 and has
// 3,222,784 bytes; part 4 has 0.
std::uint64_t part_length(std::uint64_t number, std::uint64_t part_bytes, std::uint64_t size) {
  if (number == 0 || part_bytes == 0) return 0;
  // Rules out numbers far past the end before the multiplication, which could otherwise overflow.
  if (number - 1 > size / part_bytes) return 0;
  const std::uint64_t offset = (number - 1) * part_bytes;
  // Catches the exact multiple: at size 16,777,216, part 3 passes the check above but starts right
  // at the end.
  if (offset >= size) return 0;
  return std::min(part_bytes, size - offset);
}

std::expected<std::string, std::string> sessions_path(const Json& record) {
  return tenant_path(
      text_member(record, "tenantId"),
      "sessions/" + path_segment(text_member(record, "classSessionId")) + "/recordings");
}

// The id goes through path_segment, whereas recordings is inserted as it is and must already be a
// finished path.
std::string recording_path(std::string_view recordings, std::string_view recording_id,
                           std::string_view step) {
  return fmt::format("{}/{}/{}", recordings, path_segment(recording_id), step);
}

// Returns the addresses that could be read from the answer; it does not check that every requested
// number came back.
std::expected<std::vector<UploadPart>, std::string> request_part_urls(
    const ControlClient& client, std::string_view recordings, std::string_view recording_id,
    const std::vector<std::uint64_t>& numbers) {
  Json body = Json::object();
  body["numbers"] = numbers;
  auto answer =
      client.request<Json>("POST", recording_path(recordings, recording_id, "parts"), body);
  if (!answer) return std::unexpected(answer.error());
  return parts_of(*answer);
}

std::optional<std::string> part_hash(const fs::path& mp4, std::uint64_t part_bytes,
                                     std::uint64_t size, std::uint64_t number) {
  const std::uint64_t length = part_length(number, part_bytes, size);
  // Also covers number 0, so the subtraction below cannot wrap.
  if (length == 0) return std::nullopt;
  const int fd = ::open(mp4.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Holds the whole part in memory, so callers should bound part_bytes first, as upload_one does
  // with kMaxPartBytes.
  std::vector<std::uint8_t> bytes(length);
  std::uint64_t done = 0;
  const auto offset = static_cast<off_t>((number - 1) * part_bytes);
  // pread may return less than asked, so it repeats from where it stopped. An early end of file
  // leaves done short, and no hash is given for a partial part.
  while (done < length) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, length - done, offset + static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  if (done < length) return std::nullopt;
  return base::hex_lower(base::sha256(bytes));
}

std::expected<void, std::string> put_part(HttpAgent& agent, const ControlClient& client,
                                          std::string_view url, std::uint64_t length,
                                          BodyReader read) {
  // The address comes from the service's answer, so it is checked against the client's base
  // address before any byte of the recording is sent.
  auto checked = materials::check_transfer_url(client.base_address(), url);
  if (!checked) return std::unexpected(checked.error());
  HttpRequest request{.method = "PUT", .url = checked->href()};
  request.pulled = PulledBody{std::move(read), length};
  const auto answer = agent.send(request, 64 * 1024);
  // Without an HTTP status, the reason is not passed on and the user gets the interruption text. A
  // status outside 200 to 299, redirects included, is reported with its number.
  if (!answer) return std::unexpected(std::string(kInterruptedText));
  if (answer->status < 200 || answer->status > 299)
    return std::unexpected(failed_status_text(answer->status));
  return {};
}

std::string failed_status_text(int status) {
  return fmt::format("录像上传失败（HTTP {}）", status);
}

}  // namespace control::recordings
