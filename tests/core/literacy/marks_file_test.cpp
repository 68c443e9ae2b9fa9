/*
 * Drives MarksFile against real folders on disk to pin its promises: what replace() writes, read()
 * gives back equal, and update() reads, changes and writes as one step. A write that fails leaves
 * the old text in place, text that cannot be parsed is moved aside and reported, and linked paths
 * are refused. The tests that write work in a TempFolder of their own and share helpers that build
 * entries and read raw bytes. The last test runs two processes and two threads on one path and
 * checks that no entry is lost.
 */
#include "core/literacy/marks_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace literacy {
namespace {

using model::service::Mark;

// The mark's time follows its number, so entry(1) carries 1700000000501 and entries with different
// numbers differ in both fields.
Pending entry(std::uint32_t seq, std::string hanzi = "山", std::string student = "u9") {
  Pending p;
  p.tenant = "t1";
  p.student = std::move(student);
  p.started_at = 1'700'000'000'000;
  p.mark = Mark{{}, seq, std::move(hanzi), true, 1200, 1, false, 1'700'000'000'500 + seq};
  return p;
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Reported {
  std::vector<std::string> events;
  std::vector<base::json::Json> data;
};

// The returned callback holds a reference, so the Reported must outlive the MarksFile that is
// given the callback.
MarksFile::Report recorder(Reported& into) {
  return [&into](std::string_view event, base::json::Json data) {
    // The event arrives as a view, so its text is copied into a string that stays valid after the
    // call.
    into.events.emplace_back(event);
    into.data.push_back(std::move(data));
  };
}

TEST(MarksFile, WrittenTextReadsBackEqual) {
  TempFolder home;
  const MarksFile file(home.path() / ".peluclass" / "literacy-marks.json");
  // A file that does not exist yet reads as an empty list, not as an error.
  EXPECT_EQ(file.read().value(), std::vector<Pending>{});
  // The texts try the JSON writer: a character beyond U+FFFF, which takes four UTF-8 bytes, then a
  // quote, backslash, newline and control character that must be escaped. The negative start and
  // the true flag set below have to survive the round trip too.
  std::vector<Pending> list = {entry(1, "𠀀"), entry(2, "\"\\\n\x01"), entry(3, "好")};
  list[1].started_at = -1;
  list[2].shuffled = true;
  ASSERT_TRUE(file.replace(list));
  EXPECT_EQ(file.read().value(), list);
  EXPECT_EQ(marks_text({}), "[]");
  EXPECT_EQ(marks_text({entry(1, "𠀀")}),
            R"([{"tenant":"t1","student":"u9","startedAt":1700000000000,"shuffled":false,)"
            R"("mark":{"seq":1,"hanzi":"𠀀","correct":true,"ms":1200,"attempt":1,)"
            R"("flipped":false,"at":1700000000501}}])");
  EXPECT_EQ(file_text(file.path()), marks_text(list));
  // Private to the user: the folder and the file.
  struct stat st {};
  ASSERT_EQ(::stat(file.path().parent_path().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds. The folder was missing before
  // replace(), so this is the mode it was created with.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(MarksFile, UnreadableTextIsKeptAsideAndReported) {
  TempFolder home;
  const auto path = home.path() / "literacy-marks.json";
  for (const char* garbage : {"", "  ", "[] x", R"([{"tenant":"t1"}])", "\xff"}) {
    // The stream is a temporary, destroyed at the end of this statement, so the text is in the
    // file before update() reads it.
    std::ofstream(path, std::ios::binary) << garbage;
    Reported reported;
    const MarksFile file(path, recorder(reported));
    // update() carries on from an empty list once the bad text is moved away, which is why only
    // entry(1) is read back below.
    ASSERT_TRUE(file.update([](std::vector<Pending>& list) { list.push_back(entry(1)); }))
        << garbage;
    EXPECT_EQ(file.read().value(), std::vector<Pending>{entry(1)});
    ASSERT_EQ(reported.events, std::vector<std::string>{"literacy-marks-quarantined"}) << garbage;
    // The report holds a bare file name, not a path, so it is joined to the folder to find the
    // copy, whose bytes must be unchanged.
    const std::string aside = reported.data[0]["file"].get<std::string>();
    EXPECT_TRUE(aside.starts_with("literacy-marks.json.corrupt-")) << aside;
    EXPECT_EQ(file_text(home.path() / aside), garbage);
    std::filesystem::remove(home.path() / aside);
  }
}

// Takes the parameters of renameat and fails as it would on an I/O error, so a write gets as far
// as putting its finished copy in place and stops there.
int failing_rename(int, const char*, int, const char*) {
  errno = EIO;
  return -1;
}

TEST(MarksFile, FailuresKeepTheOldFileAndSay) {
  TempFolder home;
  const auto path = home.path() / "literacy-marks.json";
  ASSERT_TRUE(MarksFile(path).replace({entry(1)}));
  const std::string before = file_text(path);

  const MarksFile broken(path, {}, &failing_rename);
  const auto failed = broken.update([](std::vector<Pending>& list) { list.push_back(entry(2)); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "无法保存识字记录");
  EXPECT_EQ(file_text(path), before);
  // No temporary file is left beside it.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(home.path())) {
    files += e.path().filename().string().ends_with(".part") ? 1 : 0;
  }
  EXPECT_EQ(files, 0u);

  // A file that cannot be read is not taken as an empty list to write over.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  if (::access(path.c_str(), R_OK) != 0) {  // root reads it anyway
    // The change does nothing, yet update() must fail: had the failed read counted as an empty
    // list, writing it back would wipe out entry(1).
    const auto unreadable = MarksFile(path).update([](std::vector<Pending>&) {});
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), "无法保存识字记录");
  }
  // Permissions come back first, since without them file_text() could not open the file.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(file_text(path), before);

  // A bare name has no folder part to write in and is refused with an error of its own.
  EXPECT_EQ(MarksFile("literacy-marks.json").replace({}).error(), "记录目录无效");
}

TEST(MarksFile, CopiesLeftByADeadWriteGoAtTheNextWrite) {
  TempFolder home;
  const auto path = home.path() / "literacy-marks.json";
  const MarksFile file(path);
  ASSERT_TRUE(file.replace({entry(1)}));
  // What a write killed before its rename leaves; a file of another name stays.
  for (const char* name : {"literacy-marks.json.4242-0.part", "literacy-marks.json.4243-7.part"})
    std::ofstream(home.path() / name) << marks_text({entry(1), entry(2)});
  std::ofstream(home.path() / "other.json.1-0.part") << "[]";
  ASSERT_TRUE(file.update([](std::vector<Pending>& list) { list.push_back(entry(3)); }));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(home.path()))
    names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before comparing. The .lock
  // file is expected to stay after a write.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"literacy-marks.json", "literacy-marks.json.lock",
                                             "other.json.1-0.part"}));
  // entry(2) stood only in the stale copies, so its absence shows that they were not taken as
  // data.
  EXPECT_EQ(file.read().value(), (std::vector<Pending>{entry(1), entry(3)}));
}

