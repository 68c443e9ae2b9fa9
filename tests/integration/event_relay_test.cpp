// The local service's UDP event relay with the client's relay transport: the grant's ticket,
// hello and confirmation, forwarding between the confirmed members of one class, the relay's
// refusals, and two realtime clients in two processes that meet over the relay alone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>
#include <tuple>

#include "../core/control/temp_folder.hpp"
#include "core/base/base64.hpp"
#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/media/credentials.hpp"
#include "core/realtime/client/client.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/packet.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "core/transport/trtc/message_bus.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "local_service.hpp"

using control::ControlClient;
using control::Json;
using realtime::MessageKind;
using testing_support::LocalService;

namespace {

LocalService& relay_service() {
  static LocalService service({"--relay-port", "0"});
  return service;
}

realtime::RelayEndpoint endpoint_of(const Json& fields) {
  model::service::Grant grant;
  grant.relay = model::service::RelayFields{};
  grant.relay->address = fields["address"];
  grant.relay->ticket = fields["ticket"];
  grant.relay->key = fields["key"];
  auto endpoint = realtime::RelayEndpoint::from_grant(grant);
  if (!endpoint || !*endpoint) throw std::runtime_error("relay fields do not resolve");
  return **endpoint;
}

std::shared_ptr<transport::relay::RelayTransport> confirmed_client(const Json& fields) {
  auto bound = transport::relay::RelayTransport::bind(endpoint_of(fields));
  if (!bound) throw std::runtime_error(bound.error());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(*bound)->confirmed() && std::chrono::steady_clock::now() < until) {
    (*bound)->receive();
    std::this_thread::yield();
  }
  return *bound;
}

std::optional<realtime::RelayMessage> take_within(transport::relay::RelayTransport& client,
                                                  MessageKind kind,
                                                  std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    if (auto m = client.take(kind)) return m;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < until);
  return std::nullopt;
}

// A socket that speaks the relay protocol by hand, to send what a client never would.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  ~RawClient() { ::close(fd_); }
  void send(const std::vector<std::uint8_t>& d) { ::send(fd_, d.data(), d.size(), 0); }
  std::optional<std::vector<std::uint8_t>> next(int ms = 1000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return std::nullopt;
    std::vector<std::uint8_t> d(2048);
    const ssize_t got = ::recv(fd_, d.data(), d.size(), 0);
    if (got < 0) return std::nullopt;
    d.resize(static_cast<std::size_t>(got));
    return d;
  }

 private:
  int fd_ = -1;
};

TEST(EventRelay, GrantCarriesTheRelayTicket) {
  LocalService& service = relay_service();
  auto client = *ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(client, "teacher"));
  const std::string path = "v1/tenants/" + service.tenant() + "/sessions/relay-grant/credentials";
  auto grant = client.request<Json>(
      "POST", path, Json{{"connectionId", "c1"}, {"leaseTerm", "1"}, {"mediaEpoch", "2"}});
  ASSERT_TRUE(grant) << grant.error();
  ASSERT_TRUE((*grant)["relay"].is_object());
  EXPECT_EQ((*grant)["relay"]["address"], "127.0.0.1:" + std::to_string(service.relay_port()));
  const auto relay = confirmed_client((*grant)["relay"]);
  EXPECT_TRUE(relay->confirmed());
  EXPECT_FALSE(LocalService::get().relay_port());  // the shared service runs none
}

