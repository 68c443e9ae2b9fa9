/*
 * Checks how package archives are read and how they are unpacked into a cache with one folder per
 * version. The refusal cases build an archive with one defect through make_archive, pass it to
 * read_archive and compare the exact error text. The cache tests share a fixture with a fresh
 * cache path, a good archive and its digest, and look at the disk after unpack and cached_folder
 * have run. The last test runs unpack in two processes at once on the same cache.
 */
#include "core/courseware/package/reader.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/control/temp_folder.hpp"
#include "core/courseware/package/cache.hpp"
#include "core/courseware/package/writer.hpp"
#include "core/courseware/package_support.hpp"

namespace {

using namespace package_test;
namespace package = courseware::package;

const std::string kVersion = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";

// Entries made here are deflated by default, while a bare RawEntry is stored. The checksum and
// size stay unset, so make_archive derives them from the data unless a test overrides them.
RawEntry file(std::string name, std::string_view text, std::uint16_t method = zipf::kDeflated) {
  return {.name = std::move(name), .data = bytes_of(text), .method = method};
}
// A valid start page, so that a case which adds a bad entry is refused for that entry and not for
// a missing index.html.
RawEntry index_page() {
  return file("index.html", "<html></html>");
}

struct Mutation {
  // Also becomes the end of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the suite.
  std::string name;
  std::vector<RawEntry> entries;
  std::string error;
};

// GoogleTest finds this by its name and signature when it prints a parameter. Without it, a
// failure could print the entries byte by byte, and one case holds 64 MiB of data.
void PrintTo(const Mutation& m, std::ostream* os) {
  *os << m.name;
}

class BrokenArchive : public ::testing::TestWithParam<Mutation> {};

TEST_P(BrokenArchive, IsRefusedWithItsText) {
  const auto archive = make_archive(GetParam().entries);
  auto read = package::read_archive(archive);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), GetParam().error);
}

// Works on its own copy and returns it, so an entry can be built and broken within one
// initializer.
RawEntry with(RawEntry e, auto change) {
  change(e);
  return e;
}

