/*
 * Exercises a blocking queue with an optional bound, and a slot that carries a single reply
 * between threads. Copies of either handle share one state, so the tests give a copy or a
 * reference to a worker thread and observe the effect from the other side. Closing is the common
 * way to end a wait: a channel then refuses sends but still hands out what is queued, and a reply
 * slot reports that nothing will come. Worker threads are joined before the results they wrote are
 * read.
 */
#include "core/base/channel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous bounds: waits end as soon as the condition holds, so these only matter on a failure.
constexpr auto kLong = 10s;

TEST(Channel, IsFirstInFirstOutAndBounded) {
  base::Channel<int> channel(2);
  EXPECT_TRUE(channel.try_send(1));
  EXPECT_TRUE(channel.try_send(2));
  EXPECT_FALSE(channel.try_send(3));  // full
  EXPECT_EQ(channel.size(), 2u);
  // A zero wait still delivers a value that is already queued.
  EXPECT_EQ(channel.receive(0ms), 1);
  EXPECT_TRUE(channel.try_send(4));
  EXPECT_EQ(channel.try_receive(), 2);
  EXPECT_EQ(channel.receive(kLong), 4);
  EXPECT_EQ(channel.receive(1ms), std::nullopt);  // empty: times out
  // A capacity of zero is raised to one.
  EXPECT_EQ(base::Channel<int>(0).capacity(), 1u);
}

TEST(Channel, UnboundedNeverRefusesForRoom) {
  auto channel = base::Channel<int>::unbounded();
  for (int i = 0; i < 10'000; ++i) ASSERT_TRUE(channel.try_send(i));
  EXPECT_EQ(channel.size(), 10'000u);
  EXPECT_EQ(channel.receive(0ms), 0);
}

TEST(Channel, CopiesShareOneQueueAndMoveOnlyValuesPass) {
  base::Channel<std::unique_ptr<std::string>> channel(4);
  auto producer = channel;
  EXPECT_TRUE(producer.try_send(std::make_unique<std::string>("hello")));
  // The result is an optional holding a unique_ptr, hence the two dereferences below.
  const auto got = channel.receive(kLong);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(**got, "hello");
}

TEST(Channel, CloseRefusesSendsButDeliversWhatIsQueued) {
  base::Channel<int> channel(4);
  EXPECT_TRUE(channel.send(1));
  EXPECT_TRUE(channel.send(2));
  channel.close();
  EXPECT_TRUE(channel.is_closed());
  EXPECT_FALSE(channel.is_finished());
  // Two of the four places are still free, so only the close can account for these refusals. The
  // timed send is refused too, despite its long limit.
  EXPECT_FALSE(channel.try_send(3));
  EXPECT_FALSE(channel.send(3));
  EXPECT_FALSE(channel.send_for(3, kLong));
  EXPECT_EQ(channel.receive(kLong), 1);
  EXPECT_EQ(channel.receive(), 2);
  EXPECT_TRUE(channel.is_finished());
  EXPECT_EQ(channel.receive(kLong), std::nullopt);  // closed and empty: returns at once
  EXPECT_EQ(channel.receive(), std::nullopt);
}

TEST(Channel, CloseWakesBlockedSendersAndReceivers) {
  base::Channel<int> full(1);
  ASSERT_TRUE(full.try_send(0));
  base::Channel<int> empty(1);
  // Both results start at values the test does not expect, so a thread that never stored its
  // outcome would fail the checks below.
  std::atomic<int> sender_result{-1};
  std::atomic<bool> receiver_got_value{true};
  std::thread sender([&] { sender_result = full.send(1) ? 1 : 0; });
  std::thread receiver([&] { receiver_got_value = empty.receive().has_value(); });
  // The close may come before or after the threads block. Both orders must give the same result:
  // the full queue refuses the send and the empty one yields no value.
  full.close();
  empty.close();
  sender.join();
  receiver.join();
  EXPECT_EQ(sender_result, 0);
  EXPECT_FALSE(receiver_got_value);
}

TEST(Channel, SendForTimesOutWhileFullAndSucceedsOnceThereIsRoom) {
  base::Channel<int> channel(1);
  ASSERT_TRUE(channel.try_send(1));
  // The value 2 is dropped on timeout, not left pending: the receives below see 1 and then 3.
  EXPECT_FALSE(channel.send_for(2, 1ms));
  std::thread consumer([&] { EXPECT_EQ(channel.receive(kLong), 1); });
  EXPECT_TRUE(channel.send_for(3, kLong));
  consumer.join();
  EXPECT_EQ(channel.receive(kLong), 3);
}

TEST(Channel, ManyProducersAndConsumersLoseAndDuplicateNothing) {
  constexpr int kProducers = 6;
  constexpr int kConsumers = 4;
  constexpr int kEach = 5'000;
  base::Channel<int> channel(8);  // small, so that senders block often
  // Sized before the threads start, so each consumer appends to its own vector without a lock and
  // the outer vector never reallocates under them.
  std::vector<std::vector<int>> received(kConsumers);
  std::vector<std::thread> consumers;
  for (int c = 0; c < kConsumers; ++c) {
    consumers.emplace_back([&channel, &received, c] {
      while (auto value = channel.receive()) received[c].push_back(*value);
    });
  }
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&channel, p] {
      for (int i = 0; i < kEach; ++i) {
        // Gives each producer its own block of values, so value / kEach recovers the sender.
        // Producer 2 at i = 3 sends 10003, and 10003 / 5000 is 2.
        const int value = p * kEach + i;
        if (i % 2 == 0) {
          // Even and odd values alternate between the untimed and the timed send, so both compete
          // for the same eight places.
          ASSERT_TRUE(channel.send(value));
        } else {
          ASSERT_TRUE(channel.send_for(value, kLong));
        }
      }
    });
  }
  // Producers must finish before the close, since a closed channel refuses sends. The consumers
  // are joined before their vectors are read.
  for (auto& producer : producers) producer.join();
  channel.close();  // consumers drain what is left, then stop
  for (auto& consumer : consumers) consumer.join();

  std::vector<int> all;
  for (const auto& list : received) {
    // Each producer's values reach any one consumer in the order they were sent.
    std::vector<int> last(kProducers, -1);
    for (const int value : list) {
      // The last value seen starts at -1, so that producer 0's first value, 0, also counts as an
      // increase.
      EXPECT_GT(value, last[value / kEach]);
      last[value / kEach] = value;
    }
    all.insert(all.end(), list.begin(), list.end());
  }
  std::sort(all.begin(), all.end());
  std::vector<int> expected(kProducers * kEach);
  std::iota(expected.begin(), expected.end(), 0);
  // The sorted values must be exactly 0 to 29999: a lost or repeated value would change the length
  // or shift the sequence.
  EXPECT_EQ(all, expected);
}