TEST(EventRelay, ForwardsBetweenConfirmedMembersOfOneClass) {
  LocalService& service = relay_service();
  auto teacher = confirmed_client(service.relay_ticket("class-a", "teacher-1"));
  auto student = confirmed_client(service.relay_ticket("class-a", "student-1"));
  auto other_class = confirmed_client(service.relay_ticket("class-b", "student-2"));
  auto other_teacher = confirmed_client(service.relay_ticket("class-b", "teacher-2"));
  ASSERT_TRUE(teacher->confirmed() && student->confirmed() && other_class->confirmed() &&
              other_teacher->confirmed());
  // A member that never said hello has no address to be sent to.
  service.relay_ticket("class-a", "silent");
  const auto forwarded = service.relay_stats()["forwarded"].get<int>();
  const std::vector<std::uint8_t> event = {'{', '}'};
  ASSERT_TRUE(teacher->send(MessageKind::RealtimeEvents, event));
  const std::vector<std::uint8_t> ink(200, 3);
  ASSERT_TRUE(teacher->send(MessageKind::LiveInk, ink));
  const auto got = take_within(*student, MessageKind::RealtimeEvents, std::chrono::seconds(2));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sender, "teacher-1");
  EXPECT_EQ(got->payload, event);
  const auto live = take_within(*student, MessageKind::LiveInk, std::chrono::seconds(2));
  ASSERT_TRUE(live);
  EXPECT_EQ(live->payload, ink);
  EXPECT_EQ(service.relay_stats()["forwarded"].get<int>() - forwarded, 2);
  // Nothing crosses into another class, and the sender does not hear itself: the relay forwards
  // in the order it reads, so a marker sent after the event reaches each of them first.
  const std::vector<std::uint8_t> marker = {'[', ']'};
  ASSERT_TRUE(other_teacher->send(MessageKind::RealtimeEvents, marker));
  ASSERT_TRUE(student->send(MessageKind::RealtimeEvents, marker));
  for (const auto& [name, client, sender] :
       {std::tuple{"other class", other_class.get(), "teacher-2"},
        std::tuple{"sender", teacher.get(), "student-1"}}) {
    const auto first = take_within(*client, MessageKind::RealtimeEvents, std::chrono::seconds(2));
    ASSERT_TRUE(first) << name;
    EXPECT_EQ(first->sender, sender) << name;
    EXPECT_EQ(first->payload, marker) << name;
  }
  EXPECT_EQ(student->counters().bad_mac, 0u);
  EXPECT_EQ(student->counters().replayed, 0u);
}

TEST(EventRelay, RefusesForgedUnconfirmedAndReplayedPackets) {
  LocalService& service = relay_service();
  auto listener = confirmed_client(service.relay_ticket("class-c", "listener"));
  const Json fields = service.relay_ticket("class-c", "raw");
  const auto endpoint = endpoint_of(fields);
  const auto prefix = std::span(endpoint.ticket).first(16);
  const std::vector<std::uint8_t> payload(30, 9);
  RawClient raw(service.relay_port());
  const Json before = service.relay_stats();

  // Data before any hello: never forwarded.
  raw.send(transport::relay::encode_to_relay(endpoint.key, prefix, 1, 5, payload));
  // A hello with a wrong ticket tail does not confirm.
  auto wrong = endpoint.ticket;
  wrong.back() ^= 1;
  raw.send(transport::relay::encode_hello(wrong));
  raw.send(transport::relay::encode_hello(endpoint.ticket));
  const auto confirm = raw.next();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->size(), 21u);
  EXPECT_EQ((*confirm)[4], transport::relay::kConfirm);
  // The wrong hello got no answer of its own: the next datagram is what a member sends after.
  const std::vector<std::uint8_t> marker = {'[', ']'};
  ASSERT_TRUE(listener->send(MessageKind::RealtimeEvents, marker));
  const auto after_confirm = raw.next(2000);
  ASSERT_TRUE(after_confirm);
  const auto forwarded = transport::relay::decode_from_relay(endpoint.key, *after_confirm);
  ASSERT_TRUE(forwarded) << "a datagram of kind " << int((*after_confirm)[4]);
  EXPECT_EQ(forwarded->sender, "listener");
  EXPECT_EQ(forwarded->payload, marker);
  // A packet under another key, then a good one twice.
  std::array<std::uint8_t, 32> other_key = endpoint.key;
  other_key[0] ^= 0xFF;
  raw.send(transport::relay::encode_to_relay(other_key, prefix, 2, 5, payload));
  const auto good = transport::relay::encode_to_relay(endpoint.key, prefix, 3, 5, payload);
  raw.send(good);
  raw.send(good);
  // Then a new packet: the listener hears the good one once, then this one.
  const std::vector<std::uint8_t> last(30, 7);
  raw.send(transport::relay::encode_to_relay(endpoint.key, prefix, 4, 5, last));
  const auto got = take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(2));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sender, "raw");
  EXPECT_EQ(got->payload, payload);
  const auto next = take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(2));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->payload, last);
  const Json after = service.relay_stats();
  EXPECT_EQ(after["unconfirmed"].get<int>() - before["unconfirmed"].get<int>(), 1);
  EXPECT_EQ(after["badTag"].get<int>() - before["badTag"].get<int>(), 1);
  EXPECT_EQ(after["replayed"].get<int>() - before["replayed"].get<int>(), 1);
}

