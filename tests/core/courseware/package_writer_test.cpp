/*
 * Checks that a folder is packed into a reproducible archive, and which files, sizes and folders
 * are taken, skipped or refused. Each test lays out files in a TempFolder, calls build on it and
 * looks at the counts, the error text or the archive. The archive is examined in several ways:
 * against fixed bytes, through a small directory walk, with libzip and with our own read_archive.
 * Several tests change the same folder between two builds, so the order of their steps matters.
 */
#include "core/courseware/package/writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/control/temp_folder.hpp"
#include "core/courseware/package/reader.hpp"
#include "core/courseware/package_support.hpp"

namespace {

using namespace package_test;
namespace package = courseware::package;

// The names, methods and data of our archive, read through our central directory.
struct Listed {
  std::string name;
  std::uint16_t method;
  std::uint32_t size;
};
// Walks the central directory without any checks, so it suits only archives known to be well
// formed. The end record gives the entry count at offset 10 and the start of the directory at
// offset 16.
std::vector<Listed> list(const Bytes& a) {
  std::vector<Listed> out;
  // Holds only for an archive without a comment, where the end record is the last thing in it.
  const std::size_t end = a.size() - zipf::kEndFixed;
  std::size_t pos = zipf::read_u32(a, end + 16);
  for (std::uint16_t i = 0; i < zipf::read_u16(a, end + 10); ++i) {
    const std::uint16_t n = zipf::read_u16(a, pos + 28);
    // A directory header has 46 fixed bytes followed by the name, with the method at offset 10 and
    // the uncompressed size at offset 24.
    out.push_back({std::string(reinterpret_cast<const char*>(&a[pos + 46]), n),
                   zipf::read_u16(a, pos + 10), zipf::read_u32(a, pos + 24)});
    // Right only while headers carry no extra field and no entry comment, which would follow the
    // name.
    pos += 46 + n;
  }
  return out;
}

TEST(PackageWriter, GoldenBytesOfThreeFiles) {
  TempFolder temp;
  // The archive takes its name from this folder, including the space.
  const fs::path root = temp.path() / "lesson 1";
  write_file(root / "index.html", "<p>hi</p>");
  write_file(root / "a.png", "PNG");
  write_file(root / "css/s.css", "");
  auto packed = package::build(root);
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_EQ(packed->archive.filename(), "lesson 1.zip");
  EXPECT_EQ(packed->files, 3u);
  EXPECT_EQ(packed->skipped, 0u);
  // Built independently with Python's struct and zlib from the format's tables.
  const std::string golden =
      "504b0304140000080000000021001a41bf15030000000300000005000000612e706e67504e47504b03041400"
      "0008080000002100000000000200000000000000090000006373732f732e6373730300504b03041400000808"
      "000000210065d2376d0b000000090000000a000000696e6465782e68746d6cb329b0cbc8b4d12fb00300504b"
      "01021403140000080000000021001a41bf150300000003000000050000000000000000000000a48100000000"
      "612e706e67504b01021403140000080800000021000000000002000000000000000900000000000000000000"
      "00a481260000006373732f732e637373504b010214031400000808000000210065d2376d0b00000009000000"
      "0a0000000000000000000000a4814f000000696e6465782e68746d6c504b05060000000003000300a2000000"
      "820000000000";
  // Every byte is compared, so a change to the entry order, a header field or the deflate output
  // fails here even if the archive still reads well.
  EXPECT_EQ(base::hex_lower(read_bytes(packed->archive)), golden);
}

TEST(PackageWriter, SameFolderGivesSameBytesAndTheFolderGoesWithTheResult) {
  TempFolder temp;
  write_file(temp.path() / "index.html", "<html></html>");
  write_file(temp.path() / "js/app.js", std::string(5000, 'x'));
  // Declared outside the block so that the path can still be checked after both results are
  // destroyed. The result owns its folder, so the archive must be read while the result is alive.
  fs::path folder;
  {
    auto first = package::build(temp.path());
    auto second = package::build(temp.path());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(read_bytes(first->archive), read_bytes(second->archive));
    folder = first->folder.path();
    EXPECT_TRUE(fs::exists(folder));
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST(PackageWriter, OrderSkipsAndMethods) {
  TempFolder temp;
  const fs::path r = temp.path();
  for (const char* name : {"index.html", "Index.js", "app.js", "css/a.css", "tools/x.js",
                           "lib/tools/y.js", ".git/config", "__MACOSX/x.js", "README", "notes.md",
                           ".DS_Store", "a.PNG", "main.JS", "empty.txt", "we#ird.js", "q?.js"})
    write_file(r / name, name);
  // The loop wrote each file's own name into it, so this one has to be emptied again.
  write_file(r / "empty.txt", "");
  // Both links point at content that is packed under its real name. They are skipped for being
  // links, since "link.js" has an accepted extension.
  fs::create_symlink(r / "app.js", r / "link.js");
  fs::create_directory_symlink(r / "css", r / "linked");
  // The relative name has 4 + 1 + 250 + 1 + 250 + 1 + 7 = 514 bytes, just over the limit of 512,
  // while each segment stays short enough for common file systems.
  write_file(r / "deep" / std::string(250, 'd') / std::string(250, 'e') / "ffff.js", "x");

  auto packed = package::build(r);
  ASSERT_TRUE(packed) << packed.error();
  const auto listed = list(read_bytes(packed->archive));
  std::vector<std::string> names;
  for (const auto& e : listed) names.push_back(e.name);
  // Names are sorted by byte value, so "Index.js" comes before "a.PNG". A tools folder is left out
  // only at the top, which is why lib/tools/y.js stays.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Index.js", "a.PNG", "app.js", "css/a.css", "empty.txt",
                                      "index.html", "lib/tools/y.js", "main.JS"}));
  // .DS_Store, .git, README, __MACOSX, deep (name over 512 bytes), link.js, linked, notes.md,
  // q?.js, tools, we#ird.js
  EXPECT_EQ(packed->skipped, 11u);
  // The upper-case extensions show that the choice between storing and deflating ignores case.
  for (const auto& e : listed) {
    if (e.name == "a.PNG") {
      EXPECT_EQ(e.method, zipf::kStored);
    } else if (e.name == "main.JS") {
      EXPECT_EQ(e.method, zipf::kDeflated);
    } else if (e.name == "empty.txt") {
      EXPECT_EQ(e.size, 0u);
    }
  }
  std::string failure;
  // libzip runs its own consistency checks here, so an error shared by our writer and our
  // directory walk would still show.
  const auto files = libzip_read(packed->archive, &failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(files.size(), 8u);
  EXPECT_EQ(files.at("css/a.css"), bytes_of("css/a.css"));
  EXPECT_TRUE(files.at("empty.txt").empty());
}

TEST(PackageWriter, RefusedFolders) {
  TempFolder temp;
  write_file(temp.path() / "sub/index.html", "x");
  EXPECT_EQ(package::build(temp.path()).error(), "课件文件夹里需要有 index.html");
  // A folder named index.html does not count as the start page.
  fs::create_directories(temp.path() / "b/index.html");
  EXPECT_EQ(package::build(temp.path() / "b").error(), "课件文件夹里需要有 index.html");

  write_file(temp.path() / "c/index.html", "x");
  // Needs a case-sensitive file system. Elsewhere the second write would replace the first file,
  // and there would be no clash to find.
  write_file(temp.path() / "c/Img/A.png", "1");
  write_file(temp.path() / "c/img/a.png", "2");
  EXPECT_EQ(package::build(temp.path() / "c").error(), "课件里有只差大小写的同名文件");
}

TEST(PackageWriter, FileCountLimit) {
  TempFolder temp;
  write_file(temp.path() / "index.html", "x");
  // Counting from 1 makes 1999 files, which with index.html is exactly the limit of 2000. The
  // skipped .md file does not count, and one-more.js makes 2001.
  for (int i = 1; i < 2000; ++i) write_file(temp.path() / ("f" + std::to_string(i) + ".js"), "");
  write_file(temp.path() / "skipped.md", "");
  auto packed = package::build(temp.path());
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_EQ(packed->files, 2000u);
  write_file(temp.path() / "one-more.js", "");
  EXPECT_EQ(package::build(temp.path()).error(), "课件文件超过 2000 个");
}

TEST(PackageWriter, ContentLimitCountsEveryByte) {
  TempFolder temp;
  write_file(temp.path() / "index.html", "");
  // Sparse files of zeros: large on paper, small on disk and after deflate.
  for (int i = 0; i < 4; ++i) {
    const fs::path path = temp.path() / ("big" + std::to_string(i) + ".txt");
    write_file(path, "");
    // Three files of 67,108,864 bytes and one of 67,108,863 make 268,435,455. The single byte in
    // z.txt brings that to exactly 256 MiB, which passes, and its second byte goes over.
    fs::resize_file(path, i < 3 ? 67'108'864 : 67'108'864 - 1);
  }
  write_file(temp.path() / "z.txt", "1");
  auto packed = package::build(temp.path());
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_EQ(packed->files, 6u);
  write_file(temp.path() / "z.txt", "12");
  EXPECT_EQ(package::build(temp.path()).error(), "课件内容超过 256 MB");
}

TEST(PackageWriter, ArchiveLimitAndUnreadableFiles) {
  TempFolder temp;
  write_file(temp.path() / "index.html", "");
  // Random bytes do not shrink: a stored entry of 64 MiB puts the archive past its limit.
  const fs::path big = temp.path() / "v.mp4";
  {
    std::ofstream out(big, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::uint32_t x = 1;
    for (int i = 0; i < 64; ++i) {
      // A fixed seed gives the same bytes on every run. The top eight bits are used because the
      // low bits of such a generator repeat after short periods.
      for (char& c : block) c = static_cast<char>((x = x * 1664525 + 1013904223) >> 24);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  // The content is exactly 64 MiB, so the headers alone push the archive over the limit.
  EXPECT_EQ(package::build(temp.path()).error(), "课件包超过 64 MB");
  fs::remove(big);
  // A pipe without a writer would block a plain open for reading, so build has to refuse it
  // without waiting. The big file is removed first so that its own error does not come up instead.
  ASSERT_EQ(mkfifo((temp.path() / "pipe.js").c_str(), 0644), 0);
  EXPECT_EQ(package::build(temp.path()).error(), "无法读取 pipe.js");
}

TEST(PackageWriter, OurArchivesUnpackAsPacked) {
  TempFolder temp;
  write_file(temp.path() / "index.html", "<h1>课件</h1>");
  write_file(temp.path() / "课/图.svg", "<svg/>");
  write_file(temp.path() / "a.mp3", "ID3");
  auto packed = package::build(temp.path());
  ASSERT_TRUE(packed) << packed.error();
  auto entries = package::read_archive(read_bytes(packed->archive));
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 3u);
  // The first byte of this name in UTF-8 is above every ASCII letter, so it sorts after a.mp3 and
  // index.html.
  EXPECT_EQ((*entries)[2].name, "课/图.svg");
  EXPECT_EQ((*entries)[2].bytes, bytes_of("<svg/>"));
}

}  // namespace
