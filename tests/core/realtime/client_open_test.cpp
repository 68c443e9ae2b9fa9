// Opening a realtime client: the signed identity, the starting document and named reads.
#include "core/realtime/client/client.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "../control/temp_folder.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/recovery.hpp"
#include "join_fixture.hpp"

namespace {

using base::json::Json;
using realtime::client::RealtimeClient;

Json J(std::string_view text) {
  return base::json::parse(text).value();
}

// Each test gets its own temporary folder, class key and manual clock. Clients are opened through
// open, which joins the session with a prepared answer, and the results are read back from the
// client's shared document.
class OpenTest : public ::testing::Test {
 protected:
  OpenTest()
      : control(*control::ControlClient::create("https://class.example/")),
        clock(test::kNowMs, 50'000) {}

  // The options carry a pointer to the fixture's clock, so a client must not be used after the
  // fixture is gone.
  realtime::client::OpenOptions options(bool manual = true) const {
    return {&clock, folder.path() / "recovery", manual};
  }
  // The default nullptr becomes JSON null, which stands for having no cloud checkpoint.
  std::expected<RealtimeClient, std::string> open(const Json& answer,
                                                  const Json& checkpoint = nullptr) {
    return RealtimeClient::open(control, "ten", "v1/tenants/ten/sessions/s", answer, checkpoint,
                                options());
  }
  // The path is built from the same address, tenant, room and participant that the client opens
  // with. If one of them differed, the client would look elsewhere and the local file would go
  // unnoticed.
  std::filesystem::path recovery_file(const std::string& participant = "p-teacher") const {
    return realtime::recovery_point_path(folder.path() / "recovery", control.address_text(), "ten",
                                         test::kRoom, participant);
  }
  // A valid document of the class at `sequence`, marked with where it came from.
  Json document_at(std::uint64_t sequence, const std::string& source) const {
    // Starting from the join snapshot keeps the document valid for this room. The extra "source"
    // key is absent from a plain snapshot, so it shows which candidate the client picked.
    Json doc = realtime::document::from_snapshot(test::join_answer(key)["snapshot"]).value();
    doc["sequence"] = std::to_string(sequence);
    doc["source"] = source;
    return doc;
  }
  void write_local(const std::string& text) const {
    std::filesystem::create_directories(recovery_file().parent_path());
    // Binary mode keeps the byte count exact, which the size limit test depends on. The temporary
    // stream closes at the end of the statement, so the file is complete before a client reads it.
    std::ofstream(recovery_file(), std::ios::binary) << text;
  }
  // Reads the current version inside the with callback and copies it out as JSON. The result is
  // null when no version has been published.
  static Json shared_document(const RealtimeClient& client) {
    Json out;
    client.clone_core().document->with([&](auto& version) {
      if (version) out = version->to_json();
    });
    return out;
  }

  control::ControlClient control;
  base::ManualClock clock;
  TempFolder folder;
  test::ClassKey key;
};

// Returns only the payload of a signed envelope. Put into another envelope, it sits beside a
// signature made for different content.
std::string with_payload(const test::ClassKey& key, const Json& payload) {
  return test::envelope(key, payload.dump())["payload"];
}

// Each case breaks one part of a good answer and names the exact error, which also fixes the stage
// at which opening stops. Malformed keys and payloads have errors of their own, while a failed
// signature or a mismatched claim gives the general verification error.
TEST_F(OpenTest, RefusesEveryBrokenAnswerAndLeavesNothingBehind) {
  const test::ClassKey other;
  std::array<std::uint8_t, 31> short_key{};
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"no key", [](Json& a) { a.erase("publicKey"); }, "缺少同步身份公钥"},
      {"key not text", [](Json& a) { a["publicKey"] = 7; }, "缺少同步身份公钥"},
      {"key of 31 bytes", [&](Json& a) { a["publicKey"] = base::encode_base64(short_key); },
       "同步身份验证失败"},
      {"key without padding",
       [&](Json& a) {
         std::string text = base::encode_base64(short_key);  // 31 bytes: one "=" due
         // Cutting one character leaves a length that is not a multiple of four, so the key is
         // refused as text before its byte count matters.
         a["publicKey"] = text.substr(0, text.size() - 1);
       },
       "同步身份公钥无效"},
      {"key with surplus padding", [&](Json& a) { a["publicKey"] = key.public_text() + "=="; },
       "同步身份公钥无效"},
      {"key with non-zero trailing bits",
       [&](Json& a) {
         // 32 bytes end in one character and "=": that character's two low bits are unused.
         static const std::string alphabet =
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
         std::string text = key.public_text();
         char& last = text[text.size() - 2];
         // Setting the lowest bit of the character's index changes only an unused bit: "E" at
         // index 4 would become "F" at 5. A lenient decoder would return the same 32 bytes, so
         // this case requires strict decoding.
         last = alphabet[alphabet.find(last) | 1];
         a["publicKey"] = text;
       },
       "同步身份公钥无效"},
      {"no payload", [](Json& a) { a["identity"].erase("payload"); }, "缺少同步身份"},
      {"payload not Base64", [](Json& a) { a["identity"]["payload"] = "###"; }, "同步身份无效"},
      {"payload not JSON",
       [](Json& a) { a["identity"]["payload"] = base::encode_base64(std::string_view("{x")); },
       "同步身份无效"},
      {"no media epoch", [](Json& a) { a["snapshot"]["mediaPlan"].erase("mediaEpoch"); },
       "缺少媒体会话"},
      {"signed by another key",
       [&](Json& a) { a["identity"] = test::envelope(other, test::identity_payload().dump()); },
       "同步身份验证失败"},
      {"payload changed after signing",
       [&](Json& a) {
         // Only the payload is swapped; the signature from the original answer stays and no longer
         // matches.
         a["identity"]["payload"] = with_payload(other, test::identity_payload("student"));
       },
       "同步身份验证失败"},
      {"no sender",
       [&](Json& a) {
         Json p = test::identity_payload();
         p.erase("sender");
         // The altered payload is signed again with the right key, so the signature holds and only
         // the missing sender can cause the refusal. The cases below do the same.
         a["identity"] = test::envelope(key, p.dump());
       },
       "同步身份验证失败"},
      {"expired",
       [&](Json& a) {
         Json p = test::identity_payload();
         // expires is in seconds while the clock is in milliseconds, hence the division; the
         // identity ran out one second ago.
         p["expires"] = test::kNowMs / 1000 - 1;
         a["identity"] = test::envelope(key, p.dump());
       },
       "同步身份验证失败"},
      {"foreign room",
       [&](Json& a) {
         Json p = test::identity_payload();
         p["room"] = "another-room";
         a["identity"] = test::envelope(key, p.dump());
       },
       "同步身份验证失败"},
      {"wrong epoch", [](Json& a) { a["snapshot"]["mediaPlan"]["mediaEpoch"] = "epoch-2"; },
       "同步身份验证失败"},
      {"room not text",
       [&](Json& a) {
         Json p = test::identity_payload();
         p["room"] = 5;
         a["identity"] = test::envelope(key, p.dump());
         // The session id is changed to 5 as well, so the two rooms still match. The refusal
         // therefore comes from the type of the room and has its own error.
         a["snapshot"]["session"]["id"] = 5;
       },
       "课堂编号无效"},
      {"no lease term",
       [&](Json& a) {
         Json p = test::identity_payload();
         p["connection"].erase("leaseTerm");
         a["identity"] = test::envelope(key, p.dump());
       },
       "同步身份无效"},
  };
  for (const Case& c : cases) {
    Json answer = test::join_answer(key);
    c.change(answer);
    auto client = open(answer);
    ASSERT_FALSE(client) << c.name;
    EXPECT_EQ(client.error(), c.error) << c.name;
    // A refused answer must not even create the recovery folder. All cases share one folder, so
    // this check also covers the cases before it.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "recovery")) << c.name;
  }
  // The unbroken answer opens.
  EXPECT_TRUE(open(test::join_answer(key)));
}

