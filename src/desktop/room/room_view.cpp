/*
 * Runs one class or free board on screen. make builds the classroom view, the board document and
 * the chat input, ties them together and starts four timed tasks, which hold the view weakly and
 * end once it is gone. The room poll reads the room's newest state, lets the media call and then
 * the board follow it, and asks for a grant when a join is due; render turns the held state into a
 * record for the classroom view. Grants are fetched in the background and applied back in a view
 * update. Releasing the view stops the recording, the keep-awake and its own call.
 */
#include "desktop/room/room_view.hpp"

#include <cstdlib>
#include <utility>

#include "core/media_diagnostics/recorder.hpp"
#include "core/transport/loopback/loopback.hpp"
#include "desktop/room/board_slots.hpp"
#include "desktop/room/page.hpp"
#include "desktop/room/recording.hpp"
#include "desktop/room/room_rules.hpp"
#include "desktop/room/solo_end.hpp"
#ifdef PELU_KEEP_AWAKE
#include "desktop/native/call/system/keep_awake.hpp"
#endif

namespace room {

namespace {

using call_session::MediaSession;

// Does nothing in a build without PELU_KEEP_AWAKE, though the view still counts its calls.
void system_keep_awake([[maybe_unused]] bool on) {
#ifdef PELU_KEEP_AWAKE
  native::call::system::keep_awake(on);
#endif
}

std::optional<std::string> device_check_env() {
  const char* value = std::getenv("WEXA_DEVICE_CHECK");
  if (value == nullptr) return std::nullopt;
  // Copied at once, as the text getenv points to belongs to the environment and can change.
  return std::string(value);
}

// Sleeps for the period, then one pass; ends once the view is gone.
template <class Pass>
gui::Task<void> every(gui::WeakEntity<RoomView> weak, gui::App& app, gui::Duration period,
                      Pass pass) {
  for (;;) {
    // The next period starts only after the pass has returned, so a slow pass delays the following
    // one and never overlaps it.
    co_await app.foreground().timer(period);
    if (!weak.update(app, [&](RoomView& v, RoomView::Cx& cx) { pass(v, cx); })) co_return;
  }
}

// A grant request inside the window it was asked for; a closed window is skipped.
void request_in(const gui::WeakEntity<RoomView>& weak, gui::App& app,
                const std::pair<gui::AnyWindowHandle, bool>& ask) {
  const bool synthetic = ask.second;
  (void)app.update_window(ask.first, [&](gui::Window& w, gui::App& a) {
    (void)weak.update(
        a, [&](RoomView& v, RoomView::Cx& cx) { v.request_media_grant(synthetic, w, cx); });
  });
}

// Drives apply_media_plan_update. The join it may return is carried out afterwards, in a window
// update, because request_media_grant needs a Window and a plain view update has none.
gui::Task<void> room_poll(gui::WeakEntity<RoomView> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(kRoomPollPeriod);
    auto ask = weak.update(
        app, [](RoomView& v, RoomView::Cx& cx) { return v.apply_media_plan_update(cx); });
    // Two optionals are nested here: the outer one is empty when the view is gone, the inner one
    // when no join is due.
    if (!ask) co_return;
    if (*ask) request_in(weak, app, **ask);
  }
}

// Keep-awake, then the recording pass inside the view's window once it has one.
gui::Task<void> keep_awake_and_record(gui::WeakEntity<RoomView> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(kKeepAwakePeriod);
    // Keep-awake needs no window and so runs from the first pass on. The window is handed out of
    // the update because the recording pass has to be entered through it.
    auto window = weak.update(app, [](RoomView& v, RoomView::Cx& cx) {
      v.keep_awake_pass(cx);
      return v.window;
    });
    if (!window) co_return;
    // Not rendered yet, so there is no window to record; the view is still alive and the loop goes
    // on.
    if (!*window) continue;
    (void)app.update_window(**window, [&](gui::Window& w, gui::App& a) {
      (void)weak.update(a, [&](RoomView& v, RoomView::Cx& cx) { recording::tick(v, w, cx); });
    });
  }
}

// Waits for a fetch that is already running and applies its answer inside the window it was asked
// from. If that window or the view has gone in the meantime, the answer is dropped.
gui::Task<void> await_grant(gui::WeakEntity<RoomView> weak, gui::App& app,
                            gui::Task<GrantAnswer> answer_job, GrantJob job) {
  GrantAnswer answer = co_await answer_job;
  if (!job.window) co_return;
  (void)app.update_window(*job.window, [&](gui::Window& w, gui::App& a) {
    (void)weak.update(a, [&](RoomView& v, RoomView::Cx& cx) {
      v.call.apply_grant(std::move(answer), job, w, v.call_room(cx), cx.app());
    });
  });
}

