#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/channel.hpp"
#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/realtime/client/class_end.hpp"
#include "core/realtime/client/client_core.hpp"
#include "core/realtime/client/group_saves.hpp"
#include "core/realtime/client/held_commits.hpp"
#include "core/realtime/client/lease.hpp"
#include "core/realtime/client/local_journal.hpp"
#include "core/realtime/client/own_operations.hpp"
#include "core/realtime/client/peer_book.hpp"
#include "core/realtime/client/publication.hpp"
#include "core/realtime/client/replay_history.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/queue_event.hpp"

// The event worker: the one owner of a joined class's protocol state. It runs on its own thread
// (or, in tests, turn by turn on the caller's), takes the input queue's messages, publishes its
// document for the callers and moves encoded frames to the transport pump.
namespace realtime::client {

// Commits one catch-up replays: the peer asks again for the rest. A peer that took the whole
// last replay gets twice as many the next time, up to kMaxReplay; one that did not, kMinReplay
// (what it can hold beyond a lost commit), so that under loss a replay never keeps the teacher's
// fresh commits waiting long.
inline constexpr std::size_t kMinReplay = 64;
inline constexpr std::size_t kMaxReplay = 1024;
// Requests from the same sequence answered by replays again before a snapshot is sent: under
// loss the replayed commit the peer lacks is often lost too, and a snapshot is far larger.
inline constexpr int kReplayRepeats = 2;

struct RealtimeWorker {
  ClientCore core;  // its copies of input, state, board_viewport, closed and document
  base::Channel<Frame> outgoing{kOutgoingCapacity};
  base::Channel<std::shared_ptr<const document::Version>> checkpoint_queue{1};
  const base::Clock* clock = &base::system_clock();

  Lease lease;
  std::filesystem::path recovery_path;
  document::Document document;
  base::json::Json connections;
  std::int64_t last_hello = 0;  // monotonic ms
  std::int64_t last_viewport_sent = 0;
  Outbound outbound;
  ReplayHistory history;
  PeerBook peers;
  OwnOperations operations;
  HeldCommits held;
  // The teacher term whose commits or snapshot the document last followed (0: none yet). A
  // student applies commits only of this term, so that a teacher who came back from an older
  // point cannot have its renumbered commits applied to a document that went further.
  std::uint64_t document_term = 0;
  Publication publication;
  std::int64_t clock_offset_ms = 0;
  bool ready = false;
  bool synced = false;
  bool checkpoint_dirty = false;
  GroupSaves saves;
  LocalJournal journal;
  // The ids and replies of the commits a student applied in the turn, answered at its end.
  std::vector<std::pair<std::string, base::json::Json>> applied;
  ClassEnd end;
  bool ended = false;

  // One turn of the loop: waits up to `wait` for one input and handles it, then moves frames.
  // False once the worker has shut down.
  bool step(std::chrono::milliseconds wait);
  // Turns until shutdown.
  void run();
  // Hands the document's newest version to the shared handle and refreshes the published state.
  void publish();
  // The whole recovery point; the journal beside it is then folded in and removed.
  std::expected<void, std::string> save_recovery_point();
  // Stamps the message with "room", "epoch" and "term" and queues its fragments.
  // The room, epoch and term every outgoing message carries.
  void stamp(base::json::Json& message) const;
  std::expected<void, std::string> send_message(base::json::Json message);
  // The message's fragments as it is, queued nowhere.
  std::expected<std::vector<Frame>, std::string> encode(const base::json::Json& message) const;