TEST(OneShot, DeliversOneReplyAcrossThreads) {
  base::OneShot<std::string> reply;
  std::thread worker([reply]() mutable { EXPECT_TRUE(reply.set("done")); });
  EXPECT_EQ(reply.wait(kLong), "done");
  worker.join();
  EXPECT_TRUE(reply.is_done());
  EXPECT_FALSE(reply.set("again"));           // only the first reply counts
  EXPECT_EQ(reply.try_take(), std::nullopt);  // and it is taken once
}

TEST(OneShot, TimesOutOrEndsWhenClosed) {
  base::OneShot<int> reply;
  EXPECT_EQ(reply.wait(1ms), std::nullopt);  // nothing yet
  EXPECT_TRUE(reply.set(7));                 // a late reply still arrives
  EXPECT_EQ(reply.wait(kLong), 7);

  base::OneShot<int> abandoned;
  std::thread worker([abandoned]() mutable { abandoned.close(); });
  EXPECT_EQ(abandoned.wait(), std::nullopt);  // returns as soon as the worker gives up
  worker.join();
  EXPECT_FALSE(abandoned.set(1));
}

TEST(OneShot, ADroppedSenderEndsTheWaitWithoutAReply) {
  base::OneShot<int> answered;
  std::thread replier([sender = answered.sender()]() mutable { EXPECT_TRUE(sender.send(3)); });
  EXPECT_EQ(answered.wait(kLong), 3);
  replier.join();

  base::OneShot<int> dropped;
  {
    // A queued request whose worker ends without answering.
    base::Channel<base::OneShot<int>::Sender> requests(1);
    // The queue now owns the only sender. Leaving the block destroys the channel and the queued
    // sender with it, which is what marks the reply as done.
    ASSERT_TRUE(requests.try_send(dropped.sender()));
    EXPECT_FALSE(dropped.is_done());
  }
  EXPECT_TRUE(dropped.is_done());
  EXPECT_EQ(dropped.wait(), std::nullopt);

  base::OneShot<int> moved;
  auto first = moved.sender();
  // Moving passes on the duty to answer, so the slot stays open until the second sender replies.
  auto second = std::move(first);
  EXPECT_FALSE(first.send(1));  // the moved-from sender holds nothing
  EXPECT_FALSE(moved.is_done());
  EXPECT_TRUE(second.send(2));
  EXPECT_EQ(moved.try_take(), 2);
}

}  // namespace
