// A class under loss, reordering, duplication and two teacher restarts, driven by every kind of
// operation the board and the controls send: every replica ends byte-identical to the teacher's
// and no operation answered with success is lost or committed twice.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "loopback.hpp"

namespace {

using base::json::Json;
using realtime::client::SubmitReply;

// Member 0 of the room is the teacher and members 1 to kStudents are the students, whose
// participant ids are "s1" to "s5". Loops that run up to and including kStudents therefore cover
// the whole class.
constexpr int kStudents = 5;

// The number is padded to twelve digits, so the text keeps the shape of a UUID: 901 gives a last
// group of 000000000901. The fixed ids 801 to 803 and 901 to 904 stay below the counter of fresh
// ids, which starts at 1000, so the two ranges never meet.
std::string object_id(int n) {
  return fmt::format("00000000-0000-4000-8000-{:012}", n);
}

// Text that does not parse marks the test as failed but still yields a null value, so the run goes
// on and the later checks report too.
Json parse(std::string_view text) {
  auto value = base::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Json());
}

Json placement(int x, int y, int width = 40, int height = 30) {
  return Json{{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"zIndex", 1}};
}

// What a generator sees: who asks, that one's published replica, and a source of fresh ids.
struct Draw {
  // Both this and `fresh` are references to the run's own variables: draws continue one random
  // sequence across operations, and an id is never handed out again, even when the operation that
  // used it was refused.
  std::mt19937& random;
  std::string author;
  const realtime::document::Version& document;
  int& fresh;

  // Gives 0 to n - 1. n must be above zero because it is the divisor, which is why the callers
  // that pass a list size check for an empty list first.
  int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  int next_id() { return ++fresh; }
  // A replica without a scene reads like one with an empty list, so generators need only one
  // fallback, which is to add an object.
  std::vector<const Json*> scene_list(const char* list) const {
    const realtime::document::Version* scene = document.object("scene");
    return scene != nullptr ? scene->elements(list) : std::vector<const Json*>();
  }
  // A random element of a scene list, or nothing when it is empty.
  const Json* any(const char* list) {
    const auto elements = scene_list(list);
    return elements.empty()
               ? nullptr
               : elements[static_cast<std::size_t>(pick(static_cast<int>(elements.size())))];
  }
  // A removed object whose tombstone has `field`.
  std::optional<std::pair<std::string, Json>> any_removed(const char* field) {
    // The field tells the kinds of tombstone apart: callers pass "revision" for ink and
    // "sceneRevision" for materials. Candidates are held as pointers into the replica, and only
    // the chosen one is copied for the caller.
    std::vector<std::pair<const std::string*, const Json*>> found;
    if (const Json* removed = &document.member("removed"); removed->is_object())
      for (const auto& [id, entry] : removed->get_ref<const Json::object_t&>())
        if (entry.is_object() && entry.contains(field)) found.emplace_back(&id, &entry);
    if (found.empty()) return std::nullopt;
    const auto& [id, entry] = found[static_cast<std::size_t>(pick(static_cast<int>(found.size())))];
    return std::pair(*id, *entry);
  }
};

// Owns its text and JSON, so it stays usable after the replica version it was drawn from is gone.
// The body is also kept for the checks at the end of the run, which look up the ids it carries.
struct Step {
  std::string path;
  Json body;
};

// A missing or non-string field reads as "0". That serves as the expected revision or epoch of
// something not written yet, and it lets the page turn pass a missing sequence to std::stoull.
std::string text_of(const Json& object, const char* key) {
  const Json* value = base::json::member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string("0");
}

Json stroke(Draw& d) {
  Json points = Json::array();
  // The count is drawn once, in the loop header, and gives 2 to 7 points. With x rising by 5 to at
  // most 30 and y below 40, the points stay inside the 100 by 50 size declared with the stroke.
  for (int i = 0, n = 2 + d.pick(6); i < n; ++i)
    points.push_back(Json{{"x", 5 * i}, {"y", d.pick(40)}});
  return Json{{"id", object_id(d.next_id())},
              {"placement", placement(d.pick(500), d.pick(400), 100, 50)},
              {"color", 4278190080u},
              {"width", 2.5},
              {"size", Json{{"x", 100}, {"y", 50}}},
              {"points", points}};
}

