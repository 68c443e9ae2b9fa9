// Local recovery points: atomic replacement, refusals, and what a killed save leaves.
#include "core/realtime/recovery.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../control/temp_folder.hpp"

namespace {

using base::json::Json;
namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Lists a folder so that a test can see temporary files left beside the recovery point.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// The members are deliberately out of alphabetical order, so a writer that sorted them would fail
// the text comparison.
Json document() {
  return base::json::parse(R"({"room": "r", "sequence": "12", "b": [1, 2.5, "三"], "a": {}})")
      .value();
}

TEST(RecoveryPoint, CreatesTheFolderAndWritesCompactJsonInOrder) {
  TempFolder temp;
  // Neither home nor classroom-recovery exists yet, so saving has to create both levels.
  const fs::path path = temp.path() / "home" / "classroom-recovery" / "point.json";
  ASSERT_TRUE(realtime::save_recovery_point(path, document()));
  const std::string first = read(path);
  EXPECT_EQ(first, R"({"room":"r","sequence":"12","b":[1,2.5,"三"],"a":{}})");
  EXPECT_EQ(realtime::read_recovery_point(path), document());
  struct stat info {};
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  // The mask leaves only the permission bits. Folder and file are open to their owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_TRUE(realtime::save_recovery_point(path, document()));
  EXPECT_EQ(read(path), first);  // byte-identical
  // A single name here means that neither the first save nor the replacing one left a working file
  // behind.
  EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"point.json"});
}

TEST(RecoveryPoint, RefusesAndKeepsTheOldFile) {
  TempFolder temp;
  // A plain file where a folder is needed, so the recovery folder cannot be created below it.
  const fs::path blocked = temp.path() / "file";
  std::ofstream(blocked) << "x";
  struct Case {
    const char* name;
    fs::path path;
    Json doc;
    const char* error;
  };
  Json bad_text = document();
  // The bytes ff and fe never occur in UTF-8, so this text cannot be written as valid JSON.
  bad_text["b"] = std::string("\xff\xfe");
  const fs::path good = temp.path() / "ok" / "p.json";
  // Saved first, so that the refused text below has an existing file it could damage.
  ASSERT_TRUE(realtime::save_recovery_point(good, document()));
  // The bare name p.json has no parent folder and is refused before any writing. The last case
  // aims at an existing folder, which a file cannot replace.
  for (const Case& c : std::vector<Case>{
           {"folder is a file", blocked / "p.json", document(), "无法建立课堂恢复目录"},
           {"no folder", "p.json", document(), "本地存储目录无效"},
           {"not UTF-8", good, bad_text, "课堂恢复点无效"},
           {"target is a folder", temp.path() / "ok", document(), "保存课堂恢复点失败"},
       }) {
    auto saved = realtime::save_recovery_point(c.path, c.doc);
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error(), c.error) << c.name;
  }
  EXPECT_EQ(realtime::read_recovery_point(good), document());
  // The refused save must not leave a partly written file next to the old one either.
  EXPECT_EQ(names_in(good.parent_path()), std::vector<std::string>{"p.json"});
}

TEST(RecoveryPoint, AProcessKilledBeforeTheRenameLeavesTheOldFile) {
  TempFolder temp;
  const fs::path path = temp.path() / "p.json";
  ASSERT_TRUE(realtime::save_recovery_point(path, document()));
  Json newer = document();
  newer["sequence"] = "13";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The hook given to save_recovery_point runs just before the rename and ends the child there.
  // _exit skips destructors, so the child does not remove the temporary folder the parent still
  // uses. Status 1 would mean that the save returned without stopping in the hook.
  if (child == 0) {
    (void)realtime::save_recovery_point(path, newer, [] { ::_exit(0); });
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // it stopped at the rename
  EXPECT_EQ(realtime::read_recovery_point(path), document());
  // Whatever the killed save left behind must not block the next one.
  ASSERT_TRUE(realtime::save_recovery_point(path, newer));
  EXPECT_EQ(realtime::read_recovery_point(path), newer);
}

TEST(RecoveryPoint, ReadsOnlyPlainFilesWithinTheLimit) {
  TempFolder temp;
  const fs::path target = temp.path() / "real.json";
  ASSERT_TRUE(realtime::save_recovery_point(target, document()));
  // The link points to a valid recovery point, so it can be refused only for being a link.
  fs::create_symlink(target, temp.path() / "link.json");
  EXPECT_FALSE(realtime::read_recovery_point(temp.path() / "link.json"));
  EXPECT_FALSE(realtime::read_recovery_point(temp.path() / "missing.json"));
  EXPECT_FALSE(realtime::read_recovery_point(temp.path()));
  std::ofstream(temp.path() / "big.json") << std::string(realtime::kMaxRecoveryPointBytes + 1, ' ');
  EXPECT_FALSE(realtime::read_recovery_point(temp.path() / "big.json"));
}

}  // namespace
