// The courseware check's conversation layer: the events a poll takes under the page's role, the
// states it keeps, and the rules of the run's order and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/scene/courseware_check/conversation.hpp"

namespace scene::courseware_check {
namespace {

Json state(int n) {
  return Json{{"step", n}};
}

// The parameter type is taken from the struct's own member, so the event kinds used below convert
// to it without a cast. Each call makes a new object id, which means these events do not share
// one.
CoursewarePageEvent event(decltype(CoursewarePageEvent::event) e) {
  return {Id::new_v4(), std::move(e)};
}

TEST(CoursewareConversation, DrainJudgesEachEventUnderTheRole) {
  Conversation c("index.html");
  std::vector<Json> posted;
  EventQueue queue;
  queue.push_back(event(CoursewareConnect{"pages/a.html", state(1), false}));
  queue.push_back(event(web::Commit{"pages/a.html", state(2)}));
  // The drain below awaits request 8, so this answer with id 7 must be passed over without ending
  // up in the reply. Its step 9 would show up there if the id were ignored.
  queue.push_back(event(web::PageState{7, "pages/a.html", state(9)}));  // another request's
  queue.push_back(event(web::PageState{8, "pages/a.html", state(3)}));
  queue.push_back(event(web::Record{Json{{"score", 1}}}));
  queue.push_back(event(web::Error{"课件出错"}));
  const Drained d =
      c.drain_events(queue, 8, Role::Follower, [&](const Json& m) { posted.push_back(m); });
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(d.connected);
  ASSERT_TRUE(d.reply.has_value());
  EXPECT_EQ(*d.reply, (Json{{"path", "pages/a.html"}, {"data", state(3)}}));
  EXPECT_EQ(c.path, "pages/a.html");
  // Six events lead to a single message to the page, which names the role given to the drain.
  EXPECT_EQ(posted, (std::vector<Json>{Json{{"type", "role"}, {"role", "follower"}}}));
  EXPECT_EQ(c.commits, 1u);
  EXPECT_EQ(c.records, 1u);
  // A follower's commit is counted, failed and still recorded.
  EXPECT_EQ(c.failures,
            (std::vector<std::string>{"跟随时提交了状态", "跟随时交了记录", "页面错误：课件出错"}));
  // Step 1 from the connect and step 2 from the commit are kept. The states in the two answers,
  // steps 9 and 3, are not added. Both kept states share one path, hence one page.
  EXPECT_EQ(c.states.size(), 2u);
  EXPECT_EQ(c.pages.size(), 1u);
}

TEST(CoursewareConversation, ReplyOnlyForTheAwaitedRequest) {
  Conversation c("index.html");
  EventQueue queue;
  queue.push_back(event(web::PageState{3, "index.html", state(1)}));
  // The drain empties the queue, so the next one sees just the event pushed after it. Here the
  // path is present but the id is 3 instead of 4.
  EXPECT_FALSE(c.drain_events(queue, 4, Role::Controller, {}).reply.has_value());
  // Now the id matches but there is no path, and that alone is enough to give no reply. Neither
  // case counts as a failure.
  queue.push_back(event(web::PageState{4, std::nullopt, state(1)}));
  EXPECT_FALSE(c.drain_events(queue, 4, Role::Controller, {}).reply.has_value());
  EXPECT_TRUE(c.failures.empty());
}

TEST(CoursewareConversation, StatesAreValidatedAndKeptOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
    std::optional<Json> data;
    // The messages expected from one call of record_state; the loop calls it twice.
    std::vector<std::string> failures;
    std::size_t states;
  };
  const std::vector<Case> cases = {
      {"valid", "index.html", state(1), {}, 1},
      {"null inside", "index.html", Json{{"a", nullptr}}, {"连接：课件状态不能包含 null"}, 0},
      {"no path", std::nullopt, state(1), {"连接：页面没有提供状态或不在课件范围内"}, 0},
      {"no state", "index.html", std::nullopt, {"连接：页面没有提供状态或不在课件范围内"}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Conversation c("index.html");
    c.record_state("连接", k.path, k.data);
    c.record_state("连接", k.path, k.data);  // the same state again is kept once
    // Failures are not merged as states are: the same bad state reported twice gives its message
    // twice, while the valid case stays at none.
    std::vector<std::string> twice = k.failures;
    twice.insert(twice.end(), k.failures.begin(), k.failures.end());
    EXPECT_EQ(c.failures, twice);
    EXPECT_EQ(c.states.size(), k.states);
    EXPECT_EQ(c.pages.size(), k.states);
  }
}

TEST(CoursewareRun, ClickOrderRestoreOrderAndFailureList) {
  // The three values fit 17 + n * 0x9E3779B1 in 32 bits. For n = 2 the sum is 0x13C6EF373, and
  // dropping the carry leaves 0x3C6EF373.
  EXPECT_EQ(click_element(0), 17u);
  EXPECT_EQ(click_element(1), 0x9E3779C2u);
  EXPECT_EQ(click_element(2), 0x3C6EF373u);
  std::vector<Json> states;
  for (int i = 0; i < 6; ++i) states.push_back(state(i));
  const std::vector<Json> order = restore_order(states);
  std::vector<int> steps;
  for (const Json& s : order) steps.push_back(s["step"].get<int>());
  // The order is fixed in full, so a run can be repeated: all six states come back once, and the
  // one that was first comes last.
  EXPECT_EQ(steps, (std::vector<int>{4, 1, 5, 2, 3, 0}));
  // Just neighbouring repeats are merged, so the "a" after "b" stays.
  EXPECT_EQ(collapsed({"a", "a", "b", "a", "a"}), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(CoursewareRun, OptionReadings) {
  struct Case {
    const char* value;  // nullptr: absent
    std::uint32_t clicks;
  };
  // A value that is not wholly a number in range falls back to 60. 4294967296 is one above the
  // 32-bit maximum and must not wrap to 0, while a plain "0" is a real choice and is kept.
  for (const Case& c :
       {Case{"+5", 5}, Case{"5x", 60}, Case{"-5", 60}, Case{"+", 60}, Case{"", 60},
        Case{"4294967296", 60}, Case{"4294967295", 4294967295u}, Case{"0", 0}, Case{nullptr, 60}}) {
    EXPECT_EQ(click_count(c.value), c.clicks) << (c.value ? c.value : "(absent)");
  }
  // The folder name also contains ".png", so the suffix has to go before the last extension. A
  // name without an extension gets ".png".
  EXPECT_EQ(second_shot_path("/tmp/shots.png/cw.png"), "/tmp/shots.png/cw-2.png");
  EXPECT_EQ(second_shot_path("cw"), "cw-2.png");
}

}  // namespace
}  // namespace scene::courseware_check
