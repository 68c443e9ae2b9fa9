// The relay's datagrams, its replay window and the client's end of it against a relay played by
// hand on a loopback socket.
#include <gtest/gtest.h>

#include <sodium.h>

#include <set>
#include <thread>

#include "core/base/base64.hpp"
#include "core/base/clock.hpp"
#include "core/base/digest.hpp"
#include "core/transport/relay/packet.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "core/transport/relay/replay_window.hpp"
#include "scripted_relay.hpp"

namespace {

using realtime::MessageKind;
using realtime::SendError;
using transport::relay::RelayTransport;

// The length comes from the string_view, so the literal's terminating zero never ends up in a key
// or payload.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(RelayPacket, TagIsTruncatedHmacSha256) {
  // RFC 4231, test case 2.
  const auto key = bytes_of("Jefe");
  const auto data = bytes_of("what do ya want for nothing?");
  const auto whole = transport::relay::packet_tag(key, {data});
  // The same 28 bytes cut after the seventh must give the same tag, since the parts are hashed as
  // one run. Callers rely on this to leave the tag's own bytes out of the middle of a packet.
  const auto split =
      transport::relay::packet_tag(key, {std::span(data).first(7), std::span(data).subspan(7)});
  // 32 hex digits are 16 bytes, the first half of the 32-byte HMAC.
  EXPECT_EQ(base::hex_lower(whole), "5bdcc146bf60754e6a042426089575c7");
  EXPECT_EQ(whole, split);
  // RFC 4231, test case 6: a key longer than the block is hashed first.
  const std::vector<std::uint8_t> long_key(131, 0xaa);
  EXPECT_EQ(base::hex_lower(transport::relay::packet_tag(
                long_key, {bytes_of("Test Using Larger Than Block-Size Key - Hash Key First")})),
            "60e431591ee0b67f0d8a26aacbf5b77f");
}

TEST(RelayPacket, DataToRelayLayout) {
  std::array<std::uint8_t, 32> key{};
  key.fill(7);
  const std::vector<std::uint8_t> prefix(16, 0x11);
  const std::vector<std::uint8_t> payload(1024, 0x33);
  const auto packet =
      transport::relay::encode_to_relay(key, prefix, 0x0102030405060708, 5, payload);
  // 4 magic bytes, 1 kind, 16 of ticket prefix, 8 of sequence, 16 of tag and 1 stream make 46, and
  // 1024 of payload brings it to 1070.
  ASSERT_EQ(packet.size(), 1070u);
  EXPECT_EQ(std::string(packet.begin(), packet.begin() + 4), "PCR1");
  EXPECT_EQ(packet[4], 3);
  // The sequence fills bytes 21 to 28 with the high byte first, so 0x0102030405060708 starts with
  // 0x01 and ends with 0x08.
  EXPECT_EQ(packet[21], 0x01);
  EXPECT_EQ(packet[28], 0x08);
  EXPECT_EQ(packet[45], 5);
  // The tag covers the header, ticket prefix, sequence, stream and payload, computed here
  // straight from libsodium.
  std::vector<std::uint8_t> covered = {'P', 'C', 'R', '1', 3};
  covered.insert(covered.end(), packet.begin() + 5, packet.begin() + 29);
  // Picks up again at the stream byte, because bytes 29 to 44 hold the tag and it cannot cover
  // itself.
  covered.insert(covered.end(), packet.begin() + 45, packet.end());
  std::array<std::uint8_t, 32> full{};
  crypto_auth_hmacsha256(full.data(), covered.data(), covered.size(), key.data());
  EXPECT_TRUE(std::equal(full.begin(), full.begin() + 16, packet.begin() + 29));
}

TEST(RelayPacket, FromRelayChecksTagBeforeFields) {
  std::array<std::uint8_t, 32> key{};
  key.fill(9);
  const auto packet = transport::relay::encode_from_relay(key, 42, "老师", 3, bytes_of("x"));
  const auto read = transport::relay::decode_from_relay(key, packet);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sequence, 42u);
  EXPECT_EQ(read->sender, "老师");
  EXPECT_EQ(read->stream, 3);
  auto forged = packet;
  // Flips one bit in the last payload byte and leaves the header and tag alone, so the refusal has
  // to come from the tag check.
  forged.back() ^= 1;
  transport::relay::FromRelayError error{};
  EXPECT_FALSE(transport::relay::decode_from_relay(key, forged, &error));
  EXPECT_EQ(error, transport::relay::FromRelayError::BadTag);
}