TEST_F(OpenTest, RefusesACloudCheckpointOfAnotherRoomEvenWithAValidLocalFile) {
  // The local document is valid and, at 9 against 3, newer than the cloud one. It would win the
  // comparison, yet a bad checkpoint must stop the opening instead of being passed over.
  write_local(document_at(9, "local").dump());
  Json foreign = document_at(3, "cloud");
  foreign["room"] = "another-room";
  auto client = open(test::join_answer(key), foreign);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error(), "云端课堂恢复点无效，请勿创建空白课堂覆盖");
  // The right room is not enough: a checkpoint without its receipts is refused too.
  Json broken = document_at(3, "cloud");
  broken.erase("receipts");
  EXPECT_FALSE(open(test::join_answer(key), broken));
}

TEST_F(OpenTest, ChoosesTheNewestStartingDocumentWithTiesToTheLocalFile) {
  struct Case {
    const char* name;
    // An empty value means that this source does not exist in the case.
    std::optional<std::uint64_t> cloud;
    std::optional<std::uint64_t> local;
    const char* source;  // nullptr: the join snapshot
  };
  for (const Case& c : std::initializer_list<Case>{
           {"snapshot only", {}, {}, nullptr},
           {"cloud only", 5, {}, "cloud"},
           {"local only", {}, 2, "local"},
           {"local newer", 5, 6, "local"},
           {"tie", 5, 5, "local"},
           {"local older", 5, 4, "cloud"},
       }) {
    // The folder is shared by the whole loop, so the previous case's file, including anything the
    // client wrote, must go first.
    std::filesystem::remove_all(folder.path() / "recovery");
    if (c.local) write_local(document_at(*c.local, "local").dump());
    auto client = open(test::join_answer(key), c.cloud ? document_at(*c.cloud, "cloud") : Json());
    ASSERT_TRUE(client) << c.name << ": " << client.error();
    const Json doc = shared_document(*client);
    // A missing "source" reads as null, which is what the snapshot case expects.
    EXPECT_EQ(doc.value("source", Json()), c.source ? Json(c.source) : Json()) << c.name;
  }
}

