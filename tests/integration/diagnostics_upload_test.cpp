// The diagnostics upload against the local classroom service: which files go, in which order,
// and what the markers remember.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/media_diagnostics/sending/upload.hpp"
#include "local_service.hpp"

namespace fs = std::filesystem;
using testing_support::LocalService;

namespace {

// Gives each test its own log folder, announced through WEXA_LOG_DIR, and a signed-in client.
// Tests fill the folder, run the upload, and compare the service's record with the .sent markers
// left beside the logs.
class DiagnosticsUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelu-upload-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends with
    // them.
    folder = mkdtemp(pattern.data());
    setenv("WEXA_LOG_DIR", folder.c_str(), 1);
    service.reset();
    client.emplace(*control::ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
  }
  void TearDown() override {
    unsetenv("WEXA_LOG_DIR");
    fs::remove_all(folder);
  }
  // Binary mode keeps the byte count equal to the string's length, which the sizes in the markers
  // depend on. An existing file is replaced.
  void write(const std::string& name, const std::string& content) {
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  // Gives an empty string for a file that does not exist.
  std::string read(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> uploaded_names() {
    std::vector<std::string> names;
    for (const auto& u : service.uploads()) names.push_back(u["name"]);
    return names;
  }
  bool upload() { return media_diagnostics::upload(*client, service.tenant(), "desk-1"); }
  std::string diagnostics_path() const {
    return "/v1/tenants/" + service.tenant() + "/diagnostics";
  }

  LocalService& service = LocalService::get();
  std::optional<control::ControlClient> client;
  fs::path folder;
};

// The timestamp leads the varying part of the name, so name order is also time order.
const std::string kFirst = "media-20250301T081530Z-11.jsonl";
const std::string kSecond = "media-20250302T081530Z-12.jsonl";
const std::string kThird = "media-20250303T081530Z-13.jsonl";

// Two files qualify. The others fail on prefix, extension, letter case, being a link, being a
// directory or being empty.
TEST_F(DiagnosticsUploadTest, SendsOnlyTheRecordersOwnFilesInNameOrder) {
  // Written before kFirst, so that creation order cannot pass for name order.
  write(kSecond, "{\"event\":\"second\"}\n");
  write(kFirst, "{\"event\":\"first\"}\n");
  write("notes.jsonl", "x\n");
  write("media-20250301T081530Z-14.JSONL", "x\n");
  write("b.txt", "x\n");
  write("secret", "do not send\n");
  fs::create_symlink(folder / "secret", folder / "media-20250304T081530Z-15.jsonl");
  fs::create_directory(folder / "media-20250305T081530Z-16.jsonl");
  write("media-20250306T081530Z-17.jsonl", "");
  upload();
  EXPECT_EQ(uploaded_names(), (std::vector<std::string>{kFirst, kSecond}));
  const auto uploads = service.uploads();
  EXPECT_EQ(uploads[0]["content"], "{\"event\":\"first\"}\n");
  EXPECT_EQ(uploads[0]["device"], "desk-1");
  // The marker holds the service's address and the size sent: 17 characters and a newline make 18.
  EXPECT_EQ(read("media-20250301T081530Z-11.sent"), client->address_text() + " 18");
  EXPECT_FALSE(fs::exists(folder / "media-20250306T081530Z-17.sent"));
  const auto requests = service.requests_to(diagnostics_path());
  ASSERT_EQ(requests.size(), 2u);
  // rfind with position 0 tests for a prefix; the encoded data after it is not compared.
  EXPECT_EQ(std::string(requests[0]["body"])
                .rfind(R"({"name":")" + kFirst + R"(","device":"desk-1","data":")", 0),
            0u);

  upload();  // nothing new
  EXPECT_EQ(service.requests_to(diagnostics_path()).size(), 2u);
  // The file grows from 18 to 35 bytes and no longer matches its marker, so it alone is sent
  // again.
  write(kFirst, "{\"event\":\"first\"}\n{\"event\":\"more\"}\n");
  upload();
  EXPECT_EQ(service.requests_to(diagnostics_path()).size(), 3u);
  EXPECT_EQ(read("media-20250301T081530Z-11.sent"), client->address_text() + " 35");
}

// A marker appears for an accepted file, so after a failure the refused file and those behind it
// remain unmarked.
TEST_F(DiagnosticsUploadTest, AFailedPostEndsTheRun) {
  write(kFirst, "1\n");
  write(kSecond, "2\n");
  write(kThird, "3\n");
  // The first POST reaches the service; the second is refused; the third is never tried.
  service.set_fault({{"path", diagnostics_path()}, {"status", 503}, {"skip", 1}});
  EXPECT_FALSE(upload());
  // The refused POST is logged too, which makes two requests but a single upload.
  EXPECT_EQ(service.requests_to(diagnostics_path()).size(), 2u);
  EXPECT_EQ(uploaded_names(), std::vector<std::string>{kFirst});
  EXPECT_TRUE(fs::exists(folder / "media-20250301T081530Z-11.sent"));
  EXPECT_FALSE(fs::exists(folder / "media-20250302T081530Z-12.sent"));
  EXPECT_FALSE(fs::exists(folder / "media-20250303T081530Z-13.sent"));
}

// A marker has one line per service, an address and a size. Lines for other services survive an
// update.
TEST_F(DiagnosticsUploadTest, MarkersKeepOtherServicesAndReadCrLf) {
  write(kFirst, "12345\n");  // 6 bytes
  const std::string me = client->address_text();
  write("media-20250301T081530Z-11.sent",
        "https://other.example/ 6\r\n" + me + " 3\r\nhttps://third.example/ 1");
  // This service's line says 3 but the file has 6 bytes, so it is sent. The rewrite moves that
  // line to the end and uses plain newlines.
  upload();
  EXPECT_EQ(read("media-20250301T081530Z-11.sent"),
            "https://other.example/ 6\nhttps://third.example/ 1\n" + me + " 6");
  // Four bytes, and the marker already says 4 for this service: the carriage return must not spoil
  // the match.
  write(kSecond, "123\n");
  write("media-20250302T081530Z-12.sent", "https://other.example/ 4\r\n" + me + " 4\r\n");
  service.reset();
  upload();
  EXPECT_TRUE(service.requests_to(diagnostics_path()).empty());
}

// A marker that is a link (planted in a shared log folder, say) is never written through.
TEST_F(DiagnosticsUploadTest, AMarkerThatIsALinkIsNotWrittenThrough) {
  write(kFirst, "1\n");
  write("victim", "keep me");
  fs::create_symlink(folder / "victim", folder / "media-20250301T081530Z-11.sent");
  EXPECT_TRUE(upload());
  EXPECT_EQ(uploaded_names(), std::vector<std::string>{kFirst});
  EXPECT_EQ(read("victim"), "keep me");
}

// Age is judged by modification time, not by the date in the name: eight days is too old, six is
// not. The times are set after writing, since a write would renew them.
TEST_F(DiagnosticsUploadTest, OnlyRecentFiles) {
  write(kFirst, "old\n");
  write(kSecond, "recent\n");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(folder / kFirst, now - std::chrono::hours(24 * 8));
  fs::last_write_time(folder / kSecond, now - std::chrono::hours(24 * 6));
  upload();
  EXPECT_EQ(uploaded_names(), std::vector<std::string>{kSecond});
}

// A bad tenant id is a failure, while a log folder that does not exist just means there is nothing
// to send, which counts as success.
TEST_F(DiagnosticsUploadTest, InvalidTenantOrNoFolderSendsNothing) {
  write(kFirst, "1\n");
  EXPECT_FALSE(media_diagnostics::upload(*client, "studio", "d"));
  unsetenv("WEXA_LOG_DIR");
  setenv("LOCALAPPDATA", (folder / "none").c_str(), 1);
  EXPECT_TRUE(upload());
  // TearDown does not clear this variable, so it is removed here before it can reach other tests.
  unsetenv("LOCALAPPDATA");
  EXPECT_TRUE(service.requests_to(diagnostics_path()).empty());
}

}  // namespace
