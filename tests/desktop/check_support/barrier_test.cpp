// The peer barrier between two check processes: a data file never seen half-written, a
// rendezvous on the manual clock, a missing peer and a missing folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "core/control/temp_folder.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"

namespace check_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& path) {
  // Binary mode keeps the bytes exact, so sizes can be compared. A file that cannot be opened
  // reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Folder {
  Folder() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string rather than a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "pelu-barrier-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

TEST(PeerBarrier, APublishedFileIsSeenWholeOrNotAtAll) {
  Folder folder;
  // One MiB per version, so a write made directly under the final name would have a wide window in
  // which the reader could catch it.
  const std::size_t size = 1 << 20;
  const fs::path final_path = folder.path / "layout-teacher.json";
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, whole{0};
  std::thread reader([&] {
    while (!done.load()) {
      if (!file_present(final_path)) continue;
      const std::string seen = read_all(final_path);
      // The size test runs first and keeps seen[0] from being read on an empty string. A
      // full-length file that mixes two letters, such as the end of "a" and the start of "b",
      // counts as torn as well.
      if (seen.size() == size && seen.find_first_not_of(seen[0]) == std::string::npos)
        ++whole;
      else
        ++torn;
    }
  });
  // Eight versions replace one another under the same name while the reader runs, so replacing an
  // existing file is exercised as well as creating one; the last version is all 'h'.
  for (char c : std::string("abcdefgh"))
    publish_data(folder.path, "layout-teacher.json", std::string(size, c));
  done = true;
  // Joined before the counters are judged, and before the folder that the thread reads from is
  // removed.
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(read_all(final_path), std::string(size, 'h'));
  EXPECT_FALSE(fs::exists(folder.path / "layout-teacher.part"));
}

TEST(PeerBarrier, PartNamesReplaceTheExtension) {
  // Only the last extension is replaced, so "a.b.json" keeps its "a.b"; a name without one gets
  // ".part" appended.
  const std::pair<const char*, const char*> cases[] = {
      {"layout.json", "layout.part"}, {"viewport-1", "viewport-1.part"}, {"a.b.json", "a.b.part"}};
  for (const auto& [name, part] : cases) EXPECT_EQ(part_name(name), part);
}

// A marker is never written through a link someone planted in the folder.
TEST(PeerBarrier, MarkersNeverFollowLinksAndAMissingFolderFails) {
  Folder folder;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // link is made and followed.
  std::ofstream(folder.path / "victim") << "keep me";
  fs::create_symlink(folder.path / "victim", folder.path / "renewed-teacher");
  std::string failure;
  try {
    write_marker(folder.path / "renewed-teacher", "ok");
  } catch (const CheckFailure& f) {
    failure = f.sentence;
  }
  EXPECT_TRUE(failure.starts_with(kErrUnwrapped)) << failure;
  EXPECT_EQ(read_all(folder.path / "victim"), "keep me");
  // Cleared so that the second expectation cannot pass on the sentence left by the first failure.
  failure.clear();
  try {
    write_marker(folder.path / "gone" / "renewed-teacher", "ok");
  } catch (const CheckFailure& f) {
    failure = f.sentence;
  }
  EXPECT_TRUE(failure.starts_with(kErrUnwrapped)) << failure;
}

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) {
    return gui::into_element(gui::div().size_full());
  }
};

// Two processes' rendezvous in one app on the manual clock: the teacher enters, the student 30 ms
// later, within one 100 ms interval; the student's first poll sees both, the teacher's next one.
TEST(PeerBarrier, ARendezvousEndsForBothAtTheNextPoll) {
  Folder folder;
  gui::App app({.manual_clock = true});
  const gui::TimePoint start = app.foreground().now();
  std::optional<gui::Duration> teacher_done, student_done;
  std::optional<std::string> failure;
  Waits waits(app);
  // Starts one side as a detached task; its result comes back only through done or failure. The
  // role is captured by value because the parameter is gone once enter returns, while the task
  // still runs.
  auto enter = [&](std::string role, std::optional<gui::Duration>& done) {
    app.foreground()
        .spawn([&, role]() -> gui::Task<void> {
          try {
            // Named, not temporaries of the co_await: GCC 12 destroys those twice.
            BarrierPoint point{100ms, 20s, "peer did not finish renewal step 1"};
            std::string step = "renewal-1";
            co_await rendezvous(app, waits, folder.path, step, role, point);
            done = app.foreground().now() - start;
          } catch (const CheckFailure& f) {
            failure = f.sentence;
          }
        })
        .detach();
  };
  enter("teacher", teacher_done);
  // Lets the teacher make its first poll at 0 ms, before the clock moves, so its next one falls at
  // 100 ms.
  app.run_until_parked();
  app.advance_clock(30ms);
  enter("student", student_done);
  // 300 ms more, to 330 ms in all, which takes the clock past the teacher's second poll at 100 ms.
  // Steps of 10 ms let each finish time be recorded at the poll itself rather than at the end of
  // one big jump.
  for (int i = 0; i < 30; ++i) app.advance_clock(10ms);
  EXPECT_FALSE(failure) << *failure;
  EXPECT_EQ(student_done, gui::Duration(30ms));
  EXPECT_EQ(teacher_done, gui::Duration(100ms));
}

TEST(PeerBarrier, AMissingPeerFailsAtTheLimitWithItsMessage) {
  Folder folder;
  gui::App app({.manual_clock = true});
  std::optional<std::string> failure;
  std::optional<gui::Duration> failed_after;
  const gui::TimePoint start = app.foreground().now();
  Waits waits(app);
  app.foreground()
      .spawn([&]() -> gui::Task<void> {
        try {
          BarrierPoint point{100ms, 20s, "peer did not survive initial expiry"};
          fs::path path = folder.path / "renewed-student";
          co_await wait_for_file(app, waits, path, point);
        } catch (const CheckFailure& f) {
          failure = f.sentence;
          failed_after = app.foreground().now() - start;
        }
      })
      .detach();
  // 2200 steps of 10 ms make 22 s, two seconds beyond the limit, so a late failure would still be
  // recorded and show up as a wrong time.
  for (int i = 0; i < 2200; ++i) app.advance_clock(10ms);
  // Compares the optional itself, so a wait that never failed is caught here too.
  EXPECT_EQ(failure, "peer did not survive initial expiry");
  EXPECT_EQ(failed_after, gui::Duration(20s));
  // The slept time adds up to the whole limit: 200 waits of 100 ms.
  EXPECT_EQ(waits.total(), gui::Duration(20s));
}

}  // namespace
}  // namespace check_support
