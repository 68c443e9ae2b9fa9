/*
 * Checks the login file kept per service address, and the step that decides whether a session is
 * written to disk at all. Store tests that touch the disk work in their own temporary folder and
 * look both at the returned result and at what is left in the folder. Loading has three outcomes
 * that are kept apart: an error, a success holding no login, and a success holding the saved text.
 * The save_login tests set LOCALAPPDATA before they create the client, then judge by the files
 * under that folder or by the captured log lines.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <vector>

#include "core/base/log.hpp"
#include "core/control/auth/save_login.hpp"
#include "core/control/control_client.hpp"
#include "core/control/login_store.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;
using control::LoginStore;

namespace {

const std::string kKey = "https://classroom.example.com/";

// Goes around the store to plant a file of an exact size. An existing file is truncated, and the
// unnamed stream closes at the end of the statement, so the bytes are written out before the
// caller loads them.
void write_file(const fs::path& path, std::size_t size) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'a');
}

// The iteration order of a folder is unspecified, so comparing the result with a list is firm only
// for a single entry.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(LoginStore, MissingFileIsNoLoginAndClearingItSucceeds) {
  TempFolder temp;
  LoginStore store(temp.path() / "login");
  auto loaded = store.load(kKey);
  // The outer check is about errors, the inner one about a login. A caller can thus tell "nothing
  // saved yet" from "could not be read".
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(*loaded);
  EXPECT_TRUE(store.clear(kKey));
}

TEST(LoginStore, SavesPrivatelyAndLeavesNoTemporaryFile) {
  TempFolder temp;
  // Neither level exists yet, so the first save has to create both.
  const fs::path folder = temp.path() / "PeluClass" / "login";
  LoginStore store(folder);
  ASSERT_TRUE(store.save(kKey, "first"));
  ASSERT_TRUE(store.save(kKey, "second"));
  EXPECT_EQ(store.load(kKey).value().value(), "second");
  // Comparing the whole listing is what would reveal a leftover temporary file. Two saves under
  // one key must leave exactly one name.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{LoginStore::file_name(kKey)});
  struct stat info {};
  ASSERT_EQ(stat((folder / LoginStore::file_name(kKey)).c_str(), &info), 0);
  // The mask removes the file type bits that st_mode also carries. The folder needs 0700 rather
  // than 0600, because its owner cannot enter it without the execute bit.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_TRUE(store.clear(kKey));
  EXPECT_FALSE(store.load(kKey).value());
}

TEST(LoginStore, FileNamesFollowTheAddress) {
  EXPECT_EQ(LoginStore::file_name(kKey), LoginStore::file_name(kKey));
  // These addresses differ only in the port, so the port must count towards the name.
  EXPECT_NE(LoginStore::file_name("http://localhost:8787/"),
            LoginStore::file_name("http://localhost:8788/"));
  const std::string name = LoginStore::file_name(kKey);
  // 64 characters plus the 5 of ".json" make 69.
  EXPECT_EQ(name.size(), 64u + 5u);
  EXPECT_TRUE(name.ends_with(".json"));
}

TEST(LoginStore, SizeLimits) {
  TempFolder temp;
  LoginStore store(temp.path());
  const fs::path file = temp.path() / LoginStore::file_name(kKey);
  // The limit is inclusive: kMaxBytes bytes load, one byte more is refused.
  write_file(file, LoginStore::kMaxBytes);
  EXPECT_EQ(store.load(kKey).value()->size(), LoginStore::kMaxBytes);
  write_file(file, LoginStore::kMaxBytes + 1);
  EXPECT_EQ(store.load(kKey).error().message, "Invalid login file");
  EXPECT_EQ(store.load(kKey).error().kind, "Other");

  const std::string too_big(LoginStore::kMaxBytes + 1, 'x');
  EXPECT_EQ(store.save(kKey, too_big).error().message, "Login file too large");
  // Size is tested before the folder: without a folder, oversized text still reports its size,
  // while the short "x" in WithoutFolder reports the missing directory.
  EXPECT_EQ(LoginStore(std::nullopt).save(kKey, too_big).error().message, "Login file too large");
  // The oversized file planted above is still in place, so this also shows that an invalid file
  // does not block saving a new login.
  EXPECT_TRUE(store.save(kKey, std::string(LoginStore::kMaxBytes, 'x')));
}

TEST(LoginStore, WithoutFolder) {
  LoginStore store(std::nullopt);
  EXPECT_EQ(store.load(kKey).error().message, "User data directory unavailable");
  EXPECT_EQ(store.save(kKey, "x").error().message, "User data directory unavailable");
  // Clearing fails here, although it succeeds when merely the file is missing.
  EXPECT_EQ(store.clear(kKey).error().message, "User data directory unavailable");
}

TEST(LoginStore, RefusesLinksAndFolders) {
  TempFolder temp;
  const fs::path secret = temp.path() / "secret";
  write_file(secret, 10);
  LoginStore store(temp.path() / "login");
  // Saving first creates the "login" folder, which the entries planted below need as their parent.
  ASSERT_TRUE(store.save(kKey, "x"));
  const fs::path entry = temp.path() / "login" / LoginStore::file_name(kKey);

  fs::remove(entry);
  // The target exists and holds only 10 bytes, so neither a missing file nor the size limit can
  // explain the refusal.
  fs::create_symlink(secret, entry);
  EXPECT_EQ(store.load(kKey).error().message, "Invalid login file");
  fs::remove(entry);
  fs::create_directory(entry);
  EXPECT_EQ(store.load(kKey).error().message, "Invalid login file");
  fs::remove(entry);
  ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
  EXPECT_EQ(store.load(kKey).error().message, "Invalid login file");  // would block
  fs::remove(entry);

  // A linked folder is refused for saving, and nothing lands behind the link.
  const fs::path elsewhere = temp.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, temp.path() / "linked");
  LoginStore linked(temp.path() / "linked");
  EXPECT_EQ(linked.save(kKey, "x").error().message, "Invalid login directory");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  write_file(temp.path() / "plain", 1);
  EXPECT_EQ(LoginStore(temp.path() / "plain").save(kKey, "x").error().message,
            "Invalid login directory");
}

// Collects log records as "target message" lines for as long as it lives. The sink holds a pointer
// to this object, so the destructor must replace the sink before the members go away.
class LogCapture {
 public:
  LogCapture() {
    base::log::set_sink([this](const base::log::Record& r) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(r.target) + " " + std::string(r.message));
    });
  }
  ~LogCapture() { base::log::set_sink({}); }
  std::vector<std::string> lines() {
    // The copy is made under the lock, so the caller can compare it while other threads still log.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(SaveLogin, WritesOnlyRenewableLoginsInTheFixedForm) {
  TempFolder temp;
  ScopedEnv local("LOCALAPPDATA", temp.path().string());
  auto client = control::ControlClient::create(kKey);
  ASSERT_TRUE(client);
  const fs::path folder = temp.path() / "PeluClass" / "login";
  // Pins down the path first; with a wrong path the "does not exist" checks below would pass
  // without proving anything.
  EXPECT_EQ(*client->login_store().folder(), folder);

  auto test_identity = control::LoginSession::for_access_token("t", 0);
  // Success does not mean that a file was written: a session that is not to be kept also succeeds,
  // and not even the folder is made.
  ASSERT_TRUE(control::auth::save_login(*client, test_identity));
  EXPECT_FALSE(fs::exists(folder));
  control::LoginSession email;
  email.issuer = std::string(control::kEmailIssuer);
  email.refresh = std::string(43, 'r');
  email.persist = false;
  ASSERT_TRUE(control::auth::save_login(*client, email));
  EXPECT_FALSE(fs::exists(folder));

  // Only this flag changes between the two calls, so it alone decides that the same session is now
  // written.
  email.persist = true;
  ASSERT_TRUE(control::auth::save_login(*client, email));
  // The text is compared whole, so key order and spacing count, and an empty client is still
  // written as "client":"".
  EXPECT_EQ(
      client->login_store().load(client->address_text()).value().value(),
      R"({"issuer":"urn:vizoziv:email","client":"","refresh":")" + std::string(43, 'r') + R"("})");
}

TEST(SaveLogin, UnwritableFolderLogsAndSucceeds) {
  // A plain file where the data folder should be: no folder can be made under it, even as root.
  TempFolder temp;
  std::ofstream(temp.path() / "not-a-folder") << "x";
  ScopedEnv local("LOCALAPPDATA", (temp.path() / "not-a-folder").string());
  auto client = control::ControlClient::create(kKey);
  control::LoginSession session;
  session.issuer = "https://id.example.com";
  session.refresh = "r";
  session.persist = true;
  LogCapture log;
  EXPECT_TRUE(control::auth::save_login(*client, session));
  // The list must match exactly, so a second log line from this call would fail the test too.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"core::control::auth Login persistence unavailable "
                                     "(NotADirectory); using in-memory session"});
}

}  // namespace