// Each case feeds a fresh window in order, and the answer for a sequence depends on the highest
// one accepted before it. With 2000 accepted, 1000 is 1000 below and passes once, while 976 is
// exactly 1024 below and is already too old. After a jump from 5 to 5000, 4999 is still new but 5
// has fallen out.
TEST(ReplayWindow, Table) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> sequences;
    std::vector<bool> accepted;
  };
  const Case cases[] = {
      {"repeat", {5, 5}, {true, false}},
      {"1000 below, inside the window", {2000, 1000, 1000}, {true, true, false}},
      // One recorded old datagram neither passes nor resets the window: the run after it stays
      // refused.
      {"1100 below", {2000, 900, 1999, 2000}, {true, false, true, false}},
      {"1024 below", {2000, 976}, {true, false}},
      {"far ahead", {5, 5000, 5, 4999}, {true, true, false, true}},
  };
  for (const Case& c : cases) {
    transport::relay::ReplayWindow window;
    for (std::size_t i = 0; i < c.sequences.size(); ++i)
      EXPECT_EQ(window.accept(c.sequences[i]), c.accepted[i]) << c.what << " #" << i;
  }
}

// Reads the client's datagrams until a hello turns up.
bool saw_hello(test::ScriptedRelay& relay) {
  // next() gives up after a second without a datagram, and that ends the loop. Datagrams ahead of
  // the hello are consumed, as is the hello itself, so a second call needs a new one.
  for (auto d = relay.next(); d; d = relay.next())
    if (d->size() >= 5 && (*d)[4] == 1) return true;
  return false;
}

// A client already bound to a scripted relay that has answered its hello. The confirmation has
// been sent but perhaps not yet read, so the client counts as connected only after a later send,
// take or receive has picked it up from the socket.
struct Connected {
  explicit Connected(bool v6 = false) : relay(v6) {
    endpoint = relay.endpoint();
    auto bound = RelayTransport::bind(endpoint, clock);
    if (!bound) throw std::runtime_error(bound.error());
    client = *bound;
    // bind sends the first hello by itself, so there is one to wait for here. Reading it also
    // tells the relay the client's address, without which forward would have nowhere to send.
    if (!relay.confirm(endpoint.ticket)) throw std::runtime_error("no hello");
  }
  void forward(std::uint64_t sequence, const std::string& sender, std::uint8_t stream,
               const std::vector<std::uint8_t>& payload) {
    relay.send(
        transport::relay::encode_from_relay(endpoint.key, sequence, sender, stream, payload));
  }
  // Takes with the socket read on each try, since loopback delivery may trail the send a little.
  std::optional<realtime::RelayMessage> take(MessageKind kind) {
    // The number of tries is bounded, so a message that never comes gives nullopt instead of
    // hanging the test.
    for (int i = 0; i < 2000; ++i) {
      if (auto m = client->take(kind)) return m;
      std::this_thread::yield();
    }
    return std::nullopt;
  }

  test::ScriptedRelay relay;
  // The client goes on reading this clock after bind, which is how advance_ms moves its timeouts.
  // It is declared before client and therefore outlives the fixture's own reference to it.
  base::ManualClock clock{0, 1'000'000};
  realtime::RelayEndpoint endpoint;
  std::shared_ptr<RelayTransport> client;
};