gui::Task<void> await_refresh(gui::WeakEntity<RoomView> weak, gui::App& app, GrantFetcher fetch,
                              GrantJob job) {
  // Unlike the first grant, a refresh is sent from the waiting task itself and applied without a
  // window. The job is copied into the fetch because apply_refresh needs it again afterwards.
  gui::Task<GrantAnswer> answer_job = app.background().spawn(
      [fetch, job] { return fetch(job.handle, job.media_plan, job.participant_id); });
  GrantAnswer answer = co_await answer_job;
  (void)weak.update(app, [&](RoomView& v, RoomView::Cx& cx) {
    v.call.apply_refresh(std::move(answer), job, v.call_room(cx), cx.app());
  });
}

}  // namespace

// Only stores what it is handed. The entities, subscriptions and timed tasks are set up by make.
RoomView::RoomView(RoomClient room_client, RoomState held, std::string call,
                   gui::Entity<classroom::ClassroomView> classroom_view,
                   gui::Entity<cloud_scene::CloudScene> document,
                   gui::Entity<workspace::input::TextInput> input,
                   gui::Entity<MediaSession> session, RoomServices services)
    : room(std::move(room_client)),
      state(std::move(held)),
      call_id(std::move(call)),
      classroom(std::move(classroom_view)),
      live_document(std::move(document)),
      chat_input(std::move(input)),
      media(std::move(session)),
      services_(std::move(services)) {}

// Fills in the missing services, creates the child entities, builds the view around them, and only
// then starts the tasks and sets the start-up switches.
RoomView RoomView::make(RoomClient room, std::string title, std::string course_id,
                        gui::Entity<MediaSession> media, Cx& cx, RoomServices services) {
  if (!services.keep_awake) services.keep_awake = system_keep_awake;
  if (!services.record) services.record = media_diagnostics::record;
  if (!services.arguments) services.arguments = process_arguments();
  if (!services.device_check_env) services.device_check_env = device_check_env();
  // Must come after the arguments are filled in, since the default recordings folder is worked out
  // from them.
  services.recording = recording::complete(std::move(services.recording), *services.arguments);

  RoomState state = room.state();
  // Read now, because the state is moved into the view further down while this answer is still
  // needed after that.
  const bool solo = state.is_solo();
  // Made once: the id holds a random part, and the classroom view and this view must name the same
  // call. call_is_ours later compares the media session with it.
  std::string call = make_call_id(state.document_value());

  auto classroom_view =
      cx.new_entity<classroom::ClassroomView>([&](classroom::ClassroomView::Cx& c) {
        return classroom::ClassroomView(std::move(title), media, c);
      });
  cx.update(classroom_view, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx&) {
    v.media_room = call;
  });
  // The classroom view creates the board, and the document is then built on that same board, so
  // this order can't be turned round.
  const auto board = cx.read(classroom_view).board;
  auto document = cx.new_entity<cloud_scene::CloudScene>([&](cloud_scene::CloudScene::Cx& c) {
    return cloud_scene::CloudScene::make(board, std::move(course_id), c);
  });
  auto input = cx.new_entity<workspace::input::TextInput>([](workspace::input::TextInput::Cx& c) {
    return workspace::input::TextInput::make(c, gui::SharedString(),
                                             gui::SharedString(std::string(kChatPlaceholder)));
  });

  RoomView view(std::move(room), std::move(state), std::move(call), classroom_view, document, input,
                std::move(media), std::move(services));
  view.call.next_refresh_at = view.now(cx.app());
  // The first update of the board gets the whole room state, handle or not.
  view.apply_to_board(view.state, cx);
  cx.update(document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) {
    s.load_lesson_preparation(c);
  });
  // The teacher of a class leads its stages (and its preparation is pinned once one is known);
  // a free board has none.
  if (view.is_teacher() && !solo) {
    cx.update(document, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) {
      s.refresh_stage(c);
    });
  }
  cx.update(classroom_view, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx& c) {
    v.attach_cloud(document, board_slots(document.downgrade()), c);
  });
  view.subscriptions_.push_back(cx.template subscribe<classroom::ClassroomEvent>(
      classroom_view, [](RoomView& v, const classroom::ClassroomEvent& event, Cx& c) {
        v.handle_classroom_event(event, c);
      }));

  // Each task gets a weak handle, so its timer doesn't keep a closed view alive; the first update
  // that fails ends the loop.
  view.tasks_.push_back(cx.spawn([](gui::WeakEntity<RoomView> weak, gui::App& app) {
    return every(weak, app, kClockPeriod, [](RoomView& v, Cx& c) { v.clock_pass(c); });
  }));
  view.tasks_.push_back(
      cx.spawn([](gui::WeakEntity<RoomView> weak, gui::App& app) { return room_poll(weak, app); }));
  view.tasks_.push_back(cx.spawn([](gui::WeakEntity<RoomView> weak, gui::App& app) {
    return every(weak, app, kLivePumpPeriod, [](RoomView& v, Cx& c) { v.live_pump(c); });
  }));
  view.tasks_.push_back(cx.spawn([](gui::WeakEntity<RoomView> weak, gui::App& app) {
    return keep_awake_and_record(weak, app);
  }));
  // The recording is stopped first, while the view and its services can still be used.
  cx.on_release([](RoomView& v, gui::App& app) {
    recording::stop(v);
    // Copied out of the view, because the background task may run after the view is destroyed.
    auto off = v.services_.keep_awake;
    app.background().spawn([off] { off(false); }).detach();
    ++v.keep_awake_calls;
    // The media session was handed in from outside and may by now be running another call, which
    // this view must not hang up.
    if (v.call_is_ours(app)) {
      app.update(v.media,
                 [](MediaSession& m, MediaSession::Cx& mcx) { m.leave(__FILE__, __LINE__, mcx); });
    }
  });

  // Read from the view, since services was moved into it above.
  const auto& arguments = *view.services_.arguments;
  view.call.synthetic = has_argument(arguments, kMediaSmokeArgument);
  // The two smoke arguments differ here: the media one still joins, with synthetic set, while the
  // product one doesn't join at all. Both skip the device check.
  view.call.join_wanted = !solo && !has_argument(arguments, kProductSmokeArgument);
  view.device_check_pending =
      device_check_wanted(solo, arguments, *view.services_.device_check_env);
  if (solo) view.live.transport = std::make_shared<QuietTransport>();
  return view;
}