// The ticket travels in the clear: a copy of a member's hello from another address takes
// nothing over, while a fresh packet under the member's key moves it.
TEST(EventRelay, AReplayedHelloTakesNothingOverAndOnlyTheKeyMovesAMember) {
  LocalService& service = relay_service();
  auto listener = confirmed_client(service.relay_ticket("class-d", "listener"));
  const Json fields = service.relay_ticket("class-d", "moving");
  const auto endpoint = endpoint_of(fields);
  const auto prefix = std::span(endpoint.ticket).first(16);
  const std::vector<std::uint8_t> payload(30, 7);
  RawClient member(service.relay_port()), thief(service.relay_port()), moved(service.relay_port());
  member.send(transport::relay::encode_hello(endpoint.ticket));
  ASSERT_TRUE(member.next());
  const Json before = service.relay_stats();

  // The replayed hello: no answer, and the member's traffic still goes to the member.
  thief.send(transport::relay::encode_hello(endpoint.ticket));
  EXPECT_FALSE(thief.next(300));
  ASSERT_TRUE(listener->send(MessageKind::RealtimeEvents, std::vector<std::uint8_t>{'a'}));
  const auto to_member = member.next();
  ASSERT_TRUE(to_member);
  EXPECT_EQ((*to_member)[4], transport::relay::kDataFromRelay);
  EXPECT_FALSE(thief.next(200));
  // The member's own hellos keep being answered.
  member.send(transport::relay::encode_hello(endpoint.ticket));
  EXPECT_TRUE(member.next());

  // A packet the member sent, replayed from elsewhere, is refused and moves nothing.
  const auto sent = transport::relay::encode_to_relay(endpoint.key, prefix, 1, 5, payload);
  member.send(sent);
  ASSERT_TRUE(take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(2)));
  thief.send(sent);
  EXPECT_FALSE(take_within(*listener, MessageKind::RealtimeEvents, std::chrono::milliseconds(200)));
  // A forged packet from elsewhere moves nothing either.
  std::array<std::uint8_t, 32> other_key = endpoint.key;
  other_key[0] ^= 0xFF;
  thief.send(transport::relay::encode_to_relay(other_key, prefix, 2, 5, payload));

  // A fresh packet under the key from a new address: forwarded, and the member lives there now.
  moved.send(transport::relay::encode_to_relay(endpoint.key, prefix, 3, 5, payload));
  const auto got = take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(2));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sender, "moving");
  ASSERT_TRUE(listener->send(MessageKind::RealtimeEvents, std::vector<std::uint8_t>{'b'}));
  EXPECT_TRUE(moved.next());
  EXPECT_FALSE(member.next(200));
  EXPECT_FALSE(thief.next(200));

  const Json after = service.relay_stats();
  EXPECT_EQ(after["helloRefused"].get<int>() - before["helloRefused"].get<int>(), 1);
  EXPECT_EQ(after["replayed"].get<int>() - before["replayed"].get<int>(), 1);
  EXPECT_EQ(after["badTag"].get<int>() - before["badTag"].get<int>(), 1);
  EXPECT_EQ(after["rebound"].get<int>() - before["rebound"].get<int>(), 1);
}

// Many ports flooding the relay get their share dropped unread, and a member pair still talks.
TEST(EventRelay, AFloodFromManyPortsIsLimitedPerSource) {
  LocalService& service = relay_service();
  auto teacher = confirmed_client(service.relay_ticket("class-e", "teacher"));
  auto student = confirmed_client(service.relay_ticket("class-e", "student"));
  const Json fields = service.relay_ticket("class-e", "flooded");
  const auto endpoint = endpoint_of(fields);
  // Hellos of a known ticket: the costliest datagrams a stranger can send.
  const auto hello = transport::relay::encode_hello(endpoint.ticket);
  const Json before = service.relay_stats();
  std::vector<std::unique_ptr<RawClient>> ports;
  for (int i = 0; i < 200; ++i) ports.push_back(std::make_unique<RawClient>(service.relay_port()));
  std::size_t received = 0;
  for (int round = 0; round < 10; ++round) {
    for (auto& port : ports)
      for (int i = 0; i < 10; ++i) port->send(hello);
    ASSERT_TRUE(teacher->send(MessageKind::RealtimeEvents, std::vector<std::uint8_t>{'e'}));
    if (take_within(*student, MessageKind::RealtimeEvents, std::chrono::seconds(2))) ++received;
  }
  EXPECT_EQ(received, 10u);
  const Json after = service.relay_stats();
  // Past a few datagrams per source and second the rest go unread; the first port bound the
  // member and only it is answered.
  EXPECT_GT(after["sourceLimited"].get<int>() - before["sourceLimited"].get<int>(), 0);
  EXPECT_LE(after["confirmed"].get<int>() - before["confirmed"].get<int>(), 100);
}