TEST(RelayTransport, HelloConfirmSendAndExpiry) {
  for (const bool v6 : {false, true}) {
    Connected c(v6);
    // 0 and 1025 lie just outside the accepted sizes of 1 to 1024. The size error is expected
    // whether or not the confirmation has been read yet.
    EXPECT_EQ(c.client->send(MessageKind::LiveInk, std::vector<std::uint8_t>(0)).error(),
              SendError::InvalidSize);
    EXPECT_EQ(c.client->send(MessageKind::LiveInk, std::vector<std::uint8_t>(1025)).error(),
              SendError::InvalidSize);
    const std::vector<std::uint8_t> payload(1024, 0x5A);
    // The confirmation is read on the send.
    std::expected<void, SendError> sent = std::unexpected(SendError::NotConnected);
    // Starts from an error so that the loop runs, and stops at the first success. Just one data
    // datagram goes out, which the sequence and counter checks below depend on.
    for (int i = 0; i < 2000 && !sent; ++i)
      sent = c.client->send(MessageKind::RealtimeEvents, payload);
    ASSERT_TRUE(sent) << (v6 ? "v6" : "v4");
    std::optional<std::vector<std::uint8_t>> data;
    // Skips hellos, which have kind 1, until the data datagram of kind 3.
    for (auto d = c.relay.next(); d; d = c.relay.next())
      if ((*d)[4] == 3) {
        data = d;
        break;
      }
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 1070u);
    EXPECT_EQ((*data)[45], 5);
    // Sequences start at 1, and tries refused before the confirmation use up none.
    EXPECT_EQ(transport::relay::read_u64_be(data->data() + 21), 1u);
    EXPECT_EQ(c.client->counters().sent, 1u);

    // The clock has stood still since the confirmation, so this is 9,999 ms after it and sending
    // still works. One more millisecond makes ten seconds and the confirmation has lapsed.
    c.clock.advance_ms(9'999);
    c.relay.drain();
    EXPECT_TRUE(c.client->send(MessageKind::LivePointer, payload));
    c.clock.advance_ms(1);
    EXPECT_EQ(c.client->send(MessageKind::LivePointer, payload).error(), SendError::NotConnected);
    // Clears hellos sent earlier, since one left in the socket would satisfy saw_hello below
    // without a new one being sent.
    c.relay.drain();
    c.clock.advance_ms(1000);
    c.client->receive();
    EXPECT_TRUE(saw_hello(c.relay));  // an expired confirmation asks again each second
  }
}

TEST(RelayTransport, UnconfirmedRefusesAndHellosEverySecond) {
  test::ScriptedRelay relay;
  base::ManualClock clock{0, 5'000};
  auto client = *RelayTransport::bind(relay.endpoint(), clock);
  EXPECT_TRUE(saw_hello(relay));
  EXPECT_EQ(client->send(MessageKind::LiveInk, std::vector<std::uint8_t>(8)).error(),
            SendError::NotConnected);
  client->receive();
  // next() waits up to a second of real time, but the manual clock does not move meanwhile, so no
  // new hello falls due.
  EXPECT_FALSE(relay.next());  // less than a second since the first hello
  clock.advance_ms(1000);
  // Hellos are sent from within client calls, so moving the clock is not enough and receive has to
  // run.
  client->receive();
  EXPECT_TRUE(saw_hello(relay));
  // A confirmation of another ticket's prefix does not count.
  auto other = relay.endpoint(50).ticket;
  std::vector<std::uint8_t> wrong = {'P', 'C', 'R', '1', 2};
  // A confirmation is the magic, kind 2 and the first 16 bytes of the ticket. Seed 50 makes those
  // bytes start at 50, where the client's own ticket starts at 1.
  wrong.insert(wrong.end(), other.begin(), other.begin() + 16);
  relay.send(wrong);
  // Reads repeatedly so that the datagram has time to arrive before the check that it changed
  // nothing.
  for (int i = 0; i < 100; ++i) client->receive();
  EXPECT_FALSE(client->ever_confirmed());
}

TEST(RelayTransport, BadDatagramsAreDroppedAndCounted) {
  Connected c;
  const std::vector<std::uint8_t> payload(130, 1);
  c.relay.send(std::vector<std::uint8_t>(1201, 'P'));
  c.relay.send(bytes_of("PCR1"));
  auto forged = transport::relay::encode_from_relay(c.endpoint.key, 1, "t", 3, payload);
  // Byte 40 lies behind the tag in bytes 5 to 20, in the part the tag covers, so the stored tag no
  // longer matches.
  forged[40] ^= 0xFF;
  c.relay.send(forged);
  // A good tag over an id length of 0: dropped before the replay window sees sequence 9.
  std::vector<std::uint8_t> no_id =
      transport::relay::encode_from_relay(c.endpoint.key, 9, "t", 3, payload);
  no_id[29] = 0;
  // From the relay the tag sits right after the 5 header bytes and covers those and everything
  // from the sequence at byte 21 on. It is computed anew after the edit, so the datagram gets past
  // the tag check and fails on the id length.
  const auto tag = transport::relay::packet_tag(
      c.endpoint.key, {std::span(no_id).first(5), std::span(no_id).subspan(21)});
  std::copy(tag.begin(), tag.end(), no_id.begin() + 5);
  c.relay.send(no_id);
  // Uses sequence 9 again. It is accepted only if the datagram without an id left no mark in the
  // replay window.
  c.forward(9, "t", 3, payload);
  const auto got = c.take(MessageKind::LiveInk);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sender, "t");
  // Five datagrams went out but three count as received, and of those just the altered one adds to
  // bad_mac. The confirmation is not counted either.
  EXPECT_EQ(c.client->counters().received, 3u);
  EXPECT_EQ(c.client->counters().bad_mac, 1u);
  EXPECT_EQ(c.client->counters().replayed, 0u);
  // The mended window: one old recorded datagram far below is refused and counted.
  c.forward(3000, "t", 3, payload);
  ASSERT_TRUE(c.take(MessageKind::LiveInk));
  // With 3000 accepted, 9 is 2991 below and outside the window of 1024. Both copies are refused
  // and counted, although their payloads differ.
  c.forward(9, "t", 3, bytes_of(std::string(120, 'z')));
  c.forward(9, "t", 3, payload);
  for (int i = 0; i < 100; ++i) c.client->receive();
  EXPECT_FALSE(c.client->take(MessageKind::LiveInk));
  EXPECT_EQ(c.client->counters().replayed, 2u);
}

