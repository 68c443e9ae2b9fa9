// The live room page's frame, offscreen at 1300 × 900: the members panel over 40 participants
// with one row unfolded, then the messages panel over 500 messages, each drawn anew; and, with
// two room views in one class of the local classroom service, the time from the student's send
// to the bubble drawn in the teacher's panel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/room/room_view.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "reference.hpp"
#include "room_pair.hpp"
#include "support/fake_realtime.hpp"
#include "support/room_client_probe.hpp"

namespace {

using control::room::Json;

// Starts from the test support's joined state and swaps in new participants, rewards and messages;
// the rest of that state stays. The teacher p-1 and students s-0 to s-38 make up the 40 rows.
control::room::RoomState big_class() {
  control::room::RoomState s = testing_support::joined_state();
  Json participants = Json::array({{{"id", "p-1"}, {"role", "teacher"}, {"status", "present"}}});
  Json rewards = Json::array();
  for (int i = 0; i < 39; ++i) {
    const std::string id = "s-" + std::to_string(i);
    // The remainders mix the rows: every seventh student has left (6, 13, 20, 27 and 34), every
    // second may publish video, every third may write and edit. So s-3, the row frame_ms unfolds,
    // is present, has no video right, may write the board and has the reward count "3".
    participants.push_back(Json{{"id", id},
                                {"role", "student"},
                                {"status", i % 7 == 6 ? "left" : "present"},
                                {"canPublishAudio", true},
                                {"canPublishVideo", i % 2 == 0},
                                {"canShareScreen", false},
                                {"canWriteBoard", i % 3 == 0},
                                {"canEditMaterials", i % 3 == 0}});
    rewards.push_back(Json{{"participantId", id}, {"count", std::to_string(i % 5)}});
  }
  // The state holds its document behind a pointer to const Json, so the edit goes into a copy,
  // which then replaces the document as a whole.
  Json d = s.document_value();
  d["participants"] = std::move(participants);
  d["rewards"] = std::move(rewards);
  s.document = std::make_shared<const Json>(std::move(d));
  Json messages = Json::array();
  for (int i = 0; i < 500; ++i) {
    // Every third message is the teacher's. As 39 is a multiple of 3, the others come only from
    // students whose number is not one: message 40 is from s-1, and s-3 sends none.
    messages.push_back(
        Json{{"senderParticipantId", i % 3 == 0 ? "p-1" : "s-" + std::to_string(i % 39)},
             {"text", "第 " + std::to_string(i) + " 条消息：今天我们学习“你好”和“谢谢”的写法。"}});
  }
  s.messages = std::make_shared<const Json>(std::move(messages));
  return s;
}

// Mean ms of a frame drawn anew with the panel open.
double frame_ms(gui::App& app, gui::Entity<room::RoomView>& view, gui::TestDriver& driver,
                room::SidePanel panel) {
  // The panel and the unfolded row are plain fields of the view, so the change needs a notify of
  // its own to reach the next draw.
  view.update(app, [&](room::RoomView& v, room::RoomView::Cx& cx) {
    v.panel = panel;
    v.expanded_participant = "s-3";
    cx.notify();
  });
  // This draw takes the cost of switching to the panel, so that it stays out of the timed frames.
  driver.draw();
  constexpr int kFrames = 40;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    // The notify marks the view as changed before each draw, so a round covers building the panel
    // again as well as painting it. Its own small cost is part of the mean.
    view.update(app, [](room::RoomView&, room::RoomView::Cx& cx) { cx.notify(); });
    driver.draw();
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count() / kFrames;
}

// A run that could not measure counts as missed.
double failed(const char* where) {
  std::fprintf(stderr, "chat_seen_ms: failed at %s\n", where);
  // In ms this is far above the 1000 that main sets as the goal, so a failure can't pass for a
  // quick result.
  return 1e9;
}

// ms from the student's send to the teacher's bubble; the manual clock kept in step with real time.
double chat_seen_ms() {
  auto& service = testing_support::LocalService::get();
  service.reset();
  // Time in this app moves only when the pair's step advances the clock, so every wait below has
  // to go through step or until.
  gui::App app({.manual_clock = true});
  // The pair is declared after the app and so is destroyed before it on each early return; its
  // destructor still updates the views and runs the app's work.
  auto pair = bench::RoomPair::open(app, service, "聊天", {}, {"--product-ui-smoke"});
  if (!pair) return failed("the class");
  bench::RoomSide& teacher = pair->teacher;
  bench::RoomSide& student = pair->student;
  // Both sides show the messages panel, since arrival is judged by finding the text in the dump of
  // the teacher's window.
  for (bench::RoomSide* side : {&teacher, &student}) {
    side->view.update(app, [](room::RoomView& v, room::RoomView::Cx& cx) {
      v.panel = room::SidePanel::Messages;
      cx.notify();
    });
  }
  if (!pair->view(teacher).live.transport || !pair->view(student).live.transport)
    return failed("the loopback pair");
  const auto step = [&] { pair->step(); };
  const auto until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
    return pair->until(done, limit);
  };
  const auto& read = [&](bench::RoomSide& s) -> const room::RoomView& { return pair->view(s); };
  // Both in class and in step.
  if (!until(
          [&] {
            // An id must be there before the teacher's document is searched for it: looking for an
            // empty string succeeds at position 0, and the wait would end before the student had
            // joined.
            const std::string id = read(student).state.participant.value("id", std::string());
            return !id.empty() &&
                   read(teacher)
                           .state.document_value()
                           .value("participants", Json())
                           .dump()
                           .find(id) != std::string::npos &&
                   !read(student).state.pending && read(student).state.sync_notice.empty();
          },
          std::chrono::seconds(20))) {
    return failed("step 6");
  }
  // The student's client takes submissions once it is in step with the teacher's: a first
  // message is sent again until it arrives.
  const auto send = [&](const std::string& text) {
    // send_chat takes no text of its own, so the message is first put into the student's chat
    // input.
    app.update(read(student).chat_input,
               [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
                 t.set_text(text, cx);
               });
    student.view.update(app, [](room::RoomView& v, room::RoomView::Cx& cx) { v.send_chat(cx); });
  };
  bool warm = false;
  // Each attempt sends once and then waits up to a second, so the warm-up gives up after about 20
  // seconds. Repeated copies do no harm, as the timed rounds look for other texts.
  for (int attempt = 0; attempt < 20 && !warm; ++attempt) {
    send("热身");
    warm = until([&] { return teacher.driver->dump().find("热身") != std::string::npos; },
                 std::chrono::seconds(1));
  }
  // The last warm-up message must also be settled on the student's side, or the first timed send
  // would start with a submission still pending.
  if (!warm || !until([&] { return !read(student).state.pending; }, std::chrono::seconds(10)))
    return failed("warm-up");
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    // The round number makes each text different, so a bubble left from an earlier round can't end
    // the wait at once.
    const std::string text = "第" + std::to_string(round) + "句：老师好";
    app.update(read(student).chat_input,
               [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
                 t.set_text(text, cx);
               });
    // Brings the clock up to date and runs the work left by the text change, so neither falls into
    // the timed stretch.
    step();
    const auto sent = std::chrono::steady_clock::now();
    student.view.update(app, [](room::RoomView& v, room::RoomView::Cx& cx) { v.send_chat(cx); });
    // Each pass of until steps the app, draws both windows, looks for the text and then sleeps 1
    // ms if it is missing. The figure therefore includes both windows' drawing and those pauses.
    if (!until([&] { return teacher.driver->dump().find(text) != std::string::npos; },
               std::chrono::seconds(10))) {
      return failed("step 8");
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - sent;
    best = std::min(best, took.count());
    (void)until([&] { return !read(student).state.pending; }, std::chrono::seconds(10));
  }
  // teacher and student refer into the pair, so neither may be used after this.
  pair.reset();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmark library only reads its flags here; no registered benchmark is run, and the
  // figures come from the hand-written loops.
  benchmark::Initialize(&argc, argv);
  benchmark::Shutdown();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  auto fake = std::make_shared<testing_support::FakeRealtime>();
  fake->state = big_class();
  auto media = app.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
    call_session::MediaServices services;
    services.beep = [] {};
    services.record = [](std::string_view, Json) {};
    return call_session::MediaSession(cx, std::move(services));
  });
  room::RoomServices services;
  services.keep_awake = [](bool) {};
  services.record = [](std::string_view, Json) {};
  services.arguments = std::vector<std::string>{"--product-ui-smoke"};
  services.device_check_env = std::optional<std::string>("0");
  gui::Entity<room::RoomView> view;
  gui::WindowOptions o;
  o.size = {1300, 900};
  auto window = app.open_window<room::RoomView>(o, [&](gui::Window&, gui::App& a) {
    // The view is created inside the window's callback but kept in the outer variable, as frame_ms
    // needs the handle to change the panel and ask for frames.
    view = a.new_entity<room::RoomView>([&](room::RoomView::Cx& cx) {
      return room::RoomView::make(
          control::room::RoomClientProbe::make(
              *control::ControlClient::create("https://classroom.example.com"),
              "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11",
              std::make_unique<testing_support::FakeLink>(fake)),
          "课堂", "course", media, cx, std::move(services));
    });
    return view;
  });
  // Held as an optional so that the driver can be dropped before its window is closed.
  std::optional<gui::TestDriver> driver;
  driver.emplace(app, window);
  driver->draw();
  // Each panel's frames beside as many of the reference's, in the same stretch of load.
  bench::PaintReference reference(QSize(1300, 900));
  const double members = frame_ms(app, view, *driver, room::SidePanel::Members);
  // Takes 40 frames like frame_ms, right after the panel it is compared with, so both see about
  // the same load.
  const double members_reference = reference.frame_ms(40);
  const double messages = frame_ms(app, view, *driver, room::SidePanel::Messages);
  const double messages_reference = reference.frame_ms(40);
  std::printf(
      "members panel frame %.3f ms, messages panel frame %.3f ms (plain paint of the window "
      "%.3f ms, %.3f ms)\n",
      members, messages, members_reference, messages_reference);
  // The panel with the worse ratio to its own reference is reported, not the one with the longer
  // time. With members at 6 ms against 2 and messages at 5 ms against 1, the ratios are 3 and 5,
  // and messages is chosen.
  const bool members_slower = members / members_reference > messages / messages_reference;
  bench::print_frame_vs_plain_paint("room_page_frame_ms", members_slower ? members : messages, 8,
                                    members_slower ? members_reference : messages_reference);
  // Teardown goes from the user to the used: the driver, the window, then the last handle here to
  // the view. The idle run lets the work this leaves finish before the chat measurement opens an
  // app of its own.
  driver.reset();
  app.close_window(window);
  view = {};
  app.run_until_idle();
  bench::print_goal("chat_seen_ms", chat_seen_ms(), 1000, true);
  return 0;
}
