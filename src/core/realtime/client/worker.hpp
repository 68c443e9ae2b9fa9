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
#include "core/realtime/client/client_core.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/save_thread.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/document/release_queue.hpp"
#include "core/realtime/queue_event.hpp"

// The event worker: the one owner of a joined class's protocol state. It runs on its own thread
// (or, in tests, turn by turn on the caller's), takes the input queue's messages, publishes its
// document for the callers and moves encoded frames to the transport pump.
namespace realtime::client {

// The last sending of a proposal: its message id and what stamped it.
struct ProposalSending {
  base::Uuid message_id;
  base::json::Json room;
  std::string epoch;
  std::uint64_t term = 0;
  int sendings = 0;  // under this message id
};

// An own operation waiting for the teacher's answer.
struct PendingSubmission {
  std::optional<base::OneShot<SubmitReply>::Sender> reply;  // none for commands
  std::string path;
  base::json::Json body;
  std::int64_t sent_at = 0;  // monotonic ms of the last proposal
  std::uint64_t base = 0;    // the document sequence at acceptance
  std::optional<ProposalSending> sending;
};

// An operation the teacher sequenced, waiting for its group's save before it is broadcast.
struct Sequenced {
  std::string author;
  std::string id;
  std::string path;
  base::json::Json body;
  std::string at;
  base::json::Json reply;
  std::uint64_t sequence = 0;
};

// A teacher's group whose save runs while the next groups are sequenced.
struct SavingGroup {
  std::vector<Sequenced> ops;
  std::uint64_t ticket = 0;  // its place on the save thread
  std::size_t mark = 0;      // the document's mark before the group: a failed save rolls back to it
  std::size_t end = 0;       // the mark after it, where the next group's changes begin
  std::shared_ptr<const document::Version> version;  // the document with the group
};

// A snapshot the teacher sent one peer, kept so that the same fragments go again when the peer
// asks again: what the first sending lost is then filled in, not started over.
struct SentSnapshot {
  std::uint64_t sequence = 0;
  std::vector<Frame> frames;
  std::int64_t sent_at = 0;  // monotonic ms
};

// How the teacher has been bringing one peer up to date.
struct PeerCatchUp {
  std::optional<std::uint64_t> replayed_since;  // the "since" last answered by a replay
  std::uint64_t replayed_to = 0;                // the last commit that replay sent
  std::size_t batch = 0;                        // commits the next replay sends at most
  int repeats = 0;         // further requests from that same since, answered by replays too
  bool follows = false;    // the peer's document is known to be on this teacher's line
  std::string connection;  // the peer connection this holds for
  // The sequence of the first snapshot this teacher sent (to anyone) while the peer did not
  // follow: a client waiting for the line takes any snapshot not behind it, so a peer reporting
  // at least this has taken one.
  std::optional<std::uint64_t> snapshot_floor;
  std::optional<SentSnapshot> snapshot;
};

inline constexpr std::size_t kMaxPending = 64;
// The answer to an own operation whose receipt the class no longer keeps, if it had one.
inline constexpr std::string_view kOutcomeUnknown = "操作结果未知，请查看课堂内容后再试";
inline constexpr std::int64_t kStudentPointMs = 250;
// Three hellos missed: a peer quiet this long is marked gone, within 10 s of its going.
inline constexpr std::int64_t kPeerGoneMs = 9'000;
// Commits a journal holds at least before they are folded into a whole recovery point; it is
// folded once it has also grown to a quarter of the point, so that the whole save costs about
// what the commits journaled since did, whatever the document's size.
inline constexpr std::size_t kJournalFold = 256;
inline constexpr std::size_t kJournalFoldShare = 4;
inline constexpr std::size_t kMaxJournalFoldBytes = 16'777'216;
// Inputs handled in one turn: the teacher's commits among them share one save.
inline constexpr std::size_t kMaxGroup = 64;
// Groups saving at once: beyond them a turn's end waits for the oldest.
inline constexpr std::size_t kMaxSaving = 64;
inline constexpr std::size_t kMaxHeld = 64;
// Messages of a sender whose hello has not come yet: a peer's catch-up can outrun its hello.
// Kept up to kMaxEarly in all, from at most kMaxEarlySenders senders, kEarlyMs long; a sender's
// later snapshot replaces its earlier one (each may be megabytes).
inline constexpr std::size_t kMaxEarly = 64;
inline constexpr std::size_t kMaxEarlySenders = 8;
inline constexpr std::int64_t kEarlyMs = 30'000;
inline constexpr std::size_t kMaxHistory = 2048;
inline constexpr std::size_t kMaxHistoryBytes = 4'194'304;
inline constexpr std::uint64_t kBaseWindow = 2048;
// Commits one catch-up replays: the peer asks again for the rest. A peer that took the whole
// last replay gets twice as many the next time, up to kMaxReplay; one that did not, kMinReplay
// (what it can hold beyond a lost commit), so that under loss a replay never keeps the teacher's
// fresh commits waiting long.
inline constexpr std::size_t kMinReplay = 64;
inline constexpr std::size_t kMaxReplay = 1024;
// Requests from the same sequence answered by replays again before a snapshot is sent: under
// loss the replayed commit the peer lacks is often lost too, and a snapshot is far larger.
inline constexpr int kReplayRepeats = 2;
// Peers whose last snapshot is kept to be sent again.
inline constexpr std::size_t kKeptSnapshots = 8;

struct RealtimeWorker {
  ClientCore core;  // its copies of input, state, board_viewport, closed and document
  base::Channel<Frame> outgoing{kOutgoingCapacity};
  base::Channel<std::shared_ptr<const document::Version>> checkpoint_queue{1};
  const base::Clock* clock = &base::system_clock();

