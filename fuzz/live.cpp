// The readers of the live packets and of the relay's datagrams from outside. Whatever a packet
// reader gives, its writer writes again and that reads back the same; a relay datagram that
// passes its tag check is exactly what the writer makes of its fields.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "core/realtime/live/erase_live.hpp"
#include "core/realtime/live/ink_live.hpp"
#include "core/realtime/live/pointer_live.hpp"
#include "core/realtime/live/text_live.hpp"
#include "core/transport/relay/packet.hpp"
#include "support.hpp"

namespace {

template <class Decode, class Encode>
void round_trip(std::span<const std::uint8_t> input, Decode decode, Encode encode,
                const char* name) {
  const auto record = decode(input);
  if (!record) return;
  const auto written = encode(*record);
  fuzz::expect(written.has_value(), name);
  const auto again = decode(*written);
  fuzz::expect(again && *again == *record, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  namespace live = realtime::live;
  round_trip(input, live::ink_live::decode_packet, live::ink_live::encode_packet,
             "a read live-ink packet writes and reads back");
  round_trip(input, live::text_live::decode_packet, live::text_live::encode_packet,
             "a read live-text packet writes and reads back");
  round_trip(input, live::pointer_live::decode_packet, live::pointer_live::encode_packet,
             "a read pointer packet writes and reads back");
  round_trip(input, live::erase_live::decode_packet, live::erase_live::encode_packet,
             "a read erase packet writes and reads back");

  std::array<std::uint8_t, 32> key{};
  key.fill(0x5C);
  // Datagrams whose tag was made under the fixed key: the body after "PCR1", 4, tag.
  if (size >= 11) {
    const auto body = input.subspan(std::min<std::size_t>(16, size));
    std::vector<std::uint8_t> datagram = {'P', 'C', 'R', '1', 4};
    datagram.resize(21);
    datagram.insert(datagram.end(), body.begin(), body.end());
    if (datagram.size() >= 32 && datagram.size() <= transport::relay::kMaxDatagram) {
      const std::span<const std::uint8_t> all(datagram);
      const auto tag = transport::relay::packet_tag(key, {all.first(5), all.subspan(21)});
      std::copy(tag.begin(), tag.end(), datagram.begin() + 5);
      if (const auto read = transport::relay::decode_from_relay(key, datagram)) {
        const auto written = transport::relay::encode_from_relay(key, read->sequence, read->sender,
                                                                 read->stream, read->payload);
        fuzz::expect(written == datagram, "a relay datagram is what its writer makes");
      }
    }
  }
  (void)transport::relay::decode_from_relay(key, input);
  return 0;
}
