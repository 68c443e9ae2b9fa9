/*
 * Drives the courseware check from building the board to the result line. start_courseware_check
 * sets up a board, a listener and one web object, then detaches run_check and returns the view at
 * once. The listener appends the board's page events to a queue that PageTalk shares; each drain
 * hands that queue to the Conversation, which gathers states and failures. run_check's phases
 * depend on their order: connect first, then the controller clicks that collect states, then the
 * still follower, then the restores that replay those states. Failures pile up in one list and are
 * judged at the end; only a page that never connects ends the run early.
 */
#include "desktop/scene/courseware_check/courseware_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/utf8.hpp"
#include "core/courseware/state.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/native/web_page.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/check_probe.hpp"
#include "desktop/scene/courseware_check/conversation.hpp"
#include "desktop/scene/courseware_check/page_status_lines.hpp"

namespace scene::courseware_check {

namespace {

using namespace std::chrono_literals;
using check_support::write_line;

// Counted in pauses of at least 40 ms: 75 polls give a reply about 3 seconds, and 250 polls give a
// connect the 10 seconds that the failure text names.
constexpr int kRequestPolls = 75;
constexpr int kConnectPolls = 250;
// Each state is restored twice, so 48 states mean at most 96 restores, however many the clicks
// produced.
constexpr std::size_t kRestoredStates = 48;
constexpr std::size_t kListedFailures = 20;
constexpr std::size_t kDetailCodePoints = 300;

// The page's events as the board emitted them, kept by a listener of the board.
struct Listener {
  // Shared, because PageTalk holds the same deque: the subscription's callback appends to it and
  // PageTalk::drain takes from it.
  std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
  gui::Subscription subscription;
};

// An unset variable and one that is not valid UTF-8 both come back as none; one set to nothing is
// still a value.
std::optional<std::string> text_of(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !base::utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

// The async side of the conversation: pauses that keep the window drawing, posts, requests and
// the connect wait, all on the UI thread in the check's task.
class PageTalk {
 public:
  PageTalk(gui::App& app, gui::AnyWindowHandle window, gui::Entity<Board> board, Id object,
           std::shared_ptr<EventQueue> queue, check_support::Waits& waits, std::string entry)
      : app_(app),
        window_(window),
        board_(std::move(board)),
        object_(object),
        queue_(std::move(queue)),
        waits_(waits),
        c(std::move(entry)) {}

  // Waits in slices of 40 ms and forces a frame after each, until the deadline has passed. The
  // length is therefore a minimum: 500 ms takes about 13 slices, some 520 ms.
  gui::Task<void> pause(std::chrono::milliseconds ms) {
    return app_.foreground().spawn([this, ms]() -> gui::Task<void> {
      const auto deadline = app_.foreground().now() + ms;
      while (app_.foreground().now() < deadline) {
        co_await waits_.pause(40ms);
        (void)app_.update_window(
            window_, [](gui::Window& w, gui::App& a) { check_support::force_frame(w, a); });
      }
    });
  }

  void post(const Json& message) {
    board_.update(
        app_, [&](Board& b, Board::Cx&) { b.media().post_courseware_message(object_, message); });
  }

  // Hands the whole queue to the Conversation under the given role. A connect found there is
  // answered at once through post, so every wait that drains also keeps the page told of its role.
  Drained drain(std::optional<std::uint64_t> want, Role role) {
    return c.drain_events(*queue_, want, role, [this](const Json& m) { post(m); });
  }

  // Stamps the message with a fresh id, posts it and polls until a state with that id arrives. Ids
  // only count up, so a late answer to a request that timed out is not taken for this one. None
  // means all polls passed without a reply.
  gui::Task<std::optional<Json>> request(Json message, Role role) {
    return app_.foreground().spawn(
        [this, message = std::move(message), role]() mutable -> gui::Task<std::optional<Json>> {
          const std::uint64_t id = ++c.requests;
          message["id"] = id;
          post(message);
          for (int i = 0; i < kRequestPolls; ++i) {
            co_await pause(40ms);
            if (auto reply = drain(id, role).reply) co_return reply;
          }
          co_return std::nullopt;
        });
  }

  // True as soon as one drain handles a connect. That drain has then also sent the page the role
  // passed here, so the caller must pass the role the next phase needs.
  gui::Task<bool> wait_connect(Role role) {
    return app_.foreground().spawn([this, role]() -> gui::Task<bool> {
      for (int i = 0; i < kConnectPolls; ++i) {
        co_await pause(40ms);
        if (drain(std::nullopt, role).connected) co_return true;
      }
      co_return false;
    });
  }

  template <class F>
  decltype(auto) with_board(F&& f) {
    return board_.update(app_, [&](Board& b, Board::Cx& cx) -> decltype(auto) { return f(b, cx); });
  }
  const Board& board() const { return app_.read(board_); }
  const Id& object() const { return object_; }

 private:
  gui::App& app_;
  gui::AnyWindowHandle window_;
  gui::Entity<Board> board_;
  Id object_;
  std::shared_ptr<EventQueue> queue_;
  check_support::Waits& waits_;

 public:
  Conversation c;
};

Json read_message() {
  return Json{{"type", "read"}};
}

Json restore_message(const Json& data, bool fresh) {
  return Json{{"type", "restore"}, {"data", data}, {"info", Json{{"fresh", fresh}}}};
}

// The separator is chosen by whether anything follows the opening bracket yet, so the list reads
// [], then ["a"], then ["a", "b"].
std::string no_connect_detail(const Board& b) {
  std::string webs = "[";
  for (const std::string& line : page_status_lines(b.embedded().page_hosts))
    webs += (webs.size() > 1 ? ", \"" : "\"") + line + "\"";
  webs += "]";
  return fmt::format("board=Bounds {{ origin: ({}, {}), size: ({}, {}) }} status={} webs={}",
                     b.bounds.origin.x, b.bounds.origin.y, b.bounds.size.width,
                     b.bounds.size.height, b.notice, webs);
}

gui::Task<void> run_check(gui::App& app, gui::AnyWindowHandle window, gui::Entity<Board> board,
                          gui::Entity<Listener> listener, Id object, std::string entry,
                          std::uint32_t clicks, check_support::Ending end) {
  check_support::Waits waits(app);
  PageTalk talk(app, window, board, object, app.read(listener).queue, waits, entry);
  // The same object that PageTalk drains into, so failures added below and those found while
  // draining land in one list, in order.
  Conversation& c = talk.c;

  // Connect.
  if (!co_await talk.wait_connect(Role::Controller)) {
    end("COURSEWARE_CHECK_FAILED 页面 10 秒内没有调用 pelu.connect · " +
            no_connect_detail(talk.board()),
        1);
    co_return;
  }
  // Taken before any click, as a copy: it holds what the page said on its own at the connect, and
  // states grows from here on. It stays none if no valid state had come by then.
  const std::optional<Json> initial = c.states.empty() ? std::nullopt : std::optional(c.states[0]);

  // The selection click: a press inside the page selects its object.
  talk.with_board([](Board& bd, Board::Cx& cx) { bd.media().end_page_operation(bd, cx); });
  talk.with_board(
      [&](Board& bd, Board::Cx&) { scene::CheckProbe::click_page_element(bd, object, 17); });
  // Gives the page time to report the press back to the board before the selection is read.
  co_await talk.pause(500ms);
  if (!(talk.board().model.picked && *talk.board().model.picked == object))
    c.failures.emplace_back("点课件里面后，课件没有被选中");
  // What the click made the page say is a controller's, also when no controller click follows.
  talk.drain(std::nullopt, Role::Controller);

  // The controller's clicks, each state read back.
  for (std::uint32_t k = 0; k < clicks; ++k) {
    // The first round, k = 0, presses element 17 again, the one the selection click used; later
    // rounds jump about.
    talk.with_board([&](Board& bd, Board::Cx&) {
      scene::CheckProbe::click_page_element(bd, object, click_element(k));
    });
    co_await talk.pause(260ms);
    // Handles what the click itself made the page report before the read goes out.
    talk.drain(std::nullopt, Role::Controller);
    if (auto reply = co_await talk.request(read_message(), Role::Controller)) {
      // A path that is not a string is passed on as none, which leaves the verdict to
      // record_state.
      const Json& path = (*reply)["path"];
      c.record_state("读取",
                     path.is_string() ? std::optional(path.get<std::string>()) : std::nullopt,
                     std::optional<Json>((*reply)["data"]));
    }
  }

  // The follower stays still.
  talk.post(role_message(Role::Follower));
  // Reading as the follower on both sides of the 4 second pause gives two replies that must be
  // equal in path and data. If either read gets no reply that is a failure too, with nothing after
  // the colon.
  const auto before = co_await talk.request(read_message(), Role::Follower);
  co_await talk.pause(4000ms);
  const auto after = co_await talk.request(read_message(), Role::Follower);
  if (!(before && after && *before == *after)) {
    c.failures.push_back("跟随时状态自己变化：" +
                         (before && after
                              ? courseware::canonical_json(courseware::merge_state(*before, *after))
                              : std::string()));
  }

  // Every state it reported comes back exactly.
  std::uint32_t restores = 0;
  // A copy fixed before the first restore: states that are recorded while restoring do not join
  // the round.
  const std::vector<Json> order = restore_order(c.states);
  for (std::size_t i = 0; i < order.size() && i < kRestoredStates; ++i) {
    const Json& state = order[i];
    const std::string target = state["path"].get<std::string>();
    // Only a state of another page needs a navigation. c.path follows the page's last connect, so
    // states of one page in a row share a single load.
    if (target != c.path) {
      talk.with_board(
          [&](Board& bd, Board::Cx& cx) { bd.media().navigate_web_page(object, target, cx); });
      // A connect alone is not enough, since it must come from the target page. The role is
      // Follower because a newly loaded page has to be told its role again. On failure both
      // attempts for this state are skipped.
      if (!co_await talk.wait_connect(Role::Follower) || c.path != target) {
        c.failures.push_back("无法打开页面 " + target);
        continue;
      }
    }
    // The first attempt sends fresh as true, the second as false, and the second meets a page that
    // was just given this very state.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      Json restore = restore_message(state["data"], attempt == 1);
      ++restores;
      const auto reply = co_await talk.request(std::move(restore), Role::Follower);
      if (!reply) {
        c.failures.emplace_back("恢复后页面没有回复");
      } else if (courseware::state_hash(*reply) != courseware::state_hash(state)) {
        // The detail is built from the expected state and the reply, made valid UTF-8 and only
        // then cut to 300 code points, so one large state cannot flood the report.
        const std::string detail = base::utf8::replace_invalid(
            courseware::canonical_json(courseware::merge_state(state, *reply)));
        c.failures.push_back(fmt::format("恢复后状态不同（第 {} 次）：{}", attempt,
                                         web::cut_code_points(detail, kDetailCodePoints)));
      }
    }
  }

  // The network probe the page reported first.
  std::string net;
  // net stays empty when there was no state at the connect, its data is no object, or the entry is
  // absent or not a string; the result line then prints "-".
  if (initial && (*initial)["data"].is_object()) {
    const Json& data = (*initial)["data"];
    if (auto found = data.find("net"); found != data.end() && found->is_string())
      net = found->get<std::string>();
  }
  if (net == "open") c.failures.emplace_back("课件包能访问外网");

  // Collapsed after the last phase that can add a failure; the hold below only shows the scene and
  // leaves this list as it is.
  const std::vector<std::string> failures = collapsed(c.failures);
  std::size_t max_state_bytes = 0;
  for (const Json& s : c.states)
    max_state_bytes = std::max(max_state_bytes, courseware::canonical_json(s).size());

  // The hold: the courseware covered by ink and text, on screen for a while, then two shots.
  if (const auto hold_text = text_of("WEXA_COURSEWARE_HOLD")) {
    // The text is whole seconds: "5" holds for 5000 ms. Anything that does not parse skips the
    // whole block, the screenshots included.
    if (const auto hold = parse_unsigned(*hold_text, ~std::uint64_t{0})) {
      // The restores may have ended on another page, so the entry page is loaded again, this time
      // as the controller.
      if (c.path != entry) {
        talk.with_board(
            [&](Board& bd, Board::Cx& cx) { bd.media().navigate_web_page(object, entry, cx); });
        (void)co_await talk.wait_connect(Role::Controller);
      }
      talk.with_board([&](Board& bd, Board::Cx& cx) {
        std::vector<Vec2> wave;
        // 61 points, x from 0 to 600 and y between 80 and 320, which stays within the 600 × 450
        // given with the ink. Both the ink and the text lie inside the courseware's own rectangle.
        for (int i = 0; i <= 60; ++i)
          wave.push_back({10.0f * static_cast<float>(i),
                          200.0f + 120.0f * std::sin(static_cast<float>(i) / 4.0f)});
        bd.model.doc.insert_object(
            InkContent{make_points(std::move(wave)), {600, 450}, 0xD94141, 8}, "笔迹",
            make_rect(120, 60, 600, 450), std::nullopt);
        bd.model.doc.insert_object(TextContent{"叠在课件上方", 28, 0x1D5C8C, true}, "文字",
                                   make_rect(480, 420, 220, 48), std::nullopt);
        bd.media().end_page_operation(bd, cx);
        bd.model.picked = object;
        // Any value switches this on. With its width of 768 the object then reaches from x = -260
        // to 508, partly past the left edge.
        if (std::getenv("WEXA_COURSEWARE_PARTIAL"))
          if (SceneObject* o = bd.model.doc.objects.find_mut(object))
            o->frame.position = {-260, 520};
        bd.objects_changed(cx);
      });
      // Written before the pause, so whoever waits for this line can find the process while the
      // scene still stands.
      write_line(fmt::format("COURSEWARE_CHECK_HOLD pid={}", ::getpid()));
      co_await talk.pause(std::chrono::milliseconds(*hold * 1000));
      if (const auto shot = text_of("WEXA_COURSEWARE_SHOT")) {
        const std::vector<std::string> paths{*shot, second_shot_path(*shot)};
        for (const std::string& path : paths) {
          if (path != *shot) co_await talk.pause(450ms);
          // Forces a frame first so that the capture shows the current scene. The outer optional
          // is the window update, the inner value the capture and save; a failed shot is printed
          // but does not change the exit status.
          const auto saved = app.update_window(window, [&](gui::Window& w, gui::App& a) {
            check_support::force_frame(w, a);
            const auto capture = native::capture_window_image(w);
            return capture && check_support::save_png(capture->image, path);
          });
          write_line(
              fmt::format("COURSEWARE_CHECK_SHOT {} {}", saved && *saved ? "ok" : "failed", path));
        }
      }
    }
  }

  if (!failures.empty()) {
    write_line(fmt::format("COURSEWARE_CHECK_FAILED states={} pages={} commits={} restores={}",
                           c.states.size(), c.pages.size(), c.commits, restores));
    for (std::size_t i = 0; i < failures.size() && i < kListedFailures; ++i)
      write_line("  - " + failures[i]);
    end("", 1);
    co_return;
  }
  // Reached only without failures; the failed branch has returned above.
  waits.report();
  end(fmt::format("COURSEWARE_CHECK_OK states={} pages={} commits={} records={} restores={} "
                  "max_state_bytes={} net={}",
                  c.states.size(), c.pages.size(), c.commits, c.records, restores, max_state_bytes,
                  net.empty() ? "-" : net),
      0);
}

}  // namespace

gui::AnyView start_courseware_check(gui::Window& window, gui::App& app,
                                    std::filesystem::path folder, check_support::Ending end) {
  native::set_courseware_check_active();
  auto board = app.new_entity<Board>([](Board::Cx& cx) { return Board(cx); });
  // Listening before the object exists, so the page's first connect is never missed.
  auto listener = app.new_entity<Listener>([&](gui::Context<Listener>& cx) {
    Listener l;
    // Kept in the Listener beside the queue it fills, so both last as long as the entity.
    l.subscription = cx.subscribe<CoursewarePageEvent>(
        board, [](Listener& self, const CoursewarePageEvent& e, gui::Context<Listener>&) {
          self.queue->push_back(e);
        });
    return l;
  });
  const std::string entry = text_of("WEXA_COURSEWARE_ENTRY").value_or("index.html");
  const std::uint32_t clicks = click_count(std::getenv("WEXA_COURSEWARE_CLICKS"));
  // The grant is keyed by the id that the insert returns, so it has to follow the insert;
  // objects_changed then announces both at once.
  const Id object = board.update(app, [&](Board& b, Board::Cx& cx) {
    const Id id = b.model.doc.insert_object(
        WebContent{entry, CoursewarePackage{folder.string(), false}, base::Uuid::new_v4()},
        "课件检查", make_rect(20, 20, 768, 576), std::nullopt);
    b.media().set_interaction_grants({{id, true}}, cx);
    b.objects_changed(cx);
    return id;
  });
  // This lambda is no coroutine itself. run_check takes everything except app by value, so its
  // frame owns its copies for as long as the check runs.
  app.foreground()
      .spawn([&app, handle = window.handle(), board, listener, object, entry, clicks,
              end = std::move(end)]() {
        return run_check(app, handle, board, listener, object, entry, clicks, end);
      })
      .detach();
  return gui::AnyView(board);
}

}  // namespace scene::courseware_check