  std::vector<std::uint8_t> identity_key;
  std::string epoch;
  std::filesystem::path recovery_path;
  document::Document document;
  base::json::Json identity;
  base::json::Json proof;
  base::json::Json connections;
  std::string participant_id;
  bool teacher = false;
  std::uint64_t term = 0;
  std::optional<std::string> teacher_sender;
  std::int64_t last_hello = 0;  // monotonic ms
  std::int64_t end_noted_at = 0;
  std::int64_t last_viewport_sent = 0;
  Outbound outbound;
  std::deque<base::json::Json> history;
  std::map<std::string, base::json::Json> peers;  // transport sender id -> identity payload
  // A teacher's last valid hello from each peer (monotonic ms): peers send one every 3 s while
  // their path is up, so one quiet for kPeerGoneMs has gone, whether it left or its process died.
  std::map<std::string, std::int64_t> heard_at;
  std::map<std::string, PendingSubmission> pending;  // by operation id
  std::map<std::uint64_t, base::json::Json> held;    // commits ahead of a gap, by sequence
  struct EarlyMessages {
    std::int64_t first_at = 0;  // monotonic ms
    std::deque<base::json::Json> messages;
  };
  std::map<std::string, EarlyMessages> early;    // by transport sender id, in arrival order
  std::map<std::string, PeerCatchUp> catch_ups;  // by peer transport sender id
  std::size_t history_bytes = 0;
  // The teacher term whose commits or snapshot the document last followed (0: none yet). A
  // student applies commits only of this term, so that a teacher who came back from an older
  // point cannot have its renumbered commits applied to a document that went further.
  std::uint64_t document_term = 0;
  std::uint64_t published_generation = 0;              // the document generation last published
  std::shared_ptr<const document::Version> published;  // the version last published
  // What readers drop of the versions published is freed here, by step().
  document::ReleaseQueue<document::Version> releases;
  // The identities the published media plan was made from.
  std::uint64_t peers_revision = 0;  // counts changes of `peers`
  std::optional<std::uint64_t> bound_peers_revision;
  base::json::Json bound_identity;
  std::int64_t clock_offset_ms = 0;
  bool ready = false;
  bool synced = false;
  bool checkpoint_dirty = false;
  bool point_due = false;       // a student's commits not yet in its recovery point
  std::int64_t last_point = 0;  // monotonic ms of the student's last point
  // The teacher's group commit: the operations sequenced since begin_group(), saved together.
  bool grouping = false;
  std::size_t group_mark = 0;
  std::vector<Sequenced> group;
  // The groups before it, oldest first, while their saves run (a turn's end leaves them running);
  // each is broadcast once saved, and when a save fails its group is rejected with every commit
  // sequenced after it.
  std::deque<SavingGroup> saving;
  std::size_t saving_ops = 0;               // the commits of those groups
  std::unique_ptr<SaveThread> save_thread;  // made at the first such save
  // What appends to the journal and flushes it (a bench slows it, a test holds or fails it).
  SaveThread::Writer journal_writer = append_journal;
  // The newest version whose commits are all saved: what the cloud checkpoint may take while a
  // save runs.
  std::shared_ptr<const document::Version> saved_version;
  // The ids and replies of the commits a student applied in the turn, answered at its end.
  std::vector<std::pair<std::string, base::json::Json>> applied;
  // Commits appended to the journal since the last whole point; appends only follow a whole
  // point this worker wrote.
  std::size_t journaled = 0;
  std::size_t journal_bytes = 0;
  bool journal_ready = false;
  std::vector<base::json::Json> unsaved;  // a student's journal records not yet written
  // A student's journal append runs on the save thread until the next point or the close.
  bool point_saving = false;
  std::uint64_t point_ticket = 0;
  std::size_t point_saving_records = 0;
  int end_state = 0;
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
  // What a teacher learns from a peer's hello about the line that peer's document follows.
  void note_peer_line(const std::string& peer, const base::json::Json& hello,
                      const base::json::Json& payload);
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
  bool is_teacher() const { return teacher; }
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
  std::string own_participant_id() const;

 private:
  void save_group();
  // Whether the journal, with `more` records, is due to be folded into a whole point.
  bool fold_due(std::size_t more);
  std::expected<void, std::string> save_commits(const std::vector<Sequenced>& ops);
  std::vector<base::json::Json> journal_records(const std::vector<Sequenced>& ops) const;
  // Queues the group's save on the save thread; false when the group needs a whole point.
  bool start_save();
  // Takes the oldest saving group's result, waiting for it when `wait`; false when it is not
  // there yet.
  bool take_save(bool wait);
  SaveThread& saver();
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
  // Keeps a message of a sender not known yet; false when there is no room for it.
  bool keep_early(const std::string& sender, base::json::Json message);
  // Acts on what a sender sent before its hello, once the hello made it known.
  void receive_early(const std::string& sender);
  // Holds a commit ahead of a gap; with kMaxHeld held, the furthest one gives way.
  void hold(std::uint64_t sequence, const base::json::Json& message);
  void record_history(base::json::Json message);
  void handle(RealtimeInput input);
  // False when the pump has gone: the worker then ends at once.
  bool move_frames();
  void shutdown();
  std::int64_t now() const { return clock->steady_ms(); }
};

}  // namespace realtime::client