void RoomView::link_loopback_peer(const gui::Entity<RoomView>& a, const gui::Entity<RoomView>& b,
                                  gui::App& app) {
  // Both ends are made before either view is changed, so when no pair can be made both views keep
  // the transport they had.
  auto pair = transport::loopback::loopback_transports(app.read(a).room, app.read(b).room);
  if (!pair) return;
  std::shared_ptr<realtime::EventTransport> first = std::move(pair->first);
  std::shared_ptr<realtime::EventTransport> second = std::move(pair->second);
  app.update(a, [&](RoomView& v, Cx&) { v.live.transport = first; });
  app.update(b, [&](RoomView& v, Cx&) { v.live.transport = second; });
}

// Built afresh for each use, so it carries the state held at that moment; don't keep one across
// adopt, which replaces that state.
CallRoom RoomView::call_room(const Cx& cx) const {
  return CallRoom{.room = room,
                  .held = state,
                  .call_id = call_id,
                  .media = media,
                  .view = cx.entity_id(),
                  .record = services_.record};
}

// Starts one grant request. can_request and then begin_request may each turn it down, in which
// case no fetch is sent and the stored window is left alone. The fetch runs in the background and
// await_grant hands its answer to the call.
void RoomView::request_media_grant(bool synthetic, gui::Window& w, Cx& cx) {
  if (!call.can_request(call_room(cx), cx.app())) return;
  auto job = call.begin_request(synthetic, w.handle(), call_room(cx), cx.app());
  if (!job) return;
  window = w.handle();
  // The request goes out now, not when the waiting task first runs on a later turn behind the
  // frames queued before it.
  gui::Task<GrantAnswer> answer =
      cx.app().background().spawn([fetch = services_.fetch_grant, asked = *job] {
        return fetch(asked.handle, asked.media_plan, asked.participant_id);
      });
  tasks_.push_back(cx.spawn([answer = std::move(answer), asked = std::move(*job)](
                                gui::WeakEntity<RoomView> weak, gui::App& app) mutable {
    return await_grant(weak, app, std::move(answer), std::move(asked));
  }));
}

void RoomView::leave_media_call(Cx& cx) {
  call.leave(call_room(cx), cx.app());
}