TEST(RelayTransport, LiveListsKeepTheNewestPerSender) {
  Connected c;
  // The first payload byte carries the sequence, so the check below can tell which of the ten
  // survived. Nine are replaced by later ones from the same sender, and a single take empties the
  // list.
  for (std::uint64_t i = 1; i <= 10; ++i)
    c.forward(i, "pen", 3, std::vector<std::uint8_t>(120, static_cast<std::uint8_t>(i)));
  const auto newest = c.take(MessageKind::LiveInk);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->payload[0], 10);
  for (int i = 0; i < 50; ++i) c.client->receive();
  EXPECT_FALSE(c.client->take(MessageKind::LiveInk));

  // 65 senders, one more than the list holds. The newcomer s64 is turned away and the 64 already
  // there keep their places.
  for (std::uint64_t i = 0; i < 65; ++i)
    c.forward(100 + i, "s" + std::to_string(i), 7, std::vector<std::uint8_t>(57, 1));
  for (int i = 0; i < 50; ++i) c.client->receive();
  std::set<std::string> senders;
  while (auto m = c.client->take(MessageKind::LivePointer)) senders.insert(m->sender);
  EXPECT_EQ(senders.size(), 64u);
  EXPECT_FALSE(senders.contains("s64"));
  // Streams outside 3 to 7 go nowhere.
  c.forward(300, "x", 2, std::vector<std::uint8_t>(8, 1));
  // Streams 2 and 8 are the nearest values outside the range. Their sequences are new and their
  // tags good, so the stream alone keeps them out of the five lists.
  c.forward(301, "x", 8, std::vector<std::uint8_t>(8, 1));
  for (int i = 0; i < 50; ++i) c.client->receive();
  for (const auto kind :
       {MessageKind::LiveInk, MessageKind::LivePdfView, MessageKind::RealtimeEvents,
        MessageKind::LiveText, MessageKind::LivePointer})
    EXPECT_FALSE(c.client->take(kind));
}

