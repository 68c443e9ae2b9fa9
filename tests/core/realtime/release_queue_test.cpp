// Published versions are freed by the thread that made them, not by the reader that drops them
// last, and none is kept past its owner's next drain.
#include "core/realtime/document/release_queue.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <thread>

#include "loopback.hpp"

namespace {

using realtime::document::ReleaseQueue;

// Records on which thread each instance was freed.
struct Freed {
  std::mutex mutex;
  std::map<std::thread::id, int> by_thread;
  int made = 0;
  int count(std::thread::id id) {
    std::lock_guard lock(mutex);
    return by_thread[id];
  }
  int total() {
    std::lock_guard lock(mutex);
    int sum = 0;
    for (const auto& [id, n] : by_thread) sum += n;
    return sum;
  }
};

struct Tree {
  explicit Tree(Freed& freed) : freed(freed) { ++freed.made; }
  ~Tree() {
    std::lock_guard lock(freed.mutex);
    ++freed.by_thread[std::this_thread::get_id()];
  }
  Freed& freed;
};

TEST(ReleaseQueue, TheLastDropQueuesAndTheOwnerFrees) {
  struct Case {
    const char* name;
    bool drop_elsewhere;  // the last handle is dropped on another thread
    bool closed_first;    // the owner closed the queue before the drop
    bool kept_by_owner;   // the owner still holds the value itself when its handle goes
    // Where it is freed: 0 nowhere yet after the drop, 1 by the drain, 2 where dropped.
    int freed_by;
  };
  const Case cases[] = {
      {"dropped by a reader thread", true, false, false, 1},
      {"dropped by the owner", false, false, false, 1},
      {"still held by the owner", true, false, true, 0},
      {"dropped by a reader after close", true, true, false, 2},
      {"dropped by the owner after close", false, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Freed freed;
    const std::thread::id owner = std::this_thread::get_id();
    std::thread::id reader;
    {
      ReleaseQueue<Tree> queue;
      auto value = std::make_shared<const Tree>(freed);
      std::shared_ptr<const Tree> handle = queue.hand_out(value);
      std::shared_ptr<const Tree> copy = handle;  // a second reader's
      ASSERT_EQ(handle.get(), value.get());
      const std::weak_ptr<const Tree> watch = ReleaseQueue<Tree>::behind(handle);
      ASSERT_FALSE(watch.expired());
      if (!c.kept_by_owner) value.reset();
      if (c.closed_first) queue.close();
      copy.reset();
      if (c.drop_elsewhere) {
        std::thread drop([&] {
          reader = std::this_thread::get_id();
          handle.reset();
        });
        drop.join();
      } else {
        reader = owner;
        handle.reset();
      }
      EXPECT_EQ(watch.expired(), c.freed_by == 2);
      const std::size_t taken = queue.drain();
      EXPECT_EQ(taken, c.closed_first ? 0u : 1u);
      EXPECT_EQ(watch.expired(), c.freed_by != 0);
      if (c.freed_by == 1) {
        EXPECT_EQ(freed.count(owner), 1);
        if (reader != owner) {
          EXPECT_EQ(freed.count(reader), 0);
        }
      }
      if (c.freed_by == 2) {
        EXPECT_EQ(freed.count(reader), 1);
      }
      if (c.freed_by == 0) {
        EXPECT_EQ(freed.total(), 0);
      }
    }
    // Nothing outlives the queue and the owner's own reference.
    EXPECT_EQ(freed.total(), freed.made);
  }
}

TEST(ReleaseQueue, HandlesOutlivingTheQueueFreeWhereDroppedAndNothingLeaks) {
  Freed freed;
  std::vector<std::shared_ptr<const Tree>> handles;
  {
    ReleaseQueue<Tree> queue;
    for (int i = 0; i < 100; ++i) handles.push_back(queue.hand_out(std::make_shared<Tree>(freed)));
    // Readers on several threads drop half of them at once while the owner drains.
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
      readers.emplace_back([&handles, t] {
        for (int i = t; i < 50; i += 4) handles[static_cast<std::size_t>(i)].reset();
      });
    std::size_t drained = 0;
    while (drained < 50) drained += queue.drain();
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(freed.count(std::this_thread::get_id()), 50);
    EXPECT_EQ(queue.drain(), 0u);
  }
  std::thread late([&] { handles.clear(); });
  const std::thread::id late_id = late.get_id();
  late.join();
  EXPECT_EQ(freed.count(late_id), 50);
  EXPECT_EQ(freed.total(), 100);
  // Not a handle of any queue: nothing to watch.
  EXPECT_TRUE(ReleaseQueue<Tree>::behind(std::make_shared<const Tree>(freed)).expired());
}

// A student's client: the chat line the teacher commits replaces the version the UI side still
// holds; dropping it there leaves the old version to the worker's next turn.
TEST(ReleaseQueue, AReaderDroppingTheLastReplacedVersionLeavesItToTheWorker) {
  test::LoopbackClass room(1);
  for (int i = 0; i < 400 && room.document_text(1) != room.document_text(0); ++i) room.round();
  room.rounds(3);
  using Published = realtime::client::ClientCore::Published;
  Published held;
  room.core(1).document->with([&](Published& version) { held = version; });
  std::optional<realtime::client::RealtimeState> state = room.client(1).state();
  // The tree: behind the handle, or the pointer itself when it is not a queue's handle.
  std::weak_ptr<const realtime::document::Version> watch =
      ReleaseQueue<realtime::document::Version>::behind(held);
  if (watch.expired()) watch = held;
  const std::string before = base::json::dump(held->to_json());

  auto reply = room.submit(
      0, "control/chat.send",
      base::json::Json{{"messageId", "00000000-0000-4000-8000-000000000001"}, {"text", "你好"}});
  for (int i = 0; i < 400 && room.document(1)["messages"].size() != 1; ++i) room.round();
  ASSERT_EQ(room.document(1)["messages"].size(), 1u);
  ASSERT_EQ(state->messages.size(), 0u);  // what the reader holds did not change
  EXPECT_EQ(base::json::dump(held->to_json()), before);
  Published newest;
  room.core(1).document->with([&](Published& version) { newest = version; });
  ASSERT_NE(newest, held);

  held.reset();
  state.reset();
  EXPECT_FALSE(watch.expired()) << "freed by the reader's drop";
  room.client(1).step_worker();
  EXPECT_TRUE(watch.expired()) << "kept past the worker's turn";
}

}  // namespace
