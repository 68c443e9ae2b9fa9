// Tasks and timers on the foreground executor; background jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/channel.hpp"
#include "desktop/gui/app/app.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

struct Ticker {
  int ticks = 0;
  Task<void> loop;
};

TEST(Executor, DroppedTaskDoesNotRun) {
  App app({.manual_clock = true});
  bool ran = false;
  {
    auto t = app.foreground().spawn([&]() -> Task<void> {
      ran = true;
      co_return;
    });
  }
  app.run_until_parked();
  EXPECT_FALSE(ran);
}

TEST(Executor, DroppedTaskStopsAtItsAwait) {
  App app({.manual_clock = true});
  int steps = 0;
  auto t = app.foreground().spawn([&]() -> Task<void> {
    ++steps;
    co_await app.foreground().timer(100ms);
    ++steps;
  });
  app.run_until_parked();
  EXPECT_EQ(steps, 1);
  t = Task<void>();
  app.advance_clock(1s);
  EXPECT_EQ(steps, 1);
}

TEST(Executor, DetachedTaskRunsToItsEnd) {
  App app({.manual_clock = true});
  bool done = false;
  app.foreground()
      .spawn([&]() -> Task<void> {
        co_await app.foreground().timer(10ms);
        done = true;
      })
      .detach();
  app.advance_clock(20ms);
  EXPECT_TRUE(done);
}

// At teardown nothing resumes a detached task still waiting (its timer never fires, its
// background answer is never delivered): the app ends its frame instead of leaking it.
TEST(Executor, DetachedTasksStillWaitingEndWithTheApp) {
  auto token = std::make_shared<int>(0);
  std::atomic<bool> answer{false};
  {
    App app({.manual_clock = true});
    app.foreground()
        .spawn([&app, held = token]() -> Task<void> {
          co_await app.foreground().timer(1h);
          ++*held;
        })
        .detach();
    app.foreground()
        .spawn([&app, &answer, held = token]() -> Task<void> {
          co_await app.background().spawn([&answer] {
            while (!answer) std::this_thread::sleep_for(1ms);
            return 1;
          });
          ++*held;
        })
        .detach();
    app.run_until_parked();
    EXPECT_EQ(token.use_count(), 3);
    answer = true;  // answered, but never delivered
  }
  EXPECT_EQ(token.use_count(), 1) << "a detached frame outlived its app";
  EXPECT_EQ(*token, 0);
}

// Holds what is posted; the test runs or drops it.
struct HeldJobs final : Scheduler {
  std::vector<std::function<void()>> jobs;
  void post(std::function<void()> job) override { jobs.push_back(std::move(job)); }
};

Task<void> holding(std::shared_ptr<int> token) {
  ++*token;
  co_return;
}

// A finished coroutine's frame is destroyed by a later job; a queue dropped before that job
// ran (the app ending) still frees the frame and what it holds.
TEST(Executor, AFinishedFrameIsFreedWhenItsLastJobIsDroppedUnrun) {
  HeldJobs scheduler;
  auto token = std::make_shared<int>(0);
  {
    Task<void> task = holding(token);
    task.start(scheduler);
    ASSERT_EQ(scheduler.jobs.size(), 1u);
    auto resume = std::move(scheduler.jobs.front());
    scheduler.jobs.clear();
    resume();
    EXPECT_TRUE(task.is_done());
  }
  ASSERT_EQ(scheduler.jobs.size(), 1u) << "the frame's destruction is left to a later job";
  EXPECT_EQ(token.use_count(), 2);
  scheduler.jobs.clear();
  EXPECT_EQ(token.use_count(), 1) << "the frame outlived its dropped job";
  EXPECT_EQ(*token, 1);
}

TEST(Executor, TimerLoopEndsWithItsEntity) {
  App app({.manual_clock = true});
  auto ticker = app.new_entity<Ticker>([](Context<Ticker>& cx) {
    Ticker t;
    t.loop = cx.spawn([](WeakEntity<Ticker> self, App& a) -> Task<void> {
      for (;;) {
        co_await a.foreground().timer(16ms);
        if (!self.update(a, [](Ticker& x, Context<Ticker>&) { ++x.ticks; })) co_return;
      }
    });
    return t;
  });
  auto weak = ticker.downgrade();
  app.advance_clock(50ms);
  EXPECT_EQ(app.read(ticker).ticks, 3);
  // Detach the loop so that only the entity's release can end it.
  app.update(ticker, [](Ticker& t, Context<Ticker>&) { t.loop.detach(); });
  ticker = {};
  EXPECT_TRUE(weak.is_released());
  app.advance_clock(100ms);
  EXPECT_FALSE(app.foreground().has_pending_work());
}

TEST(Executor, AwaitsAnotherTaskAndItsValue) {
  App app({.manual_clock = true});
  int got = 0;
  auto t = app.foreground().spawn([&]() -> Task<void> {
    auto inner = app.foreground().spawn([&]() -> Task<int> {
      co_await app.foreground().timer(5ms);
      co_return 41;
    });
    got = co_await inner + 1;
  });
  app.advance_clock(10ms);
  EXPECT_TRUE(t.is_done());
  EXPECT_EQ(got, 42);
}

TEST(Executor, TimersFireInDeadlineOrder) {
  App app({.manual_clock = true});
  std::vector<int> order;
  auto a = app.foreground().spawn([&]() -> Task<void> {
    co_await app.foreground().timer(30ms);
    order.push_back(30);
  });
  auto b = app.foreground().spawn([&]() -> Task<void> {
    co_await app.foreground().timer(10ms);
    order.push_back(10);
  });
  app.advance_clock(5ms);
  EXPECT_TRUE(order.empty());
  app.advance_clock(40ms);
  EXPECT_EQ(order, (std::vector<int>{10, 30}));
}