TEST(RelayTransport, ReliableQueueIsFifoOf4096) {
  Connected c;
  std::uint64_t sequence = 0;
  // In batches, so that the socket's buffer never overflows between reads.
  for (int batch = 0; batch < 41; ++batch) {
    // 41 batches of 100 could send 4100, so the second condition stops the last batch after 97, at
    // 4097 in all.
    for (int i = 0; i < 100 && sequence < 4097; ++i) {
      ++sequence;
      std::vector<std::uint8_t> payload(8);
      transport::relay::write_u64_be(payload.data(), sequence);
      c.forward(sequence, "teacher", 5, payload);
    }
    // Waits until the client has caught up with the batch before the next is sent, with a bounded
    // number of tries.
    for (int i = 0; i < 2000 && c.client->counters().received < sequence; ++i) {
      c.client->receive();
      std::this_thread::yield();
    }
  }
  ASSERT_EQ(c.client->counters().received, 4097u);
  // The message that found the queue full still counts as received and is counted here as well.
  EXPECT_EQ(c.client->counters().overflow, 1u);
  // Each payload holds its own sequence, so this proves the order and also which message was lost.
  // 1 to 4096 come out and the late 4097 was dropped, not the oldest.
  for (std::uint64_t expected = 1; expected <= 4096; ++expected) {
    const auto m = c.client->take(MessageKind::RealtimeEvents);
    ASSERT_TRUE(m);
    ASSERT_EQ(transport::relay::read_u64_be(m->payload.data()), expected);
  }
  EXPECT_FALSE(c.client->take(MessageKind::RealtimeEvents));
}

TEST(RelayTransport, UpdateEndpointRestartsWindowAndKeepsSequence) {
  Connected c;
  const std::vector<std::uint8_t> payload(40, 2);
  c.forward(500, "t", 5, payload);
  ASSERT_TRUE(c.take(MessageKind::RealtimeEvents));
  // Needs no retry loop, because the take above has already read the confirmation, which was sent
  // ahead of the message. This send uses sequence 1.
  ASSERT_TRUE(c.client->send(MessageKind::RealtimeEvents, payload));
  test::ScriptedRelay second;
  auto renewed = second.endpoint(7);
  c.client->update_endpoint(renewed);
  // The old confirmation does not carry over. Until the new relay confirms the renewed ticket,
  // sends are refused.
  EXPECT_EQ(c.client->send(MessageKind::RealtimeEvents, payload).error(), SendError::NotConnected);
  ASSERT_TRUE(second.confirm(renewed.ticket));
  std::expected<void, SendError> sent = std::unexpected(SendError::NotConnected);
  for (int i = 0; i < 2000 && !sent; ++i)
    sent = c.client->send(MessageKind::RealtimeEvents, payload);
  ASSERT_TRUE(sent);
  std::optional<std::vector<std::uint8_t>> data;
  for (auto d = second.next(); d; d = second.next())
    if ((*d)[4] == 3) {
      data = d;
      break;
    }
  ASSERT_TRUE(data);
  // The count goes on from the 1 sent to the first relay, and the refused tries in between took no
  // number.
  EXPECT_EQ(transport::relay::read_u64_be(data->data() + 21), 2u);
  // Sequence 1 from the renewed relay is far below 500 but the window started again.
  second.send(transport::relay::encode_from_relay(renewed.key, 1, "t", 5, payload));
  std::optional<realtime::RelayMessage> m;
  for (int i = 0; i < 2000 && !m; ++i) m = c.client->take(MessageKind::RealtimeEvents);
  EXPECT_TRUE(m);
}