// Size overrides change only the declared size. In stored_size_mismatch three bytes are declared
// as 2, and in entry_over_64_mib a single byte is declared as 67,108,865, which is 64 * 1024 *
// 1024 + 1.
INSTANTIATE_TEST_SUITE_P(
    Package, BrokenArchive,
    ::testing::Values(
        Mutation{"method12",
                 {index_page(), with(file("a.js", "x"), [](RawEntry& e) { e.method = 12; })},
                 "课件包压缩方式不受支持"},
        Mutation{"stored_size_mismatch",
                 {index_page(),
                  with(file("a.png", "abc", zipf::kStored), [](RawEntry& e) { e.size = 2; })},
                 "课件文件校验失败：a.png"},
        Mutation{"bad_crc",
                 {index_page(), with(file("a.js", "abc"), [](RawEntry& e) { e.crc = 7; })},
                 "课件文件校验失败：a.js"},
        Mutation{"non_utf8_name", {index_page(), file("a\xff.js", "x")}, "课件文件名无效"},
        Mutation{"entry_over_64_mib",
                 {index_page(), with(file("a.js", "x"), [](RawEntry& e) { e.size = 67'108'865; })},
                 "课件内容超过大小限制"},
        // Declares 100 bytes, would inflate to 64 MiB: stops at 101 and fails the length check.
        Mutation{"bomb",
                 {index_page(), with(file("a.js", std::string(67'108'864, 'a')),
                                     [](RawEntry& e) { e.size = 100; })},
                 "课件文件校验失败：a.js"},
        Mutation{"truncated_stream",
                 {index_page(), with(file("a.js", std::string(5000, 'q')),
                                     [](RawEntry& e) {
                                       // These two bytes replace the whole deflated stream.
                                       // make_archive takes the compressed size from them, so the
                                       // headers still match the data in length and the fault
                                       // shows up only while inflating.
                                       e.packed_override = {0x4b, 0x4c};
                                     })},
                 "课件包已损坏"},
        Mutation{"case_duplicate",
                 {index_page(), file("a/B.js", "1"), file("a/b.js", "2")},
                 "课件包含不允许的文件：a/b.js"},
        Mutation{"macosx",
                 {index_page(), file("__MACOSX/._index.html", "")},
                 "课件包含不允许的文件：__MACOSX/._index.html"},
        Mutation{"dot_git",
                 {index_page(), file(".git/config", "")},
                 "课件包含不允许的文件：.git/config"},
        Mutation{
            "extension", {index_page(), file("tools.bin", "")}, "课件包含不允许的文件：tools.bin"},
        Mutation{
            "no_extension", {index_page(), file("README", "")}, "课件包含不允许的文件：README"},
        Mutation{"parent_segment",
                 {index_page(), file("a/../../x.js", "")},
                 "课件包含不允许的文件：a/../../x.js"},
        Mutation{"only_capital_index", {file("Index.html", "")}, "课件包缺少 index.html"},
        Mutation{"index_in_subfolder", {file("a/index.html", "")}, "课件包缺少 index.html"},
        Mutation{"no_entries", {}, "课件包文件数无效"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(PackageReader, EndRecordSearchAndEntryCounts) {
  // The longest comment that a 16-bit length can describe, which puts the end record as far from
  // the end of the archive as it can be.
  const std::string comment(65'535, 'c');
  auto archive = make_archive({index_page()}, comment);
  EXPECT_TRUE(package::read_archive(archive));
  // One byte more and the comment length no longer reaches exactly to the end of the archive.
  archive.push_back(0);
  EXPECT_EQ(package::read_archive(archive).error(), "课件包已损坏");
  // The end record alone takes 22 bytes, so 21 bytes cannot hold one.
  EXPECT_EQ(package::read_archive(Bytes(21, 0)).error(), "课件包已损坏");
  // The declared count is judged by itself here: 2001 gets the count error, while a count of 2
  // over a directory with one entry gets the damage error.
  EXPECT_EQ(package::read_archive(make_archive({index_page()}, {}, 2001)).error(),
            "课件包文件数无效");
  EXPECT_EQ(package::read_archive(make_archive({index_page()}, {}, 2)).error(), "课件包已损坏");
  // A local header that points outside the archive.
  auto moved = make_archive({index_page()});
  // The only directory header ends with its 4-byte local header offset and the 10-byte name
  // "index.html", right before the end record. Index 2 of the little-endian offset turns 0 into
  // 0x7f0000, or 8,323,072, far past this small archive.
  moved[moved.size() - zipf::kEndFixed - 10 - 4 + 2] = 0x7f;
  EXPECT_EQ(package::read_archive(moved).error(), "课件包已损坏");
}

TEST(PackageReader, FolderEntriesAreSkippedAndLibzipArchivesRead) {
  auto entries = package::read_archive(make_archive({file("css/", ""), index_page()}));
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 1u);

  TempFolder temp;
  const auto archive = libzip_write(
      temp.path() / "l.zip", {{"index.html", "<b>x</b>"}, {"js/app.js", std::string(9000, 'j')}});
  auto read = package::read_archive(archive);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2u);
  // The files come from a std::map, so they were added in name order and the second entry is
  // js/app.js.
  EXPECT_EQ(read->at(1).bytes.size(), 9000u);
}

class PackageCache : public ::testing::Test {
 protected:
  // Members are initialised in the order of declaration: cache needs temp, and digest needs
  // archive. Keep that order when adding fields.
  TempFolder temp;
  fs::path cache = temp.path() / "cache";
  Bytes archive = make_archive({index_page(), file("js/a.js", "var a;")});
  std::string digest = digest_of(archive);

  // Work folders carry the prefix ".unpack-". The error_code overload makes a cache folder that
  // does not exist yet count as having none, instead of throwing.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cache, ec))
      if (e.path().filename().string().starts_with(".unpack-")) found.push_back(e.path());
    return found;
  }
};

TEST_F(PackageCache, UnpacksOnceThenAnsweredFromTheMarker) {
  EXPECT_FALSE(package::cached_folder(cache, kVersion, digest));
  auto folder = package::unpack(cache, kVersion, digest, archive);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, cache / kVersion);
  EXPECT_EQ(read_bytes(*folder / "js/a.js"), bytes_of("var a;"));
  // The marker file holds the digest as text, which ties the folder to one exact archive and not
  // just to a version.
  EXPECT_EQ(read_bytes(*folder / ".pelu-complete"), bytes_of(digest));
  // An empty archive cannot match the digest, so success here shows that the marker is consulted
  // before the bytes.
  auto again = package::unpack(cache, kVersion, digest, {});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *folder);
  EXPECT_EQ(package::cached_folder(cache, kVersion, digest), *folder);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(PackageCache, AnotherDigestReplacesTheFolder) {
  ASSERT_TRUE(package::unpack(cache, kVersion, digest, archive));
  const auto newer = make_archive({index_page(), file("b.js", "b")});
  // Same version, other content: the folder is replaced as a whole and not merged, so js/a.js from
  // the first archive is gone and the old digest no longer finds anything.
  auto folder = package::unpack(cache, kVersion, digest_of(newer), newer);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_TRUE(fs::exists(*folder / "b.js"));
  EXPECT_FALSE(fs::exists(*folder / "js/a.js"));
  EXPECT_FALSE(package::cached_folder(cache, kVersion, digest));
}