  // One decoded peer message from the transport sender.
  void receive(const std::string& sender, base::json::Json message);
  // The teacher's sequencing of one operation: a commit, a receipt or a reject.
  void commit(std::string author, std::string id, std::string path, base::json::Json body,
              std::uint64_t base);
  // Groups the commits of the inputs that follow: they are saved once, at end_group() (or when a
  // message other than a proposal needs the document as broadcast), before any is broadcast; a
  // failed save rejects them all and puts the document back.
  void begin_group();
  void end_group();
  // Ends the group as a turn of the loop does: its save is queued and left running while the
  // next groups are sequenced, and each group is broadcast once its save completed, at a later
  // turn's end or sooner, when anything needs the document as broadcast (finish_save()).
  void end_turn();
  // Waits for the saves left running, then broadcasts their groups in order; a failed one is
  // rejected with everything sequenced after it and the document put back as before it.
  void finish_save();
  // Broadcasts, in order, the groups whose saves have completed, without waiting for the rest.
  void collect_saves();
  // Waits for a student's journal append in flight; a failed one makes the next point whole.
  void finish_student_point();
  // Publishes the commits applied in the turn, then answers their authors.
  void answer_applied();
  void reject(const std::string& author, const std::string& id, const std::string& reason,
              base::json::Json summary);
  void accept_submission(std::string path, base::json::Json body,
                         std::optional<base::OneShot<SubmitReply>::Sender> reply);
  // Answers the pending operation once; later answers for the id find nothing.
  void resolve(const std::string& id, SubmitReply answer);
  void apply_commit(const base::json::Json& message);
  void apply_held();
  void catch_up(const std::string& peer, std::uint64_t since);
  // The periodic duties after every turn: hello, re-sent proposals, class end, checkpoint.
  void tick();
  void publish_board_viewport();
  // The ids of the own proposals due to be sent again, marked sent.
  std::vector<std::string> due_proposals();
  // Sends the pending operation's proposal. Sent again unchanged, it goes once more under the
  // message id of its first sending, so that the teacher's held fragments fill what that
  // sending lost; the next time under a new id, since a message the teacher took whole is not
  // taken again under its id (its answer may have been what was lost).
  std::expected<void, std::string> send_proposal(const std::string& id, PendingSubmission& entry);
  bool is_teacher() const { return lease.teacher; }
  void set_notice(const std::string& text);
  // Keeps the outcome of an own operation as the state's `operation_error`.
  void record_outcome(const SubmitReply& answer);
  // The join answer after the service closed the connection: the same class, participant and
  // role under a new connection, whose id and lease term are taken and which makes the client
  // connected again; the document and history stay, the media plan and epoch are the answer's.
  // Another class or identity changes nothing.
  void take_rejoin(const base::json::Json& answer);
  // The media plan a join answer names ("mediaEpoch", "provider", "providerRoomId", "status"),
  // over the state's snapshot; the bindings stay.
  void adopt_media_plan(const base::json::Json& plan);

 private:
  void save_group();
  std::expected<void, std::string> save_commits(const std::vector<Sequenced>& ops);
  std::vector<base::json::Json> journal_records(const std::vector<Sequenced>& ops) const;
  // Queues the group's save on the save thread; false when the group needs a whole point.
  bool start_save();
  // Takes the oldest saving group's result, waiting for it when `wait`; false when it is not
  // there yet.
  bool take_save(bool wait);
  void reject_group(const std::vector<Sequenced>& ops, const std::string& reason);
  // Broadcasts a saved group, publishes it, then answers its authors.
  void send_saved(std::vector<Sequenced>& ops);
  void save_student_point();
  // Sends and keeps one saved commit; its author is answered by the caller.
  void broadcast(Sequenced& op);
  void receive_hello(const std::string& sender, const base::json::Json& message);
  // A teacher marks the participant of each peer no longer heard "left".
  void mark_quiet_peers_gone();
  // Takes the message's document when it applies it.
  void receive_snapshot(base::json::Json& message);
  void receive_commit(const base::json::Json& message);
  void send_snapshot(const std::string& peer, std::uint64_t since, PeerCatchUp& peer_state);
  void on_tick();
  void send_hello();
  void bring_hello_forward();  // the next hello in about 0.3 s, unless it is sooner
  // Acts on what a sender sent before its hello, once the hello made it known.
  void receive_early(const std::string& sender);
  void handle(RealtimeInput input);
  // False when the pump has gone: the worker then ends at once.
  bool move_frames();
  void shutdown();
  std::int64_t now() const { return clock->steady_ms(); }
};

}  // namespace realtime::client