// One pass of the room poll. It brings the call and the view up to the room's newest state, starts
// a grant refresh if one is due, and returns the join that is due, if there is one, for the caller
// to carry out in its window.
std::optional<MediaCall::Join> RoomView::apply_media_plan_update(Cx& cx) {
  RoomState fresh = room.state();
  // Before adopt: the call gets the fresh state beside the one still held and can compare the two.
  // After adopt both would be the same.
  call.follow(fresh, call_room(cx), cx.app());
  adopt(std::move(fresh), cx);
  // Checked against the state just adopted, so a refresh isn't asked for on the strength of the
  // old one.
  if (auto job = call.begin_refresh(call_room(cx), cx.app())) {
    tasks_.push_back(cx.spawn([fetch = services_.fetch_grant, asked = std::move(*job)](
                                  gui::WeakEntity<RoomView> weak, gui::App& app) mutable {
      return await_refresh(weak, app, std::move(fetch), std::move(asked));
    }));
  }
  return call.take_due_join(call_room(cx), window, cx.app());
}

// Gathers what class_record needs from the view, the call, the board's last bounds and the
// window's scale. It changes nothing, so it can run on each frame.
ClassroomRoomState RoomView::classroom_record(const gui::Window& w, const gui::App& app) const {
  const gui::Bounds board = app.read(app.read(classroom).board).bounds;
  RecordInputs in;
  in.command_notice = command_notice;
  in.notice = call.notice;
  in.members_panel = panel == SidePanel::Members;
  in.messages_panel = panel == SidePanel::Messages;
  in.last_read_message = last_read_message;
  in.grant_in_flight = call.in_flight;
  in.media_join_wanted = call.join_wanted;
  // Ownership comes first: a call of another room in the same media session must not show as
  // running here.
  in.own_call_running = call_is_ours(app) && app.read(media).phase() != 0;
  // Points at the view's own recording state, not at a copy, so the inputs must not outlive this
  // call.
  in.recording = &recording;
  in.board_width = board.size.width;
  in.board_height = board.size.height;
  in.scale = w.scale_factor();
  in.now = std::chrono::system_clock::now();
  return class_record(state, in);
}

// The first render gives the view its window, the last thing an automatic join waits for: the
// grant is asked for at once, so that its request runs beside this frame's layout and paint and
// the other windows' first frames, instead of after them or up to a poll period later. The poll
// asks in every other case.
void RoomView::join_on_first_render(gui::Window& w, Cx& cx) {
  // Set before take_due_join, which is given the window; the join has been waiting for exactly
  // this value.
  window = w.handle();
  if (const auto ask = call.take_due_join(call_room(cx), window, cx.app()))
    request_media_grant(ask->second, w, cx);
}

gui::AnyElement RoomView::render(gui::Window& w, Cx& cx) {
  // Only while no window is stored, so only the first frame takes this path. It comes before the
  // record is built, so the record already shows a request that has just started.
  if (!window) join_on_first_render(w, cx);
  window = w.handle();
  // Done before classroom_record copies last_read_message, so a message that arrives while the
  // panel is open is marked as read in the same frame.
  if (panel == SidePanel::Messages && state.messages)
    if (auto newest = newest_message_id(*state.messages)) last_read_message = std::move(newest);
  ClassroomRoomState record = classroom_record(w, cx.app());
  // The classroom view gets its new record before it is placed in the stage below, so that it
  // doesn't draw this frame from the previous one.
  cx.update(classroom, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx& c) {
    v.apply_room_state(std::move(record), c);
  });
  gui::Div stage = gui::div().position_relative().flex_1().min_w(gui::px(0)).h_full();
  stage.child(gui::into_element(classroom));
  if (panel != SidePanel::None) {
    stage.child(gui::div()
                    .id(panel == SidePanel::Members ? "members-panel" : "messages-panel")
                    .absolute()
                    .top(gui::px(40))
                    .right(gui::px(0))
                    .bottom(gui::px(48))
                    .w(gui::px(272))
                    .bg(gui::rgb(0xF4F7FB))
                    .occlude()  // a press on the panel never reaches the board beneath
                    .border_l(1)
                    .border_color(gui::rgb(0xDDE5EE))
                    .flex_col()
                    .child(panel == SidePanel::Members ? members_panel(*this, cx)
                                                       : messages_panel(*this, cx)));
  }
  // Added after the side panel, as the stage's last child. An ended class shows no cover even if
  // the check was never finished.
  if (device_check_pending && !state.is_ended()) stage.child(device_check_cover(*this, cx));

  gui::Div root = gui::div().id("room-view").size_full().flex_col().font_family("Noto Sans CJK SC");
  root.on_key_down(
      [weak = cx.weak_entity()](const gui::KeyDownEvent& e, gui::Window& win, gui::App& a) {
        // Stays false when the view is gone or nothing was open, and the key then travels on to
        // other handlers. Only a key that closed an overlay is used up here.
        bool closed = false;
        (void)weak.update(
            a, [&](RoomView& v, Cx& c) { closed = v.dismiss_overlays(e.keystroke.key, c); });
        if (closed) win.stop_propagation();
      });
  for (gui::Div& banner : banners(*this, cx)) root.child(std::move(banner));
  root.child(gui::div().flex().flex_1().min_h(gui::px(0)).child(std::move(stage)));
  return gui::into_element(std::move(root));
}