// Datagrams forged with a member's own address (another socket bound to it) fail their tag and
// take nothing of the member's share: every real packet between them is forwarded.
TEST(EventRelay, ForgedPacketsFromAMembersAddressLeaveItsOwnPacketsThrough) {
  LocalService& service = relay_service();
  auto listener = confirmed_client(service.relay_ticket("class-s", "listener"));
  const auto endpoint = endpoint_of(service.relay_ticket("class-s", "spoofed"));
  const auto prefix = std::span(endpoint.ticket).first(16);
  sockaddr_in relay{};
  relay.sin_family = AF_INET;
  relay.sin_port = htons(static_cast<std::uint16_t>(service.relay_port()));
  relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto shared_socket = [] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    return fd;
  };
  // The member's socket, connected (so that the relay's answers reach it, not the forger's).
  const int member = shared_socket();
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(member, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  socklen_t length = sizeof at;
  ::getsockname(member, reinterpret_cast<sockaddr*>(&at), &length);
  ASSERT_EQ(::connect(member, reinterpret_cast<sockaddr*>(&relay), sizeof relay), 0);
  const auto hello = transport::relay::encode_hello(endpoint.ticket);
  ::send(member, hello.data(), hello.size(), 0);
  pollfd p{member, POLLIN, 0};
  ASSERT_GT(::poll(&p, 1, 5000), 0);
  const int forger = shared_socket();
  ASSERT_EQ(::bind(forger, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

  std::array<std::uint8_t, 32> wrong_key = endpoint.key;
  wrong_key[0] ^= 0xFF;
  const std::vector<std::uint8_t> payload(100, 9);
  const Json before = service.relay_stats();
  constexpr int kRounds = 40, kForgedPerRound = 250;  // far past the member's 4,000 a second
  int forwarded = 0;
  for (int round = 1; round <= kRounds; ++round) {
    for (int i = 0; i < kForgedPerRound; ++i) {
      const auto forged = transport::relay::encode_to_relay(
          wrong_key, prefix, static_cast<std::uint64_t>(round * kForgedPerRound + i), 5, payload);
      ::sendto(forger, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&relay),
               sizeof relay);
    }
    const auto real = transport::relay::encode_to_relay(
        endpoint.key, prefix, static_cast<std::uint64_t>(round), 5,
        std::vector<std::uint8_t>{static_cast<std::uint8_t>(round)});
    ::send(member, real.data(), real.size(), 0);
    const auto got = take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(20));
    ASSERT_TRUE(got) << "round " << round;
    EXPECT_EQ(got->sender, "spoofed");
    EXPECT_EQ(got->payload, std::vector<std::uint8_t>{static_cast<std::uint8_t>(round)});
    ++forwarded;
  }
  EXPECT_EQ(forwarded, kRounds);
  const Json after = service.relay_stats();
  EXPECT_GT(after["badTag"].get<int>() - before["badTag"].get<int>(), 0);
  EXPECT_EQ(after["rebound"].get<int>(), before["rebound"].get<int>());
  ::close(forger);
  ::close(member);
}

