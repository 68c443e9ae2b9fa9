// Entities and effects: ordering of events, weak handles, re-entrancy, observation lifetimes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/gui/app/app.hpp"

namespace gui {
namespace {

// Checks how App lends out entities, delivers effects and releases what is no longer held,
// recording what happened in logs, counters and flags. Events, notifies and deferred callbacks
// raised inside an update wait until the outermost update has ended, so the tests look at the
// results after app.update returns. Strong handles keep an entity alive and weak ones do not. A
// Subscription ends its callback when dropped, unless it was detached, and then the callback lasts
// as long as the subscriber.
struct Changed {
  int value;
};

struct Counter {
  int value = 0;
};

// Keeps its subscriptions in subs so that they live as long as the entity; one dropped at the end
// of the builder would end its callback before any event came.
struct Listener {
  std::vector<std::string>* log;
  std::vector<Subscription> subs;
};

TEST(Entity, EventEmittedInsideAnUpdateArrivesAfterThatUpdate) {
  App app;
  std::vector<std::string> log;
  auto counter = app.new_entity<Counter>(Counter{});
  auto listener = app.new_entity<Listener>([&](Context<Listener>& cx) {
    Listener l{&log, {}};
    l.subs.push_back(
        cx.subscribe<Changed>(counter, [](Listener& self, const Changed& e, Context<Listener>&) {
          self.log->push_back("event " + std::to_string(e.value));
        }));
    return l;
  });
  app.update(counter, [&](Counter& c, Context<Counter>& cx) {
    c.value = 1;
    cx.emit(Changed{c.value});
    log.push_back("update body ends");
    // The event took its value when it was emitted, so this later change does not reach it and the
    // log reads "event 1".
    c.value = 2;
  });
  EXPECT_EQ(log, (std::vector<std::string>{"update body ends", "event 1"}));
}

TEST(Entity, NestedUpdatesDeliverOnlyAfterTheOutermost) {
  App app;
  std::vector<std::string> log;
  auto a = app.new_entity<Counter>(Counter{});
  auto b = app.new_entity<Counter>(Counter{});
  auto l = app.new_entity<Listener>([&](Context<Listener>& cx) {
    Listener x{&log, {}};
    x.subs.push_back(
        cx.subscribe<Changed>(b, [](Listener& self, const Changed&, Context<Listener>&) {
          self.log->push_back("b changed");
        }));
    return x;
  });
  app.update(a, [&](Counter&, Context<Counter>& cx) {
    // The end of this inner update delivers nothing, because the update of a is still open around
    // it.
    cx.update(b, [&](Counter&, Context<Counter>& bcx) { bcx.emit(Changed{1}); });
    log.push_back("after nested");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"after nested", "b changed"}));
}

TEST(Entity, ReentrantUpdateOfTheSameEntityIsRefused) {
  App app;
  auto c = app.new_entity<Counter>(Counter{});
  // c is already lent to the outer callback, so the inner update throws, and the exception travels
  // out through app.update.
  EXPECT_THROW(app.update(c,
                          [&](Counter&, Context<Counter>& cx) {
                            cx.update(c, [](Counter&, Context<Counter>&) {});
                          }),
               std::logic_error);
  // The lease ended with the exception.
  app.update(c, [](Counter& x, Context<Counter>&) { x.value = 5; });
  EXPECT_EQ(app.read(c).value, 5);
}

TEST(Entity, WeakUpdateFailsAfterRelease) {
  App app;
  bool released = false;
  WeakEntity<Counter> weak;
  {
    // The only strong handle, limited to this block: leaving it releases the counter and runs
    // on_release, while weak does not hold it back.
    auto c = app.new_entity<Counter>([&](Context<Counter>& cx) {
      cx.on_release([&](Counter&, App&) { released = true; });
      return Counter{3};
    });
    weak = c.downgrade();
    // A weak update wraps the callback's result, since the entity may be gone: here it holds 3,
    // and after the release it holds an error text instead.
    auto r = weak.update(app, [](Counter& x, Context<Counter>&) { return x.value; });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 3);
  }
  EXPECT_TRUE(released);
  auto r = weak.update(app, [](Counter& x, Context<Counter>&) { return x.value; });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "entity released");
  EXPECT_TRUE(weak.is_released());
  EXPECT_FALSE(weak.upgrade());
}

TEST(Entity, ReleaseDuringItsOwnUpdateWaitsForTheUpdateToEnd) {
  App app;
  struct Holder {
    Entity<Counter> held;
  };
  auto c = app.new_entity<Counter>(Counter{1});
  auto weak = c.downgrade();
  auto holder = app.new_entity<Holder>(Holder{c});
  // Leaves the holder's field as the only strong handle, so clearing that field is what releases
  // the counter.
  c = {};
  app.update(holder, [&](Holder& h, Context<Holder>& cx) {
    cx.update(h.held, [&](Counter& x, Context<Counter>&) {
      x.value = 2;
      // cx belongs to the holder, so the deferred callback receives the Holder. It runs once the
      // outer update has ended, when neither entity is lent out any more, which is why weak is
      // still alive at the check below.
      cx.defer([](Holder& hh, Context<Holder>&) { hh.held = {}; });
    });
    EXPECT_FALSE(weak.is_released());
  });
  EXPECT_TRUE(weak.is_released());
}

