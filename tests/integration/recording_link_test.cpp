// A class recording once uploaded: listed once under its lesson, each entry with a signed link
// that serves the recording's bytes to anyone holding it until it expires, and to no one after.
#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../core/control/temp_folder.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/recordings/pending.hpp"
#include "core/control/recordings/store.hpp"
#include "core/control/service_address.hpp"
#include "local_service.hpp"

namespace {

namespace fs = std::filesystem;
namespace rec = control::recordings;
using control::ControlClient;
using control::Json;
using testing_support::LocalService;

class RecordingLink : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    service.reset();
    service.set_classroom();  // no class of an earlier case holds the lesson
    // Small parts, so that the link must put several back together in order.
    service.set_recording_switches(Json{{"partBytes", 256 * 1024}});
    auto session =
        client->request<Json>("POST", *control::tenant_path(service.tenant(), "sessions"),
                              Json{{"lessonId", lesson}, {"policy", Json::object()}});
    ASSERT_TRUE(session) << session.error();
    session_id = (*session)["id"];
  }

  // A recording of `size` bytes of the lesson's class, uploaded by the client's pending pass.
  std::string upload(std::uint64_t size, const std::string& stem, bool completes = true) {
    const fs::path record = temp.path() / session_id / (stem + ".json");
    fs::create_directories(record.parent_path());
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 131 + i / 4099 + stem.size());
    std::ofstream(rec::mp4_of(record), std::ios::binary) << bytes;
    local[stem] = bytes;
    std::ofstream(record) << Json{{"server", client->address_text()},
                                  {"tenantId", service.tenant()},
                                  {"classSessionId", session_id},
                                  {"startedAt", "2025-03-01T08:00:00+00:00"},
                                  {"endedAt", "2025-03-01T08:45:00+00:00"}}
                                 .dump();
    auto passed = rec::upload_pending(*client, temp.path(), nullptr, nullptr);
    if (completes) {
      EXPECT_TRUE(passed && *passed == 1);
    }
    return (*rec::read_record(record))["recordingId"];
  }

  std::vector<Json> listed() {
    auto list = rec::list_lesson_recordings(*client, service.tenant(), lesson);
    EXPECT_TRUE(list) << list.error();
    return list ? *list : std::vector<Json>{};
  }

  // A GET of the link as anyone would send it: no sign-in.
  httplib::Result fetch(const std::string& url) {
    httplib::Client plain("127.0.0.1", service.port());
    return plain.Get(url.substr(service.origin().size()));
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
  TempFolder temp;
  const std::string lesson = "3b9f0c1e-7d2a-4e5b-8c6d-0f1e2a3b4c5d";
  std::string session_id;
  std::map<std::string, std::string> local;
};

TEST_F(RecordingLink, ACompletedRecordingIsListedOnceAndItsLinkServesItsBytes) {
  const std::string id = upload(700 * 1024 + 3, "20250301T080000Z");
  // Uploaded again by a second pass: still one entry.
  EXPECT_EQ(*rec::upload_pending(*client, temp.path(), nullptr, nullptr), 0u);
  const std::vector<Json> entries = listed();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["recordingId"], id);
  const std::string url = entries[0]["url"];
  EXPECT_TRUE(url.starts_with(service.origin() + "/store/recordings/" + id + "/file?")) << url;
  auto answer = fetch(url);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body.size(), local["20250301T080000Z"].size());
  EXPECT_TRUE(answer->body == local["20250301T080000Z"]);
}

TEST_F(RecordingLink, ALinkServesOnlyItsOwnRecordingUntilItExpires) {
  const std::string first = upload(300 * 1024, "20250301T080000Z");
  const std::string second = upload(10, "20250301T090000Z");
  const std::vector<Json> entries = listed();
  ASSERT_EQ(entries.size(), 2u);
  std::map<std::string, std::string> urls;
  for (const Json& e : entries) urls[e["recordingId"]] = e["url"];
  EXPECT_EQ(fetch(urls[second])->body, local["20250301T090000Z"]);

  struct Case {
    const char* name;
    std::string url;
  };
  std::string other = urls[first];
  other.replace(other.find(first), first.size(), second);  // the first's signature, the second
  std::string later = urls[first];
  const auto expires = later.find("expires=") + 8;
  later.replace(expires, later.find('&') - expires, "99999999999");
  std::string unsigned_url = urls[first].substr(0, urls[first].find("&signature"));
  service.set_recording_switches(Json{{"linkSeconds", -5}});
  const std::string expired = listed()[0]["url"];
  const std::vector<Case> refused = {{"another recording", other},
                                     {"a later expiry", later},
                                     {"no signature", unsigned_url},
                                     {"expired", expired}};
  for (const Case& c : refused) {
    auto answer = fetch(c.url);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, 403) << c.name;
    EXPECT_EQ(answer->body.find(local["20250301T080000Z"].substr(0, 64)), std::string::npos);
  }
}

TEST_F(RecordingLink, ARecordingWhoseCompletionIsRefusedIsNotListed) {
  service.set_recording_switches(Json{{"partBytes", 256 * 1024}, {"completeStatus", 503}});
  const fs::path record = temp.path() / session_id / "20250301T080000Z.json";
  (void)upload(1000, "20250301T080000Z", false);
  EXPECT_NE((*rec::read_record(record))["uploaded"], true);
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(service.recordings()["completes"], 1);
}

}  // namespace