void RoomView::clock_pass(Cx& cx) {
  // Drawing again is what moves the clock: classroom_record takes the current time on each render.
  // A room that isn't open has no running time to show and is left alone.
  if (state.is_open()) cx.notify();
}

void RoomView::live_pump(Cx& cx) {
  live.pump(live_room(cx.app()), cx.app());
}

LiveRoom RoomView::live_room(const gui::App& app) const {
  return LiveRoom{.room = room,
                  .state = state,
                  .call_id = call_id,
                  .teacher = is_teacher(),
                  .media = media,
                  .board = app.read(classroom).board,
                  .document = live_document,
                  .record = services_.record};
}

std::optional<LiveChannel> RoomView::live_channel(realtime::MessageKind stream,
                                                  const gui::App& app) const {
  return live.channel(stream, state, app.read(media), call_id);
}

// Repeats the wanted value on each pass, not only when it changes, so a class that ends is
// switched off by the next pass. The service runs in the background to keep the UI thread free,
// and keep_awake_calls counts the calls handed out, not those finished.
void RoomView::keep_awake_pass(Cx& cx) {
  const bool on = state.is_open() && !state.is_ended();
  auto keep = services_.keep_awake;
  cx.background().spawn([keep, on] { keep(on); }).detach();
  ++keep_awake_calls;
}

void RoomView::apply_to_board(const RoomState& fresh, Cx& cx) {
  // Stays empty when the room has no handle to give; the board still gets the state then.
  std::optional<control::room::RoomHandle> handle;
  if (auto h = room.handle()) handle = std::move(*h);
  cx.update(live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) {
    s.apply_room_state(fresh, std::move(handle), c);
  });
}

// Replaces the held state with a newer one and does what depends on the difference between the
// two. Both must therefore be at hand until the assignment near the end.
void RoomView::adopt(RoomState fresh, Cx& cx) {
  // The poll calls this each time, and an unchanged revision must cost neither a board update nor
  // a redraw.
  if (fresh.revision == state.revision) return;
  // True only on the step from a running operation to none, so the outcome of each operation is
  // handled once.
  if (state.pending && !fresh.pending) {
    // The failure of the operation itself, not a notice left over from an earlier one.
    if (!fresh.last_error.empty()) {
      // The send failed: only the remembered text is forgotten, and the input keeps its words for
      // another try.
      pending_chat_text.reset();
    } else if (auto sent = std::exchange(pending_chat_text, std::nullopt)) {
      // Cleared only if the input still holds exactly what was sent. Someone who sent "hi" and has
      // since typed "hi there" keeps the longer text. The exchange empties the remembered text, so
      // a later operation can't clear the input again.
      cx.update(chat_input,
                [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                  if (t.text() == *sent) t.set_text("", c);
                });
    }
  }
  apply_to_board(fresh, cx);
  // Compares the old state with the new one, so it has to be worked out before the move.
  // leave_room comes after the move, so that it finds the new state in place.
  const bool leave_now = solo_leave_due(state, fresh);
  state = std::move(fresh);
  if (leave_now) leave_room(cx);
  cx.notify();
}

bool RoomView::call_is_ours(const gui::App& app) const {
  return runs_call(app.read(media), call_id);
}

// Narrower than the own_call_running of the record, which accepts any phase other than 0.
bool RoomView::call_active(const gui::App& app) const {
  if (!call_is_ours(app)) return false;
  const auto phase = app.read(media).phase();
  return phase == 1 || phase == 2;
}

void RoomView::record(std::string_view event, Json data) const {
  services_.record(event, std::move(data));
}

RoomView::TimePoint RoomView::now(const gui::App& app) const {
  // The time comes from the foreground executor, whose timers also drive the passes, so deadlines
  // and timers follow one clock. The cast is needed because the callers here hold a const App.
  return const_cast<gui::App&>(app).foreground().now();
}

}  // namespace room