TEST(Entity, ObserveRunsOnNotifyAndEndsWhenTheHandleDrops) {
  App app;
  auto c = app.new_entity<Counter>(Counter{});
  int seen = 0;
  struct Obs {
    int* seen;
    Subscription sub;
  };
  auto o = app.new_entity<Obs>([&](Context<Obs>& cx) {
    Obs x{&seen, {}};
    x.sub = cx.observe(c, [](Obs& self, const Entity<Counter>&, Context<Obs>&) { ++*self.seen; });
    return x;
  });
  app.update(c, [](Counter&, Context<Counter>& cx) {
    cx.notify();
    cx.notify();  // one wake per flush
  });
  EXPECT_EQ(seen, 1);
  // Only the subscription goes; the observer itself lives on, so the count staying at 1 is due to
  // the dropped handle.
  app.update(o, [](Obs& x, Context<Obs>&) { x.sub = {}; });
  app.update(c, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(seen, 1);
}

TEST(Entity, SubscriptionEndsWithTheSubscriber) {
  App app;
  auto c = app.new_entity<Counter>(Counter{});
  int seen = 0;
  {
    auto l = app.new_entity<Counter>([&](Context<Counter>& cx) {
      // Detached, so no handle has to be kept. It is the release of l at the end of the block that
      // stops the second event from being counted.
      cx.subscribe<Changed>(c, [&](Counter&, const Changed&, Context<Counter>&) {
          ++seen;
        }).detach();
      return Counter{};
    });
    app.update(c, [](Counter&, Context<Counter>& cx) { cx.emit(Changed{1}); });
    EXPECT_EQ(seen, 1);
  }
  app.update(c, [](Counter&, Context<Counter>& cx) { cx.emit(Changed{2}); });
  EXPECT_EQ(seen, 1);
}

TEST(Entity, DeferRunsAfterTheCurrentUpdate) {
  App app;
  std::vector<int> order;
  auto c = app.new_entity<Counter>(Counter{});
  app.update(c, [&](Counter&, Context<Counter>& cx) {
    cx.defer([&](Counter& x, Context<Counter>&) { order.push_back(x.value); });
    order.push_back(0);
  });
  EXPECT_EQ(order, (std::vector<int>{0, 0}));
}

TEST(Entity, ReservedEntityIsBuiltWithItsOwnHandle) {
  App app;
  // Gives out the id before a value exists; insert_entity then fills that same slot, so the
  // builder already sees the final id.
  auto r = app.reserve_entity<Counter>();
  EntityId seen = 0;
  auto c = app.insert_entity(r, [&](Context<Counter>& cx) {
    seen = cx.entity_id();
    return Counter{7};
  });
  EXPECT_EQ(seen, r.id);
  EXPECT_EQ(c.id(), r.id);
  EXPECT_EQ(app.read(c).value, 7);
}

TEST(Entity, ABuildThatThrowsLeavesTheAppDeliveringEffects) {
  App app;
  auto c = app.new_entity<Counter>(Counter{});
  int seen = 0;
  struct Obs {
    int* seen;
    Subscription sub;
  };
  auto o = app.new_entity<Obs>([&](Context<Obs>& cx) {
    Obs x{&seen, {}};
    x.sub = cx.observe(c, [](Obs& self, const Entity<Counter>&, Context<Obs>&) { ++*self.seen; });
    return x;
  });
  auto r = app.reserve_entity<Counter>();
  EXPECT_THROW(app.insert_entity(r,
                                 [&](Context<Counter>&) -> Counter {
                                   // Raised before the throw, so the failed build leaves behind
                                   // both a reserved slot and an effect still waiting to be
                                   // delivered.
                                   app.update(c,
                                              [](Counter&, Context<Counter>& cx) { cx.notify(); });
                                   throw std::runtime_error("bad build");
                                 }),
               std::runtime_error);
  EXPECT_FALSE(detail::entity_alive(&app, r.id));  // no half-made slot
  EXPECT_EQ(seen, 1);  // the notify made during the failed build was still delivered
  // A second notify shows that the app is not stuck inside the failed build's update: seen goes
  // from 1 to 2.
  app.update(c, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(seen, 2);
  (void)o;
}

TEST(Entity, GlobalsHoldOneValuePerType) {
  App app;
  struct Theme {
    int accent;
  };
  EXPECT_FALSE(app.has_global<Theme>());
  EXPECT_EQ(app.try_global<Theme>(), nullptr);
  app.set_global(Theme{1});
  // global returns a reference to the stored value, so this write is seen by the next read, while
  // set_global below replaces the whole value.
  app.global<Theme>().accent = 2;
  EXPECT_EQ(app.global<Theme>().accent, 2);
  app.set_global(Theme{3});
  EXPECT_EQ(app.global<Theme>().accent, 3);
}

}  // namespace
}  // namespace gui
