#pragma once
// A class of realtime clients (one teacher, N students) joined over an in-process loopback
// transport that can lose, reorder and duplicate packets, all turned by hand on one thread
// against one manual clock.
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../control/temp_folder.hpp"
#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/realtime/client/client.hpp"
#include "core/realtime/event_transport.hpp"
#include "join_fixture.hpp"

namespace test {

struct Loopback;

// One client's end of the loopback: what others sent it, and its state.
class LoopbackEnd final : public realtime::EventTransport {
 public:
  LoopbackEnd(Loopback& net, std::string sender) : net_(net), sender_(std::move(sender)) {}
  realtime::TransportState state() override { return state_; }
  std::optional<std::size_t> limits(realtime::MessageKind, bool) override { return 910; }
  void set_enabled(bool) override {}
  void update_relay(const realtime::RelayEndpoint&) override {}
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override;
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind) override {
    if (inbox.empty()) return std::nullopt;
    auto message = std::move(inbox.front());
    inbox.pop_front();
    return message;
  }
  const std::string& sender() const { return sender_; }

  std::deque<realtime::RelayMessage> inbox;
  realtime::TransportState state_ = realtime::TransportState::Connected;
  bool deaf = false;  // drops everything addressed to it

 private:
  Loopback& net_;
  std::string sender_;
};

// Every packet goes to every other end; loss, duplication and reordering by seeded chance.
struct Loopback {
  explicit Loopback(unsigned seed = 1) : random(seed) {}
  std::vector<LoopbackEnd*> ends;
  std::mt19937 random;
  double loss = 0;
  double duplicate = 0;
  double reorder = 0;
  std::uint64_t sent = 0;

  void deliver(const LoopbackEnd& from, std::span<const std::uint8_t> payload) {
    ++sent;
    std::uniform_real_distribution<double> chance(0, 1);
    for (LoopbackEnd* to : ends) {
      if (to == &from || to->deaf) continue;
      if (chance(random) < loss) continue;
      const int copies = chance(random) < duplicate ? 2 : 1;
      for (int i = 0; i < copies; ++i) {
        realtime::RelayMessage message{from.sender(), {payload.begin(), payload.end()}};
        if (!to->inbox.empty() && chance(random) < reorder) {
          std::uniform_int_distribution<std::size_t> at(0, to->inbox.size() - 1);
          to->inbox.insert(to->inbox.begin() + static_cast<std::ptrdiff_t>(at(random)),
                           std::move(message));
        } else {
          to->inbox.push_back(std::move(message));
        }
      }
    }
  }
};

inline std::expected<void, realtime::SendError> LoopbackEnd::send(
    realtime::MessageKind, bool, std::span<const std::uint8_t> payload) {
  if (state_ != realtime::TransportState::Connected)
    return std::unexpected(realtime::SendError::NotConnected);
  net_.deliver(*this, payload);
  return {};
}

// The class: index 0 is the teacher, 1..N the students "s1".."sN".
struct LoopbackClass {
  explicit LoopbackClass(int students, unsigned seed = 1)
      : control(*control::ControlClient::create("https://class.example/")),
        clock(kNowMs, 50'000),
        folder(memory_folder()),
        net(seed) {
    add("teacher", "t", "3");
    for (int i = 1; i <= students; ++i) add("student", "s" + std::to_string(i), "3");
  }
  LoopbackClass(const LoopbackClass&) = delete;

  struct Member {
    std::string role;
    std::string id;
    std::string lease_term;
    std::unique_ptr<LoopbackEnd> end;
    std::optional<realtime::client::RealtimeClient> client;
  };

  base::json::Json join_answer(const Member& m) const {
    base::json::Json payload = identity_payload(m.role, m.id);
    payload["connection"]["leaseTerm"] = m.lease_term;
    payload["expires"] = clock.unix_ms() / 1000 + 24 * 3600;
    if (present_records) payload["participant"]["status"] = "present";
    return test::join_answer(key, payload);
  }

  void add(const std::string& role, const std::string& id, const std::string& lease_term) {
    auto m = std::make_unique<Member>();
    m->role = role;
    m->id = id;
    m->lease_term = lease_term;
    m->end = std::make_unique<LoopbackEnd>(net, "vendor-" + id);
    net.ends.push_back(m->end.get());
    members.push_back(std::move(m));
    open(*members.back());
  }

  // Opens (or reopens, from its recovery point) the member's client.
  void open(Member& m, const base::json::Json& checkpoint = nullptr) {
    m.client.reset();
    m.end->inbox.clear();
    realtime::client::OpenOptions options{&clock, folder.path() / "recovery", true};
    auto opened = realtime::client::RealtimeClient::open(
        control, "ten", "v1/tenants/ten/sessions/s", join_answer(m), checkpoint, options);
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    m.client.emplace(std::move(*opened));
  }

  realtime::client::RealtimeClient& client(std::size_t i) { return *members[i]->client; }
  realtime::client::ClientCore core(std::size_t i) { return client(i).clone_core(); }

  // One round: every client pumps its transport and works through its input; then the clock
  // moves on by `ms`.
  void round(std::int64_t ms = 130) {
    for (auto& m : members) {
      if (!m->client) continue;
      m->client->forward_transport_input(m->end.get());
      auto input = m->client->clone_core().input;
      for (int i = 0; i < 100'000 && input.size() > 0; ++i) m->client->step_worker();
      m->client->step_worker();
    }
    clock.advance_ms(ms);
  }
  void rounds(int count, std::int64_t ms = 130) {
    for (int i = 0; i < count; ++i) round(ms);
  }

  // Queues a submission without waiting; its reply arrives in the returned slot.
  base::OneShot<realtime::client::SubmitReply> submit(std::size_t i, const std::string& path,
                                                      base::json::Json body) {
    base::OneShot<realtime::client::SubmitReply> slot;
    auto input = core(i).input;
    EXPECT_TRUE(
        input.try_send(realtime::client::input::Submit{path, std::move(body), slot.sender()}));
    return slot;
  }

  base::json::Json document(std::size_t i) {
    base::json::Json out;
    core(i).document->with([&](auto& version) {
      if (version) out = version->to_json();
    });
    return out;
  }
  std::string document_text(std::size_t i) { return base::json::dump(document(i)); }

  // The recovery points in memory where it can: every client flushes its point to disk each
  // turn, and a long run is about the protocol, not the disk.
  static std::filesystem::path memory_folder() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
  }

  control::ControlClient control;
  base::ManualClock clock;
  TempFolder folder;
  ClassKey key;
  Loopback net;
  std::vector<std::unique_ptr<Member>> members;
  bool present_records = false;  // members added from now on join as the service lists them
};

}  // namespace test