TEST(Executor, BackgroundResultComesBackToTheUiThread) {
  App app;
  const auto ui = std::this_thread::get_id();
  std::thread::id job_thread, resumed_on;
  int value = 0;
  auto t = app.foreground().spawn([&]() -> Task<void> {
    value = co_await app.background().spawn([&] {
      job_thread = std::this_thread::get_id();
      return 7;
    });
    resumed_on = std::this_thread::get_id();
  });
  // Waits for the job and runs what it posts back, without sleeping.
  ASSERT_TRUE(app.run_until_idle());
  ASSERT_TRUE(t.is_done());
  EXPECT_EQ(value, 7);
  EXPECT_NE(job_thread, ui);
  EXPECT_EQ(resumed_on, ui);
}

TEST(Executor, ABackgroundResultResumesItsTaskAheadOfJobsQueuedBehindIt) {
  // Before the app, so that it outlives its pool threads.
  std::latch release(1);
  App app({.manual_clock = true});
  std::vector<std::string> order;
  auto t = app.foreground().spawn([&]() -> Task<void> {
    co_await app.background().spawn([&] {
      release.wait();
      return 1;
    });
    order.push_back("resumed");
  });
  app.run_until_parked();  // the task waits on its job
  release.count_down();
  ASSERT_TRUE(app.background().wait_idle(std::chrono::seconds(30)));  // the result is posted
  app.foreground().post([&] { order.push_back("queued behind it"); });
  app.run_until_parked();
  EXPECT_EQ(order, (std::vector<std::string>{"resumed", "queued behind it"}));
  EXPECT_TRUE(t.is_done());
}

TEST(Executor, ATaskLetGoWhileItRunsStillRunsToItsEnd) {
  // The way a view goes away inside the update its own task made after a result.
  struct Owner {
    Task<void> task;
  };
  App app({.manual_clock = true});
  auto owner = std::make_unique<Owner>();
  int finished = 0;
  owner->task = app.foreground().spawn([&]() -> Task<void> {
    co_await app.background().spawn([] { return 1; });
    owner.reset();
    ++finished;
  });
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(app.foreground().has_pending_work());
}

TEST(Executor, ATaskDroppedFromAnotherTasksResumeIgnoresItsOwnResult) {
  // Before the app, so that they outlive its pool threads.
  std::latch first(1);
  std::latch second(1);
  App app({.manual_clock = true});
  bool dropped_resumed = false;
  Task<void> dropped = app.foreground().spawn([&]() -> Task<void> {
    co_await app.background().spawn([&] {
      second.wait();
      return 2;
    });
    dropped_resumed = true;
  });
  auto dropper = app.foreground().spawn([&]() -> Task<void> {
    co_await app.background().spawn([&] {
      first.wait();
      return 1;
    });
    dropped = Task<void>();
  });
  app.run_until_parked();  // both wait on their jobs
  first.count_down();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!app.foreground().has_pending_work() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(app.foreground().has_pending_work());  // the first result waits to be handed back
  second.count_down();
  ASSERT_TRUE(app.background().wait_idle(std::chrono::seconds(30)));
  app.run_until_parked();  // both results are handed back in one turn, the dropper's first
  EXPECT_TRUE(dropper.is_done());
  EXPECT_FALSE(dropped_resumed);
  EXPECT_FALSE(app.foreground().has_pending_work());
}

TEST(Executor, BlockingJobsDoNotStarveTheOthers) {
  // Before the app, so that they outlive its pool threads.
  std::latch release(1);
  base::OneShot<bool> done;
  App app;
  const unsigned blockers = app.background().thread_count() + 2;
  for (unsigned i = 0; i < blockers; ++i) app.background().submit([&] { release.wait(); });
  app.background().submit([&done] { done.set(true); });
  // Bounded, so that a starved job fails the test instead of hanging it.
  EXPECT_TRUE(done.wait(std::chrono::seconds(10)).has_value());
  EXPECT_FALSE(app.run_until_idle(0ms));  // the blockers still run
  release.count_down();
  EXPECT_TRUE(app.run_until_idle());
}

TEST(Executor, RunUntilIdleFollowsChainsOfBackgroundAndForegroundWork) {
  App app({.manual_clock = true});
  std::vector<int> steps;
  auto t = app.foreground().spawn([&]() -> Task<void> {
    for (int i = 0; i < 3; ++i) {
      const int v = co_await app.background().spawn([i] { return i * 10; });
      steps.push_back(v);
    }
    co_await app.foreground().timer(5s);  // waits for the manual clock, not for idle
    steps.push_back(-1);
  });
  ASSERT_TRUE(app.run_until_idle());
  EXPECT_EQ(steps, (std::vector<int>{0, 10, 20}));
  app.advance_clock(5s);
  EXPECT_EQ(steps.back(), -1);
  EXPECT_TRUE(t.is_done());
}

TEST(Executor, ExceptionInATaskIsKeptForTheAwaiter) {
  App app({.manual_clock = true});
  bool caught = false;
  auto t = app.foreground().spawn([&]() -> Task<void> {
    try {
      co_await app.foreground().spawn([]() -> Task<int> {
        throw std::runtime_error("boom");
        co_return 1;
      });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  });
  app.run_until_parked();
  EXPECT_TRUE(caught);
}

}  // namespace
}  // namespace gui