TEST(RelayTransport, OnlyAConfirmationAfterSilenceRestartsTheWindow) {
  Connected c;
  const std::vector<std::uint8_t> payload(40, 2);
  c.forward(3000, "t", 5, payload);
  ASSERT_TRUE(c.take(MessageKind::RealtimeEvents));
  // A keep-alive confirmation while confirmed leaves the window as it was.
  std::vector<std::uint8_t> again = {'P', 'C', 'R', '1', 2};
  again.insert(again.end(), c.endpoint.ticket.begin(), c.endpoint.ticket.begin() + 16);
  c.relay.send(again);
  // 1 is 2999 below the accepted 3000, so it would pass only if the repeated confirmation had
  // restarted the window.
  c.forward(1, "t", 5, payload);
  for (int i = 0; i < 100; ++i) c.client->receive();
  EXPECT_FALSE(c.client->take(MessageKind::RealtimeEvents));
  EXPECT_EQ(c.client->counters().replayed, 1u);
  // Ten seconds of silence, then the relay confirms again and may count from 1.
  c.clock.advance_ms(10'000);
  // Lets the client notice the lapse and send the hello that confirm waits for.
  c.client->receive();
  ASSERT_FALSE(c.client->confirmed());
  ASSERT_TRUE(c.relay.confirm(c.endpoint.ticket));
  // 2 is 2998 below 3000 and gets through only because the window was restarted. The confirmation
  // left the same socket first, so it is read before this message.
  c.forward(2, "t", 5, payload);
  EXPECT_TRUE(c.take(MessageKind::RealtimeEvents));
}

TEST(RelayEndpoint, FromGrant) {
  const auto ticket = [](std::size_t n) {
    return base::encode_base64(std::vector<std::uint8_t>(n, 0x42));
  };
  const auto key = [](std::size_t n) {
    return base::encode_base64(std::vector<std::uint8_t>(n, 0x24));
  };
  struct Case {
    const char* what;
    std::string address, ticket, key;
    std::optional<std::string> error;
  };
  // Tickets of 74 to 512 bytes and keys of exactly 32 are accepted, with the refused sizes one
  // step outside. 32 bytes encode to 44 characters ending in one padding sign, so cutting to 43
  // removes just that.
  const Case cases[] = {
      {"accepted", "127.0.0.1:9000", ticket(74), key(32), std::nullopt},
      {"v6", "[::1]:9000", ticket(512), key(32), std::nullopt},
      {"host name", "relay.example:9000", ticket(74), key(32), "事件中转地址无效"},
      {"short ticket", "127.0.0.1:9000", ticket(73), key(32), "事件中转票据无效"},
      {"long ticket", "127.0.0.1:9000", ticket(513), key(32), "事件中转票据无效"},
      {"short key", "127.0.0.1:9000", ticket(74), key(31), "事件中转票据无效"},
      {"long key", "127.0.0.1:9000", ticket(74), key(33), "事件中转票据无效"},
      {"no padding", "127.0.0.1:9000", ticket(74), key(32).substr(0, 43), "事件中转票据无效"},
  };
  ::unsetenv("WEXA_RELAY_ADDRESS");
  for (const Case& c : cases) {
    model::service::Grant grant;
    grant.relay = model::service::RelayFields{};
    grant.relay->address = c.address;
    grant.relay->ticket = c.ticket;
    grant.relay->key = c.key;
    const auto endpoint = realtime::RelayEndpoint::from_grant(grant);
    if (c.error) {
      ASSERT_FALSE(endpoint) << c.what;
      EXPECT_EQ(endpoint.error(), *c.error) << c.what;
    } else {
      // There are two layers to check: the outer one says the grant was valid, the inner one that
      // it held a relay at all.
      ASSERT_TRUE(endpoint && *endpoint) << c.what;
      EXPECT_EQ((*endpoint)->address, c.address);
    }
  }
  model::service::Grant none;
  // A grant without relay fields is no error. It gives a success with an empty value, so callers
  // must test both layers.
  const auto nothing = realtime::RelayEndpoint::from_grant(none);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);

  model::service::Grant grant;
  grant.relay = model::service::RelayFields{};
  grant.relay->address = "127.0.0.1:9000";
  grant.relay->ticket = ticket(74);
  grant.relay->key = key(32);
  ::setenv("WEXA_RELAY_ADDRESS", "[::1]:7000", 1);
  // The environment variable, when it parses as an address, wins over the one in the grant. One
  // that does not parse is ignored, and the grant's address is used as the next check shows.
  EXPECT_EQ((*realtime::RelayEndpoint::from_grant(grant))->address, "[::1]:7000");
  ::setenv("WEXA_RELAY_ADDRESS", "garbage", 1);
  EXPECT_EQ((*realtime::RelayEndpoint::from_grant(grant))->address, "127.0.0.1:9000");
  ::unsetenv("WEXA_RELAY_ADDRESS");
}

}  // namespace