TEST_F(PackageCache, RefusesBadVersionsAndArchivesThatAreNotTheNamedOne) {
  // The version becomes a folder name under the cache, and "../x" would lead out of it.
  EXPECT_EQ(package::unpack(cache, "../x", digest, archive).error(), "课件版本无效");
  EXPECT_FALSE(package::cached_folder(cache, "../x", digest));
  // A digest that does not name these bytes: nothing is written.
  EXPECT_EQ(package::unpack(cache, kVersion, std::string(64, '0'), archive).error(),
            "课件包已损坏");
  EXPECT_FALSE(fs::exists(cache / kVersion));
}

TEST_F(PackageCache, AWriteFailureLeavesNoWorkFolderAndKeepsTheOldVersion) {
  // The good version must be in place first, since the failing unpack below uses the same version
  // and has to leave it as it was.
  ASSERT_TRUE(package::unpack(cache, kVersion, digest, archive));
  // "a.js" is written as a file, so "a.js/b.js" cannot get its folder.
  const auto clash = make_archive({index_page(), file("a.js", "1"), file("a.js/b.js", "2")});
  EXPECT_EQ(package::unpack(cache, kVersion, digest_of(clash), clash).error(), "无法写入课件缓存");
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(package::cached_folder(cache, kVersion, digest), cache / kVersion);
  EXPECT_TRUE(fs::exists(cache / kVersion / "js/a.js"));
}

TEST_F(PackageCache, TwoProcessesUnpackingTheSameVersionBothGetTheCompleteFolder) {
  for (int round = 0; round < 5; ++round) {
    // The round number supplies the last digit, so each round races for a version that has no
    // folder yet.
    const auto version = "1b4e28ba-2fa1-11d2-883f-0016d3cca42" + std::to_string(round);
    std::vector<pid_t> children;
    for (int k = 0; k < 2; ++k) {
      const pid_t pid = fork();
      if (pid == 0) {
        auto folder = package::unpack(cache, version, digest, archive);
        // _exit skips destructors and exit handlers. A normal exit could run the child's copy of
        // TempFolder's destructor and delete the cache that the parent and the other child still
        // use.
        _exit(folder && fs::exists(*folder / "js/a.js") ? 0 : 1);
      }
      children.push_back(pid);
    }
    // Both children are reaped before the folder is checked. WIFEXITED comes first because the
    // exit status means nothing for a child that was killed by a signal.
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    EXPECT_TRUE(package::cached_folder(cache, version, digest));
  }
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
