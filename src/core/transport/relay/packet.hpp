#pragma once
// The relay's datagrams ("PCR1", big-endian numbers): hello, confirmation, data to the relay and
// data from it, each data packet tagged with the first 16 bytes of HMAC-SHA256 under the key.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace transport::relay {

using Tag = std::array<std::uint8_t, 16>;

inline constexpr std::size_t kMaxDatagram = 1200;
inline constexpr std::size_t kMaxPayload = 1024;
inline constexpr std::uint8_t kHello = 1;
inline constexpr std::uint8_t kConfirm = 2;
inline constexpr std::uint8_t kDataToRelay = 3;
inline constexpr std::uint8_t kDataFromRelay = 4;

// HMAC-SHA256 over the parts as if concatenated, cut to its first 16 bytes.
Tag packet_tag(std::span<const std::uint8_t> key,
               std::initializer_list<std::span<const std::uint8_t>> parts);
// Constant-time comparison of a received tag.
bool tag_matches(const Tag& expected, std::span<const std::uint8_t> received);

std::vector<std::uint8_t> encode_hello(std::span<const std::uint8_t> ticket);
std::vector<std::uint8_t> encode_confirm(std::span<const std::uint8_t> ticket_prefix);
// Kind 3: ticket prefix (16 bytes), sequence, tag, stream, payload.
std::vector<std::uint8_t> encode_to_relay(std::span<const std::uint8_t> key,
                                          std::span<const std::uint8_t> ticket_prefix,
                                          std::uint64_t sequence, std::uint8_t stream,
                                          std::span<const std::uint8_t> payload);
// Kind 4: tag, the receiver's sequence, sender id (1 to 255 bytes), stream, payload.
std::vector<std::uint8_t> encode_from_relay(std::span<const std::uint8_t> key,
                                            std::uint64_t sequence, const std::string& sender,
                                            std::uint8_t stream,
                                            std::span<const std::uint8_t> payload);

struct FromRelay {
  std::uint64_t sequence = 0;
  std::string sender;
  std::uint8_t stream = 0;
  std::vector<std::uint8_t> payload;
};
enum class FromRelayError { TooShort, BadTag, Malformed };
// A kind-4 datagram of at least 32 bytes; the tag is checked before anything else is read.
std::optional<FromRelay> decode_from_relay(std::span<const std::uint8_t> key,
                                           std::span<const std::uint8_t> datagram,
                                           FromRelayError* error = nullptr);

std::uint64_t read_u64_be(const std::uint8_t* at);
void write_u64_be(std::uint8_t* at, std::uint64_t value);

}  // namespace transport::relay