TEST_F(OpenTest, ReadsALocalFileOfExactly8MiBAndIgnoresOneByteMore) {
  const std::string text = document_at(4, "local").dump();
  for (const auto& [size, read] : {std::pair{realtime::kMaxRecoveryPointBytes, true},
                                   std::pair{realtime::kMaxRecoveryPointBytes + 1, false}}) {
    // The padding changes the length but not the JSON, so the size alone decides whether the file
    // is read.
    write_local(text + std::string(size - text.size(), ' '));  // white space after the value
    ASSERT_EQ(std::filesystem::file_size(recovery_file()), size);
    auto client = open(test::join_answer(key));
    ASSERT_TRUE(client);
    EXPECT_EQ(shared_document(*client).contains("source"), read) << size;
  }
}

TEST_F(OpenTest, IgnoresBrokenLocalFilesSilently) {
  // The texts are broken JSON, valid JSON without the required shape, and a good document with a
  // stray key inserted after its eighth character. Each is treated as if there were no file, in
  // contrast to a bad cloud checkpoint, which is an error.
  for (const std::string& text : {std::string("{not json"), J(R"({"room": "x"})").dump(),
                                  document_at(1, "local").dump().replace(8, 0, "\"zz\":")}) {
    write_local(text);
    auto client = open(test::join_answer(key));
    ASSERT_TRUE(client) << text.substr(0, 40);
    EXPECT_FALSE(shared_document(*client).contains("source"));
  }
  std::filesystem::remove(recovery_file());
  std::filesystem::create_directory(recovery_file());  // a folder in the file's place
  EXPECT_TRUE(open(test::join_answer(key)));
}

TEST_F(OpenTest, SetsTheStateAndAddsTheOwnParticipant) {
  // A student identity makes the connection id, the role and the participant entry differ from the
  // teacher default used elsewhere.
  auto client = open(test::join_answer(key, test::identity_payload("student", "p-student")));
  ASSERT_TRUE(client) << client.error();
  const realtime::client::RealtimeState state = client->state();
  EXPECT_EQ(state.connection_id, "conn-p-student");
  EXPECT_EQ(state.lease_term, "3");
  EXPECT_TRUE(state.is_open);
  EXPECT_FALSE(state.is_closed);
  EXPECT_EQ(state.participant, J(R"({"id": "p-student", "role": "student"})"));
  EXPECT_EQ(shared_document(*client)["participants"],
            J(R"([{"id": "p-student", "role": "student"}])"));
  // Closing must raise the revision, so that a reader comparing revisions notices the change.
  const std::uint64_t revision = state.revision;
  client->close();
  EXPECT_TRUE(client->state().is_closed);
  EXPECT_FALSE(client->state().is_open);
  EXPECT_GT(client->state().revision, revision);
}