TEST(MarksFile, LinksAreNotFollowed) {
  TempFolder home;
  const auto real = home.path() / "real";
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, home.path() / ".peluclass");
  const MarksFile through_link(home.path() / ".peluclass" / "literacy-marks.json");
  // Here the folder itself is the link: the write must fail and leave nothing in the folder it
  // points to.
  EXPECT_FALSE(through_link.replace({entry(1)}));
  EXPECT_FALSE(std::filesystem::exists(real / "literacy-marks.json"));

  const auto target = home.path() / "elsewhere.json";
  std::ofstream(target) << "[]";
  // Now the last part of the path is the link. Its target holds a valid empty list, so the
  // contents cannot be the reason for the failure.
  std::filesystem::create_symlink(target, real / "literacy-marks.json");
  EXPECT_FALSE(MarksFile(real / "literacy-marks.json").update([](std::vector<Pending>& list) {
    list.push_back(entry(1));
  }));
  EXPECT_EQ(file_text(target), "[]");
}

TEST(MarksFile, PathLiesInTheUsersHomeNeverTheTemporaryFolder) {
  {
    ScopedEnv home("HOME", "/home/lin");
    EXPECT_EQ(marks_path().value(), "/home/lin/.peluclass/literacy-marks.json");
  }
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv profile("USERPROFILE", std::nullopt);
  // With neither variable set a path is still expected, in a .peluclass folder but not under the
  // temporary folder.
  const auto path = marks_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "literacy-marks.json");
  EXPECT_FALSE(path->string().starts_with(std::filesystem::temp_directory_path().string()));
  EXPECT_NE(path->string().find(".peluclass"), std::string::npos);
}

// Each change reads the list, adds one entry and writes it back; any lost update drops entries.
void add_many(const MarksFile& file, const std::string& who, std::uint32_t count) {
  for (std::uint32_t i = 1; i <= count; ++i) {
    const auto done =
        file.update([&](std::vector<Pending>& list) { list.push_back(entry(i, "山", who)); });
    // This failure is not fatal, so the thread goes on with its remaining entries.
    if (!done) ADD_FAILURE() << who << ": " << done.error();
  }
}

TEST(MarksFile, ThreadsAndProcessesNeverLoseAChange) {
  // In memory where the system has such a folder: the test is about lost changes, and two
  // thousand synced writes to a disk would only make it slow.
  std::optional<ScopedEnv> in_memory;
  // This comes before TempFolder is built, so that the folder can be made under the new TMPDIR; as
  // the earlier local it is also destroyed after the folder.
  if (std::filesystem::is_directory("/dev/shm")) in_memory.emplace("TMPDIR", "/dev/shm");
  TempFolder home;
  const MarksFile file(home.path() / ".peluclass" / "literacy-marks.json");
  constexpr std::uint32_t kEach = 500;
  // The processes start before any thread, so each child is a copy with one thread.
  std::vector<pid_t> children;
  for (const char* who : {"process-a", "process-b"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports only through its exit status, as a test failure recorded in its copy of
    // the memory would not reach the parent. _exit skips destructors, so the child does not clean
    // up the TempFolder the others still use.
    if (child == 0) {
      for (std::uint32_t i = 1; i <= kEach; ++i) {
        if (!file.update([&](std::vector<Pending>& list) { list.push_back(entry(i, "山", who)); }))
          ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  // Both threads share one MarksFile object while the children use their own copies, so updates
  // must exclude each other inside a process as well as between processes.
  std::thread first([&] { add_many(file, "thread-a", kEach); });
  std::thread second([&] { add_many(file, "thread-b", kEach); });
  first.join();
  second.join();
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto list = file.read();
  ASSERT_TRUE(list);
  // Four writers of 500 give 2000 entries; an update that overwrote another's would leave fewer.
  ASSERT_EQ(list->size(), 4 * kEach);
  for (const char* who : {"process-a", "process-b", "thread-a", "thread-b"}) {
    std::uint32_t next = 1;  // each writer's entries stay in the order it added them
    for (const auto& p : *list) {
      if (p.student == who) {
        // If a writer's entry 7 were missing, its entry 8 would meet next == 7 and fail here. A
        // full run leaves next at 501.
        EXPECT_EQ(p.mark.seq, next++) << who;
      }
    }
    EXPECT_EQ(next, kEach + 1) << who;
  }
}

}  // namespace
}  // namespace literacy