// A member whose address changed under the same ticket (a new socket, a rebinding on its way):
// its hellos from there are answered once the old address has gone quiet, so that it may send
// again, and its next fresh packet from there moves it.
TEST(EventRelay, AMemberAtANewAddressIsConfirmedAgainAndMovesWithItsNextPacket) {
  LocalService& service = relay_service();
  auto listener = confirmed_client(service.relay_ticket("class-m", "listener"));
  const auto endpoint = endpoint_of(service.relay_ticket("class-m", "mover"));
  const auto prefix = std::span(endpoint.ticket).first(16);
  const auto hello = transport::relay::encode_hello(endpoint.ticket);
  {
    RawClient before(service.relay_port());
    before.send(hello);
    ASSERT_TRUE(before.next());
    before.send(transport::relay::encode_to_relay(endpoint.key, prefix, 1, 5,
                                                  std::vector<std::uint8_t>{'a'}));
    ASSERT_TRUE(take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(5)));
  }
  RawClient after(service.relay_port());
  std::optional<std::vector<std::uint8_t>> confirmation;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!confirmation && std::chrono::steady_clock::now() < until) {
    after.send(hello);  // as the client does while unconfirmed
    confirmation = after.next(500);
  }
  ASSERT_TRUE(confirmation);
  EXPECT_EQ((*confirmation)[4], 2);
  after.send(transport::relay::encode_to_relay(endpoint.key, prefix, 2, 5,
                                               std::vector<std::uint8_t>{'b'}));
  const auto got = take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(5));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sender, "mover");
  EXPECT_EQ(got->payload, std::vector<std::uint8_t>{'b'});
  ASSERT_TRUE(listener->send(MessageKind::RealtimeEvents, std::vector<std::uint8_t>{'c'}));
  std::optional<std::vector<std::uint8_t>> back;
  while (!back && std::chrono::steady_clock::now() < until) {
    auto next = after.next(1000);
    if (next && (*next)[4] == transport::relay::kDataFromRelay) back = next;
  }
  EXPECT_TRUE(back);
}

TEST(EventRelay, AClassHasAtMostSixtyFourSenders) {
  LocalService& service = relay_service();
  for (int i = 0; i < 64; ++i) service.relay_ticket("class-full", "s" + std::to_string(i));
  EXPECT_THROW(service.relay_ticket("class-full", "s64"), std::runtime_error);
  // A sender already in the class gets a fresh ticket in place of its old one.
  EXPECT_NO_THROW(service.relay_ticket("class-full", "s3"));
}

// One participant of a class over the relay alone: signs in, joins, takes its grant's relay and
// opens its realtime client.
struct Participant {
  Participant(LocalService& service, const std::string& role, const std::string& session,
              const std::filesystem::path& folder)
      : control(*ControlClient::create(service.address())) {
    if (!control::dev_login(control, role)) throw std::runtime_error("login");
    const std::string path = "v1/tenants/" + service.tenant() + "/sessions/" + session;
    auto answer = control.request<Json>("POST", path + "/realtime/join",
                                        Json{{"deviceId", "device-" + role}, {"takeOver", false}});
    if (!answer) throw std::runtime_error(answer.error());
    auto grant = control.request<Json>(
        "POST", path + "/credentials",
        Json{{"connectionId", "c-" + role}, {"leaseTerm", "1"}, {"mediaEpoch", "1"}});
    if (!grant) throw std::runtime_error(grant.error());
    relay = confirmed_client((*grant)["relay"]);
    // The media path stays out of the room: only the relay carries the class.
    auto host = transport::trtc::RoomMessageBus::create()->join(role);
    host->set_phase(0);
    transport = std::make_shared<transport::dual::DualTransport>(
        std::make_shared<transport::trtc::TrtcTransport>(host), relay,
        transport::dual::PathMode::RelayOnly);
    realtime::client::OpenOptions options;
    options.recovery_folder = folder / role;
    auto opened = realtime::client::RealtimeClient::open(control, service.tenant(), path, *answer,
                                                         nullptr, options);
    if (!opened) throw std::runtime_error(opened.error());
    client.emplace(std::move(*opened));
  }
  ~Participant() {
    if (!client) return;
    const auto done = client->threads_done();
    client->close();
    done->wait();
  }
  Json document() {
    Json out;
    client->clone_core().document->with([&](auto& version) {
      if (version) out = version->to_json();
    });
    return out;
  }

  ControlClient control;
  std::shared_ptr<transport::relay::RelayTransport> relay;
  std::shared_ptr<transport::dual::DualTransport> transport;
  std::optional<realtime::client::RealtimeClient> client;
};

