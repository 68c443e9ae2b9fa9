// The scene checks' fixture files: a fresh non-ASCII name per run, written exclusively into a
// private folder and given back on every way out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/control/temp_folder.hpp"
#include "desktop/pdf/test_pdf.hpp"
#include "desktop/scene/checks/fixtures.hpp"

namespace scene::checks {
namespace {

namespace fs = std::filesystem;

// Reads the file as it is, without text conversion. A file that cannot be opened gives an empty
// string, so a comparison with real contents fails instead of throwing.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SceneFixtures, TwoRunsWriteTheirOwnFilesAndGiveThemBack) {
  TempFolder temp;
  {
    // Both sets go into the same folder, so their names alone must keep them apart. The inner
    // block ends their lives before the folder is checked.
    auto one = SceneFixtures::write(temp.path());
    auto two = SceneFixtures::write(temp.path());
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->pdf(), two->pdf());
    const std::string name = one->pdf().filename().string();
    EXPECT_TRUE(name.starts_with("wexa-课件-")) << name;
    // Sizes are in bytes, not characters: in UTF-8 the prefix takes 5 + 6 + 1 = 12, so the whole
    // name is 52 bytes long.
    EXPECT_EQ(name.size(), std::string("wexa-课件-").size() + 36 + 4);
    EXPECT_EQ(bytes_of(one->pdf()), std::string(pdf::test_pdf_bytes()));
    // A picture that fails to load has width and height 0, so the size checks also cover reading
    // through the non-ASCII path.
    const QImage picture(QString::fromStdString(one->picture().string()));
    EXPECT_EQ(picture.width(), 64);
    EXPECT_EQ(picture.height(), 48);
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(180, 80, 40, 255));
    EXPECT_EQ(one->missing().extension(), ".missing");
    EXPECT_FALSE(fs::exists(one->missing()));
    // This removes the first set by hand; the second is left to its destructor.
    ASSERT_TRUE(one->remove());
    EXPECT_FALSE(fs::exists(one->pdf()));
  }  // the second set goes with its holder, as after a failed check
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(SceneFixtures, PrivateFolderIsOursOrRefused) {
  TempFolder temp;
  const char* saved = std::getenv("TMPDIR");
  // The text is copied before setenv, which may invalidate the pointer from getenv. Afterwards the
  // pointer serves just to tell whether the variable was set.
  const std::string old = saved ? saved : "";
  setenv("TMPDIR", temp.path().c_str(), 1);
  const fs::path own = temp.path() / ("peluclass-" + std::to_string(::geteuid()));
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool usable;
  };
  // The cases run in this order on one folder: the first creates it, the second opens its
  // permissions, and the third replaces it with a link. Reordering them breaks their preparation.
  const std::vector<Case> cases = {
      {"made fresh", [] {}, true},
      {"open to others", [&] { fs::permissions(own, fs::perms::all, fs::perm_options::replace); },
       false},
      {"a link",
       [&] {
         // The link can be made only once the real folder is gone. Its target is an existing
         // directory, so a check that followed the link would see a folder there.
         fs::remove_all(own);
         fs::create_directory(temp.path() / "elsewhere");
         fs::create_directory_symlink(temp.path() / "elsewhere", own);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const auto folder = private_temp_folder();
    EXPECT_EQ(folder.has_value(), c.usable) << (folder ? folder->string() : folder.error());
    if (folder) {
      struct stat st {};
      // lstat looks at the entry itself, whereas stat would follow a link and report its target.
      ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
  // An unset variable and an empty one are different states, so each is put back in its own way.
  if (saved)
    setenv("TMPDIR", old.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
}  // namespace scene::checks