TEST_F(OpenTest, ReadsNamedPartsOfTheDocument) {
  // The document goes in as the cloud checkpoint; with no local file present it becomes the
  // starting document.
  Json doc = document_at(3, "cloud");
  // The data covers each kind of answer: m1 has a stored view and m2 has none, s2 has ink content
  // and s1 has none, and "gone" exists only under removed.
  doc["scene"]["materials"] = J(R"([{"id": "m1", "kind": "pdf", "pdfView": {"revision": "4"}},
                                    {"id": "m2", "kind": "image"}])");
  doc["scene"]["ink"] = J(R"([{"id": "s1"}, {"id": "s2"}])");
  doc["inkContent"] = J(R"({"s2": [{"points": []}]})");
  doc["removed"] = J(R"({"gone": {"kind": "material"}})");
  auto client = open(test::join_answer(key), doc);
  ASSERT_TRUE(client) << client.error();
  struct Case {
    const char* path;
    const char* answer;  // JSON, or nullptr with an error
    const char* error;
  };
  // A stroke without content still answers, with null points. Missing objects get an error worded
  // for the resource asked for, while an incomplete path or an unknown suffix counts as an unknown
  // resource.
  for (const Case& c : std::initializer_list<Case>{
           {"materials/m2", R"({"id": "m2", "kind": "image"})", ""},
           {"materials/gone", nullptr, "素材已移除"},
           {"ink/s1", R"({"head": {"id": "s1"}, "points": null})", ""},
           {"ink/s2", R"({"head": {"id": "s2"}, "points": [{"points": []}]})", ""},
           {"ink/s3", nullptr, "笔迹已删除"},
           {"materials/m1/view", R"({"revision": "4"})", ""},
           {"materials/gone/view", nullptr, "PDF 已移除"},
           {"materials/gone/courseware", nullptr, "课件已移除"},
           {"scene/x", nullptr, "未知同步资源"},
           {"materials", nullptr, "未知同步资源"},
           {"materials/m1/other", nullptr, "未知同步资源"},
           {"", nullptr, "未知同步资源"},
       }) {
    auto read = client->read_resource(c.path);
    if (c.answer != nullptr) {
      ASSERT_TRUE(read) << c.path << ": " << read.error();
      EXPECT_EQ(*read, J(c.answer)) << c.path;
    } else {
      ASSERT_FALSE(read) << c.path;
      EXPECT_EQ(read.error(), c.error) << c.path;
    }
  }
  // m2 stores neither courseware nor a view, yet both reads succeed: the first gives an object and
  // the second a view carrying the instance id.
  auto courseware = client->read_resource("materials/m2/courseware");
  ASSERT_TRUE(courseware);
  EXPECT_TRUE(courseware->is_object());
  auto view = client->read_resource("materials/m2/view");
  ASSERT_TRUE(view);
  EXPECT_EQ((*view)["instanceId"], "m2");
  // "scene" right after open is the published scene with its receipt times.
  auto scene = client->read_resource("scene");
  ASSERT_TRUE(scene);
  EXPECT_EQ((*scene)["materials"].size(), 2u);
  EXPECT_TRUE(scene->contains("serverTime"));
  EXPECT_EQ((*scene)["_serverAtReceiptMs"], test::kNowMs);
}

// Closing and destroying the client must each end its threads. This is the one test here that
// opens with manual set to false.
TEST_F(OpenTest, ThreadsEndAfterCloseOrDrop) {
  for (const bool drop : {false, true}) {
    auto client = RealtimeClient::open(control, "ten", "v1/tenants/ten/sessions/s",
                                       test::join_answer(key), nullptr, options(false));
    ASSERT_TRUE(client) << client.error();
    // Taken before the client goes away, because after a drop there is no client left to ask. If a
    // thread failed to end, the wait below would block and hang the test.
    const auto done = client->threads_done();
    if (drop) {
      // Assigning an error to the expected destroys the client it held.
      client = std::unexpected(std::string("dropped"));
    } else {
      client->close();
    }
    done->wait();  // both threads counted down
    SUCCEED();
  }
}

// Pins the file name for fixed inputs. If the name were derived differently, recovery files
// already on disk would no longer be found.
TEST(RecoveryPath, HashesAddressTenantRoomAndParticipant) {
  EXPECT_EQ(realtime::recovery_point_path("/r", "https://class.example/", "ten", "room", "p1"),
            std::filesystem::path(
                "/r/5c469ccc4f900a68463ed718b96d8fdd66dd2fa7cc3b2d37bad74264cf517407.json"));
}

}  // namespace
