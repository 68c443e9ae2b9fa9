/*
 * Builds and parses the relay's datagrams at fixed byte offsets. All four kinds start with the
 * magic and a kind byte; hello and confirmation add only ticket bytes, while data packets also
 * carry a sequence, a stream number and a tag. The tag covers every byte except itself, so
 * encoders fill in the rest first and write the tag last, and the decoder recomputes it before
 * using any field that follows.
 */
#include "core/transport/relay/packet.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "core/base/sodium.hpp"
#include "core/base/utf8.hpp"

namespace transport::relay {
namespace {

constexpr std::uint8_t kMagic[4] = {'P', 'C', 'R', '1'};

void put_magic(std::vector<std::uint8_t>& out, std::uint8_t kind) {
  out.insert(out.end(), kMagic, kMagic + 4);
  out.push_back(kind);
}

}  // namespace

std::uint64_t read_u64_be(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | at[i];
  return v;
}

void write_u64_be(std::uint8_t* at, std::uint64_t value) {
  for (int i = 7; i >= 0; --i) {
    at[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

// The parts are hashed in order without lengths or separators, so both sides must cover the same
// bytes in the same order, however they split them.
Tag packet_tag(std::span<const std::uint8_t> key,
               std::initializer_list<std::span<const std::uint8_t>> parts) {
  base::ensure_sodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  for (const auto& part : parts) crypto_auth_hmacsha256_update(&state, part.data(), part.size());
  std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> full{};
  crypto_auth_hmacsha256_final(&state, full.data());
  // The state is derived from the key, so it is wiped rather than left on the stack.
  sodium_memzero(&state, sizeof state);
  Tag tag{};
  std::copy_n(full.begin(), tag.size(), tag.begin());
  return tag;
}

// The length is compared first, because sodium_memcmp reads the full tag size from both buffers.
bool tag_matches(const Tag& expected, std::span<const std::uint8_t> received) {
  return received.size() == expected.size() &&
         sodium_memcmp(expected.data(), received.data(), expected.size()) == 0;
}

std::vector<std::uint8_t> encode_hello(std::span<const std::uint8_t> ticket) {
  std::vector<std::uint8_t> out;
  out.reserve(5 + ticket.size());
  put_magic(out, kHello);
  out.insert(out.end(), ticket.begin(), ticket.end());
  return out;
}

// The prefix must hold at least 16 bytes; only the first 16 are sent.
std::vector<std::uint8_t> encode_confirm(std::span<const std::uint8_t> ticket_prefix) {
  std::vector<std::uint8_t> out;
  put_magic(out, kConfirm);
  out.insert(out.end(), ticket_prefix.begin(), ticket_prefix.begin() + 16);
  return out;
}

// Layout: magic 0-3, kind 4, ticket prefix 5-20, sequence 21-28, tag 29-44, stream 45, payload
// from 46. A payload of 10 bytes makes a datagram of 56. The prefix must hold at least 16 bytes,
// and the payload size is not checked here.
std::vector<std::uint8_t> encode_to_relay(std::span<const std::uint8_t> key,
                                          std::span<const std::uint8_t> ticket_prefix,
                                          std::uint64_t sequence, std::uint8_t stream,
                                          std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out(46 + payload.size());
  std::memcpy(out.data(), kMagic, 4);
  out[4] = kDataToRelay;
  std::memcpy(out.data() + 5, ticket_prefix.data(), 16);
  write_u64_be(out.data() + 21, sequence);
  out[45] = stream;
  std::copy(payload.begin(), payload.end(), out.begin() + 46);
  const std::span<const std::uint8_t> all(out);
  // The middle part is 24 bytes, prefix and sequence; the next one skips the tag's 16 bytes and
  // resumes at the stream.
  const Tag tag = packet_tag(key, {all.subspan(0, 5), all.subspan(5, 24), all.subspan(45)});
  std::copy(tag.begin(), tag.end(), out.begin() + 29);
  return out;
}

// Layout: magic 0-3, kind 4, tag 5-20, sequence 21-28, sender length 29, sender from 30, then
// stream and payload. The length has one byte, so a sender above 255 bytes would be cut to a wrong
// length; the caller must keep to the limit.
std::vector<std::uint8_t> encode_from_relay(std::span<const std::uint8_t> key,
                                            std::uint64_t sequence, const std::string& sender,
                                            std::uint8_t stream,
                                            std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out(31 + sender.size() + payload.size());
  std::memcpy(out.data(), kMagic, 4);
  out[4] = kDataFromRelay;
  write_u64_be(out.data() + 21, sequence);
  out[29] = static_cast<std::uint8_t>(sender.size());
  std::memcpy(out.data() + 30, sender.data(), sender.size());
  out[30 + sender.size()] = stream;
  std::copy(payload.begin(), payload.end(),
            out.begin() + 31 + static_cast<std::ptrdiff_t>(sender.size()));
  const std::span<const std::uint8_t> all(out);
  const Tag tag = packet_tag(key, {all.subspan(0, 5), all.subspan(21)});
  std::copy(tag.begin(), tag.end(), out.begin() + 5);
  return out;
}

// The error is written only on failure and may be null.
std::optional<FromRelay> decode_from_relay(std::span<const std::uint8_t> key,
                                           std::span<const std::uint8_t> d, FromRelayError* error) {
  const auto fail = [error](FromRelayError why) {
    if (error) *error = why;
    return std::nullopt;
  };
  // A wrong size, magic or kind all come back as TooShort. Passing this check also makes the fixed
  // offsets up to the sender length readable.
  if (d.size() < 32 || d.size() > kMaxDatagram || std::memcmp(d.data(), kMagic, 4) != 0 ||
      d[4] != kDataFromRelay)
    return fail(FromRelayError::TooShort);
  const Tag tag = packet_tag(key, {d.subspan(0, 5), d.subspan(21)});
  if (!tag_matches(tag, d.subspan(5, 16))) return fail(FromRelayError::BadTag);
  const std::size_t id_length = d[29];
  // After byte 20 come 8 sequence bytes, the length byte, the id, the stream and at least one
  // payload byte, hence id_length + 11. A 4-byte sender needs a datagram of 36 bytes or more; an
  // empty payload is refused.
  if (id_length == 0 || d.size() - 21 < id_length + 11) return fail(FromRelayError::Malformed);
  FromRelay out;
  out.sequence = read_u64_be(d.data() + 21);
  out.sender.assign(reinterpret_cast<const char*>(d.data()) + 30, id_length);
  if (!base::utf8::is_valid(out.sender)) return fail(FromRelayError::Malformed);
  out.stream = d[30 + id_length];
  out.payload.assign(d.begin() + 31 + static_cast<std::ptrdiff_t>(id_length), d.end());
  return out;
}

}  // namespace transport::relay