// The media plan that a client joined over the relay holds is the one its call is granted for:
// the grant names the plan's room and the binding's media user, and that user is the sender
// the relay tags the participant's packets with.
TEST(EventRelay, TheSharedPlanIsTheGrantedOne) {
  LocalService& service = relay_service();
  TempFolder folder;
  const std::string session = "plan-class-" + base::Uuid::new_v4().to_string();
  for (const char* role : {"teacher", "student"}) {
    Participant p(service, role, session, folder.path());
    const realtime::client::RealtimeState state = p.client->state();
    const Json& plan = (*state.snapshot)["mediaPlan"];
    const std::string participant = state.participant["id"];
    const control::room::RoomHandle handle{nullptr, p.control,           service.tenant(),
                                           session, state.connection_id, state.lease_term};
    auto checked = control::media::credentials(handle, plan, participant);
    ASSERT_TRUE(checked) << role << ": " << checked.error() << "\n" << plan.dump();
    ASSERT_EQ(plan["bindings"].size(), 1u) << plan.dump();
    EXPECT_EQ(checked->grant.vendor_user_id, plan["bindings"][0]["vendorUserId"]) << role;
    EXPECT_EQ(checked->grant.provider_room_id, plan["providerRoomId"]) << role;
    ASSERT_TRUE(checked->checked.relay) << role;

    // A packet under this grant's ticket reaches another member as from that media user.
    const auto& relay = *checked->grant.relay;
    auto sender = confirmed_client(
        Json{{"address", relay.address}, {"ticket", relay.ticket}, {"key", relay.key}});
    auto listener =
        confirmed_client(service.relay_ticket(session, std::string("listener-") + role));
    ASSERT_TRUE(sender->confirmed() && listener->confirmed()) << role;
    ASSERT_TRUE(sender->send(MessageKind::RealtimeEvents, std::vector<std::uint8_t>{'{', '}'}));
    const auto got = take_within(*listener, MessageKind::RealtimeEvents, std::chrono::seconds(2));
    ASSERT_TRUE(got) << role;
    EXPECT_EQ(got->sender, checked->grant.vendor_user_id) << role;
  }
}

Json chat() {
  return Json{{"messageId", "00000000-0000-4000-8000-000000000001"}, {"text", "你好"}};
}

// The student's process: submits a chat line and waits until its own document holds the commit.
int run_student(LocalService& service, const std::string& session,
                const std::filesystem::path& folder) {
  try {
    Participant student(service, "student", session, folder);
    std::atomic<bool> answered{false};
    std::atomic<bool> ok{false};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    // Refused until the student has synced with the teacher; the same message id makes a repeat
    // harmless.
    std::thread submitter([&] {
      while (!ok && std::chrono::steady_clock::now() < until) {
        const auto reply = student.client->submit("control/chat.send", chat());
        ok = reply.has_value();
        if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the retry's pace
      }
      answered = true;
    });
    bool converged = false;
    while (std::chrono::steady_clock::now() < until && !converged) {
      student.client->forward_transport_input(student.transport.get());
      const Json doc = student.document();
      converged = answered && doc["sequence"] == "1" && doc["messages"].size() == 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the pump's tick
    }
    // Keep pumping until the submission is answered, so the thread can end.
    while (!answered && std::chrono::steady_clock::now() < until) {
      student.client->forward_transport_input(student.transport.get());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!answered) student.client->close();
    submitter.join();
    return converged && ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "student: %s\n", e.what());
    return 2;
  }
}

TEST(EventRelay, TwoClientsInTwoProcessesConvergeOverTheRelay) {
  LocalService& service = relay_service();
  TempFolder folder;
  const std::string session = "relay-class-" + base::Uuid::new_v4().to_string();
  std::optional<Participant> teacher;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The student's client waits for the teacher's hello, whichever joins first.
    _exit(run_student(service, session, folder.path()));
  }
  teacher.emplace(service, "teacher", session, folder.path());
  int status = 0;
  pid_t done = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  while (done == 0 && std::chrono::steady_clock::now() < until) {
    teacher->client->forward_transport_input(teacher->transport.get());
    done = waitpid(child, &status, WNOHANG);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the pump's tick
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_NE(done, 0) << "the student did not finish";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Json doc = teacher->document();
  EXPECT_EQ(doc["sequence"], "1");
  ASSERT_EQ(doc["messages"].size(), 1u);
  EXPECT_EQ(teacher->relay->counters().bad_mac, 0u);
}

}  // namespace