// Every material shares the same source, manifest and three page ids, and only the instance id is
// new. The page turn relies on those pages, as it anchors to one of 801 to 803. The doubled braces
// are fmt's escape for literal ones.
Json material(Draw& d, std::string_view kind) {
  Json body =
      parse(fmt::format(R"({{
      "placement": {{"x": 0, "y": 0, "width": 800, "height": 600, "zIndex": 0}},
      "source": {{"assetVersionId": "{}", "manifestId": "{}",
                 "sourcePreparationSnapshotId": "{}", "sourceItemId": "{}"}},
      "manifest": {{"kind": "{}", "manifestId": "{}",
                   "pages": [{{"pageId": "{}"}}, {{"pageId": "{}"}}, {{"pageId": "{}"}}]}},
      "item": {{"label": "Lesson"}}}})",
                        object_id(901), object_id(902), object_id(903), object_id(904), kind,
                        object_id(902), object_id(801), object_id(802), object_id(803)));
  body["instanceId"] = object_id(d.next_id());
  return body;
}

// One generator per kind of operation; each reads the asker's replica for ids and revisions, so
// stale replicas give stale revisions that the teacher must refuse.
using Generator = std::function<Step(Draw&)>;
// The table is built once, and the run indexes it with a random number modulo its size, so a new
// entry is picked up without further wiring. An entry that finds nothing to act on in the asker's
// replica returns an add instead, so each draw yields an operation.
const std::vector<std::pair<const char*, Generator>>& generators() {
  static const std::vector<std::pair<const char*, Generator>> table = {
      {"ink add",
       [](Draw& d) {
         return Step{"ink", stroke(d)};
       }},
      {"ink erase",
       [](Draw& d) {
         const Json* ink = d.any("ink");
         if (ink == nullptr) return Step{"ink", stroke(d)};
         Json body{{"expectedObjectRevision", text_of(*ink, "revision")},
                   {"pieces", Json::array()}};
         // Leaves 0 to 2 pieces, so a cut that leaves nothing of the stroke is drawn as well. Each
         // piece is given an id of its own.
         for (int i = d.pick(3); i > 0; --i)
           body["pieces"].push_back(Json{{"id", object_id(d.next_id())},
                                         {"from", 0},
                                         {"to", 1},
                                         {"offset", Json{{"x", 0}, {"y", 0}}},
                                         {"size", Json{{"x", 5}, {"y", 5}}},
                                         {"placement", placement(d.pick(300), d.pick(300), 5, 5)}});
         return Step{"ink/" + text_of(*ink, "id") + "/cut", body};
       }},
      {"ink move",
       [](Draw& d) {
         const Json* ink = d.any("ink");
         if (ink == nullptr) return Step{"ink", stroke(d)};
         return Step{"ink/" + text_of(*ink, "id") + "/placement",
                     Json{{"expectedObjectRevision", text_of(*ink, "revision")},
                          {"placement", placement(d.pick(500), d.pick(400), 100, 50)}}};
       }},
      {"undo (remove)",
       [](Draw& d) {
         // One removal in three aims at a material and the others at ink.
         const char* list = d.pick(3) == 0 ? "materials" : "ink";
         const Json* object = d.any(list);
         if (object == nullptr) return Step{"ink", stroke(d)};
         // The two lists keep their revision under different names. Reading the wrong one would
         // make text_of answer "0" and send a revision the object does not have.
         const char* field = std::string_view(list) == "ink" ? "revision" : "sceneRevision";
         return Step{fmt::format("{}/{}/remove", list, text_of(*object, "id")),
                     Json{{"expectedObjectRevision", text_of(*object, field)}}};
       }},
      {"redo (restore)",
       [](Draw& d) {
         const bool ink = d.pick(3) != 0;
         // The expected revision comes from the tombstone, since a removed object is no longer in
         // the scene lists.
         auto removed = d.any_removed(ink ? "revision" : "sceneRevision");
         if (!removed) return Step{"ink", stroke(d)};
         return Step{fmt::format("{}/{}/restore", ink ? "ink" : "materials", removed->first),
                     Json{{"expectedObjectRevision",
                           text_of(removed->second, ink ? "revision" : "sceneRevision")},
                          {"placement", placement(d.pick(300), d.pick(300))}}};
       }},
      {"object add",
       [](Draw& d) {
         return Step{"materials/from-preparation", material(d, d.pick(2) ? "pdf" : "image")};
       }},
      {"object move or resize",
       [](Draw& d) {
         const Json* object = d.any("materials");
         if (object == nullptr) return Step{"materials/from-preparation", material(d, "pdf")};
         return Step{"materials/" + text_of(*object, "id") + "/placement",
                     Json{{"expectedObjectRevision", text_of(*object, "sceneRevision")},
                          {"placement", placement(d.pick(200), d.pick(200), 200 + d.pick(600),
                                                  150 + d.pick(450))}}};
       }},
      {"text",
       [](Draw& d) {
         // About half the draws edit a text the replica already shows, and the rest, or all of
         // them while there is none, create one under a fresh id with expected revision "0".
         const Json* text = d.pick(2) ? d.any("texts") : nullptr;
         const std::string id = text ? text_of(*text, "id") : object_id(d.next_id());
         // The path is the same for creating and editing, and only the expected revision differs.
         // One draw in five sets the deleted flag, and the non-ASCII character brings multi-byte
         // text into the byte comparison of replicas.
         return Step{"texts/" + id,
                     Json{{"expectedObjectRevision", text ? text_of(*text, "revision") : "0"},
                          {"object", Json{{"text", fmt::format("字 {}", d.pick(1000))},
                                          {"deleted", d.pick(5) == 0},
                                          {"bold", d.pick(2) == 0},
                                          {"font", "sans"},
                                          {"color", 1},
                                          {"fontSize", 12 + d.pick(8)},
                                          {"placement", placement(d.pick(300), d.pick(300))}}}}};
       }},
      {"pdf page turn",
       [](Draw& d) {
         // The last PDF in the list wins, so students whose replicas agree turn pages of the same
         // document and compete for its control.
         const Json* pdf = nullptr;
         for (const Json* m : d.scene_list("materials"))
           if (m->contains("manifest") && (*m)["manifest"].value("kind", "") == "pdf") pdf = m;
         if (pdf == nullptr) return Step{"materials/from-preparation", material(d, "pdf")};
         const std::string path = "materials/" + text_of(*pdf, "id") + "/view";
         // Static so that `view` can refer to it safely: both branches of the conditional are
         // const lvalues, and nothing is copied. A PDF nobody has read yet then gives "0" for its
         // epoch and its sequence.
         static const Json unread = Json::object();
         const Json& view = pdf->contains("pdfView") ? (*pdf)["pdfView"] : unread;
         const Json* controller = base::json::member(view, "controller");
         const bool holds =
             controller != nullptr && text_of(*controller, "participantId") == d.author;
         // A page turn needs the control epoch of whoever holds the view, so an asker who does not
         // hold it asks for control first. A holder also asks again one time in four, which
         // exercises a renewed claim.
         if (!holds || d.pick(4) == 0)
           return Step{path + "/control",
                       Json{{"expectedControlEpoch", text_of(view, "controlEpoch")},
                            {"ownerParticipantId", d.author}}};
         // The next number after the one this replica shows: "4" becomes "5", and a view without a
         // sequence starts at "1".
         const std::string sequence = std::to_string(std::stoull(text_of(view, "sequence")) + 1);
         return Step{path, parse(fmt::format(R"({{"controlEpoch": "{}", "sequence": "{}",
             "anchor": {{"pageId": "{}", "point": {{"x": 0.5, "y": 0.5}},
                        "viewport": {{"x": 0.5, "y": 0.5}}, "zoom": 1}}}})",
                                             text_of(view, "controlEpoch"), sequence,
                                             object_id(801 + d.pick(3))))};
       }},
      {"stage",
       [](Draw& d) {
         // Half the draws remove a video when the replica shows one. Otherwise a random student is
         // put on stage.
         if (const Json* video = d.any("liveVideos"); video != nullptr && d.pick(2) == 0)
           return Step{"live-videos/" + text_of(*video, "id") + "/remove",
                       Json{{"expectedObjectRevision", text_of(*video, "sceneRevision")}}};
         return Step{"live-videos",
                     Json{{"instanceId", object_id(d.next_id())},
                          {"participantId", fmt::format("s{}", 1 + d.pick(kStudents))},
                          {"placement", placement(d.pick(300), d.pick(300))}}};
       }},
      {"permissions",
       [](Draw& d) {
         // Three draws in four grant and one withdraws, so students can lose the board in the
         // middle of a run and have later strokes refused.
         const bool on = d.pick(4) != 0;
         return Step{"control/participant.permissions",
                     Json{{"participantId", fmt::format("s{}", 1 + d.pick(kStudents))},
                          {"audio", on},
                          {"video", on},
                          {"screen", false},
                          {"board", on},
                          {"materials", false}}};
       }},
      {"hand and reward",
       [](Draw& d) {
         if (d.pick(2) == 0) return Step{"control/hand.set", Json{{"raised", d.pick(2) == 0}}};
         return Step{"control/reward.give",
                     Json{{"participantId", fmt::format("s{}", 1 + d.pick(kStudents))}}};
       }},
      {"chat",
       [](Draw& d) {
         return Step{"control/chat.send", Json{{"messageId", object_id(d.next_id())},
                                               {"text", fmt::format("line {}", d.fresh)}}};
       }},
  };
  return table;
}

// The reply is held unread until the class has converged, when each one is taken once and compared
// with the teacher's document.
struct Issued {
  Step step;
  base::OneShot<SubmitReply> reply;
};

// Runs one class with seed; returns the operations issued, with their replies.
void run_class(unsigned seed, int operations) {
  SCOPED_TRACE(fmt::format("seed {} ({} operations)", seed, operations));
  test::LoopbackClass room(kStudents, seed);
  room.net.loss = 0.10;
  room.net.reorder = 0.10;
  room.net.duplicate = 0.10;
  // Operations are drawn from a generator of their own, derived from the seed: seed 2 starts it at
  // 15.
  std::mt19937 random(seed * 7 + 1);
  std::vector<Issued> issued;
  int fresh = 1'000;
  room.rounds(60);
  // The teacher lets every student write on the board first, so that students' board operations
  // are more than refusals.
  for (int s = 1; s <= kStudents; ++s) {
    Step step{"control/participant.permissions", Json{{"participantId", fmt::format("s{}", s)},
                                                      {"audio", false},
                                                      {"video", false},
                                                      {"screen", false},
                                                      {"board", true},
                                                      {"materials", false}}};
    // Submitting comes before the move, because the move empties the step whose path and body are
    // being sent.
    auto reply = room.submit(0, step.path, step.body);
    issued.push_back({std::move(step), std::move(reply)});
  }
  room.rounds(20);
  // Counts the restarts done so far, and through the condition in the loop also fixes when the
  // next one is due.
  int restarts = 0;
  const auto& table = generators();
  // The permission grants above are already in `issued`, hence the added kStudents: 200 operations
  // end the loop at 205 entries. The second bound, 10000 rounds in that case, stops a class that
  // no longer makes progress.
  for (int round = 0;
       static_cast<int>(issued.size()) < operations + kStudents && round < 50 * operations;
       ++round) {
    // With 200 operations the restarts fall at 71 and 138 entries. A round adds at most one entry,
    // so the equality cannot be stepped over, and raising `restarts` keeps a following round that
    // issues nothing from restarting again.
    if (restarts < 2 &&
        static_cast<int>(issued.size()) == kStudents + (restarts + 1) * operations / 3) {
      // The teacher comes back from its recovery point with a new connection lease.
      auto& teacher = *room.members[0];
      // The terms are "4" and then "5", set before the room opens the teacher again so that the
      // new connection has a higher one than the last.
      teacher.lease_term = std::to_string(4 + restarts);
      room.open(teacher);
      ++restarts;
    }
    // One participant asks for one operation per round, about what the paced transport carries.
    const std::size_t who = random() % (kStudents + 1);
    // A student still waiting for an answer sits this round out, while the teacher may ask at any
    // time. Such a round still moves the network forward below.
    if (who == 0 || !room.client(who).state().pending) {
      Step step;
      // The version is only lent for the duration of the callback, so the step is built inside it
      // and kept outside.
      room.core(who).document->with([&](const auto& version) {
        Draw draw{random, room.members[who]->id, *version, fresh};
        step = table[random() % table.size()].second(draw);
      });
      auto reply = room.submit(who, step.path, step.body);
      issued.push_back({std::move(step), std::move(reply)});
    }
    room.round(130);
  }
  // Fails when the round limit ended the loop before both restarts took place.
  EXPECT_EQ(restarts, 2);
  // The faults end here, so what follows measures catching up and not the luck of further losses.
  room.net.loss = room.net.reorder = room.net.duplicate = 0;
  bool converged = false;
  // A long run ends with its students further behind (each teacher restart costs every
  // student a snapshot at the paced rate), so it has longer to catch up.
  for (int i = 0; i < 2'000 + operations / 2 && !converged; ++i) {
    room.round(130);
    // The written forms are compared once every replica reached the teacher's sequence.
    const auto sequence = [&](std::size_t who) {
      // The value is copied out because the version may not be used after the callback.
      Json value;
      room.core(who).document->with(
          [&](const auto& version) { value = version->member("sequence"); });
      return value;
    };
    converged = true;
    // The checks go from cheap to costly: nobody is waiting, the sequences agree, then the full
    // texts agree. Any miss runs another round, so replicas that differ at the same sequence use
    // up the limit and fail.
    for (std::size_t s = 0; s <= kStudents; ++s) converged &= !room.client(s).state().pending;
    for (std::size_t s = 1; s <= kStudents; ++s) converged &= sequence(s) == sequence(0);
    if (!converged) continue;
    const std::string teacher = room.document_text(0);
    for (std::size_t s = 1; s <= kStudents; ++s) converged &= room.document_text(s) == teacher;
  }
  if (!converged) {
    for (std::size_t s = 0; s <= kStudents; ++s)
      ADD_FAILURE() << room.members[s]->id << " at " << room.document(s)["sequence"]
                    << (room.client(s).state().pending ? ", waiting for an answer" : "");
  }
  // Leaves run_class at once, as the accounting below is only meaningful once every operation has
  // settled.
  ASSERT_TRUE(converged);

  const Json teacher = room.document(0);
  std::size_t successes = 0;
  std::set<std::string> paths_committed;
  std::vector<std::string> chat_ids, ink_ids;
  std::vector<std::pair<const Step*, std::string>> refused;  // with the refusal
  for (Issued& op : issued) {
    // Two layers: the outer value says whether an answer arrived at all, the inner one whether it
    // was a success or a refusal with its reason.
    auto answer = op.reply.try_take();
    EXPECT_TRUE(answer.has_value()) << op.step.path << " was never answered";
    if (!answer) continue;
    if (!answer->has_value()) refused.emplace_back(&op.step, answer->error());
    if (!answer->has_value()) continue;
    ++successes;
    // Keeps the part before the first slash, so "ink/<id>/cut" counts as "ink". A path without a
    // slash is kept whole.
    paths_committed.insert(op.step.path.substr(0, op.step.path.find('/')));
    if (op.step.path == "control/chat.send") chat_ids.push_back(op.step.body["messageId"]);
    // Only an exact "ink" adds a stroke under an id in its body. Cuts, moves and removals have
    // longer paths and are left out.
    if (op.step.path == "ink") ink_ids.push_back(op.step.body["id"]);
  }
  // The run did exercise the board, the materials and the controls.
  for (const char* kind : {"ink", "texts", "materials", "live-videos", "control"})
    EXPECT_TRUE(paths_committed.contains(kind)) << kind;
  // Every answered success is one commit, and nothing was committed twice or without an answer.
  EXPECT_GT(successes, static_cast<std::size_t>(operations) / 4);
  // Each commit raises the sequence by one, so a double commit would make it larger than the
  // number of successes and a lost one smaller.
  EXPECT_EQ(std::stoull(teacher["sequence"].get<std::string>()), successes);
  std::set<std::string> ids;
  for (const Json& message : teacher["messages"]) ids.insert(message["id"].get<std::string>());
  // The set drops repeated ids, so a message stored twice makes it smaller than the list.
  EXPECT_EQ(ids.size(), teacher["messages"].size());
  // Every committed chat line is kept (the list holds the newest lines only).
  const std::size_t kept = teacher["messages"].size();
  // Skips the older ids that the list no longer holds: with 130 sent and 100 kept, checking starts
  // at index 30. The comparison comes before the subtraction because the sizes are unsigned and
  // would wrap.
  for (std::size_t i = chat_ids.size() > kept ? chat_ids.size() - kept : 0; i < chat_ids.size();
       ++i)
    EXPECT_TRUE(ids.contains(chat_ids[i])) << chat_ids[i];
  // Every committed stroke is on the board or among the removed.
  std::set<std::string> strokes;
  for (const Json& ink : teacher["scene"]["ink"]) strokes.insert(ink["id"].get<std::string>());
  EXPECT_EQ(strokes.size(), teacher["scene"]["ink"].size());
  // A later operation may have taken the stroke off the board, so its tombstone counts as well.
  for (const std::string& id : ink_ids)
    EXPECT_TRUE(strokes.contains(id) || teacher["removed"].contains(id)) << id;
  // Nothing answered with a refusal made it into the document.
  for (const auto& [step, why] : refused) {
    if (step->path == "control/chat.send") {
      EXPECT_FALSE(ids.contains(step->body["messageId"]))
          << "refused (" << why << ") yet committed: " << step->body;
    }
    if (step->path == "ink") {
      EXPECT_FALSE(strokes.contains(step->body["id"]) ||
                   teacher["removed"].contains(step->body["id"]))
          << "refused (" << why << ") yet committed: " << step->body;
    }
  }
}

TEST(ClassConvergence, EveryKindOfOperationUnderLossReorderingDuplicationAndTeacherRestarts) {
  const char* long_run = std::getenv("PELU_CONVERGENCE_OPS");  // 10000 for the long run
  const int operations = long_run != nullptr ? std::atoi(long_run) : 200;
  // PELU_CONVERGENCE_SEED runs the one seed a failure printed.
  const char* one_seed = std::getenv("PELU_CONVERGENCE_SEED");
  // A single seed takes precedence over the long run, and the operation count is still read
  // separately. Repeating a failure of the long run therefore needs both variables set.
  const std::vector<unsigned> seeds =
      one_seed != nullptr   ? std::vector<unsigned>{static_cast<unsigned>(std::atol(one_seed))}
      : long_run != nullptr ? std::vector<unsigned>{20'261'227}
                            : std::vector<unsigned>{20'261'227, 2, 3};
  for (const unsigned seed : seeds) run_class(seed, operations);
}

}  // namespace
