/*
 * Checks how RTC credentials are put together from a dotenv file and the environment, and how a
 * user signature is made, opened or refused. The fixture points the loader at a file in a
 * temporary folder, clears the TRTC variables and fixes the clock, so a test sees just what it
 * writes or sets. Signatures given from outside are built by packed_sig from sig_document; those
 * the library makes are read back with open_user_sig. Refusals are compared by their exact
 * message. The user id rule and the dotenv syntax are tested separately, without the fixture.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "core/base/json.hpp"
#include "core/rtc_auth/credentials.hpp"
#include "core/rtc_auth/dotenv.hpp"
#include "core/rtc_auth/user_sig.hpp"
#include "temp_folder.hpp"

namespace {

using base::json::Json;

// Unix time in seconds; the fixture's clock counts milliseconds, hence the factor of 1000 there.
constexpr std::int64_t kNow = 1'800'000'000;

// A signature as another tool makes it: any document, zlib, the SDK's Base64.
std::string packed_sig(const Json& document) {
  const std::string text = base::json::dump(document);
  // compressBound gives the worst case, so compress2 can't run out of room. It writes the real
  // length back into size, and the resize then cuts off the unused zero bytes, which would
  // otherwise be encoded as well.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 6);
  packed.resize(size);
  // The standard Base64 alphabet with '*' for '+' and '-' for '/'; padding is '_' instead of '='.
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
  std::string out;
  std::size_t i = 0;
  // Without the cast a byte above 127 could be negative as a char and spill sign bits over its
  // neighbours in the shifts.
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(packed[at]); };
  // Three bytes make 24 bits, read as four six-bit digits from the top. Bytes 78 9C 01 (hex) give
  // 30, 9, 48 and 1, which is "eJwB".
  for (; i + 2 < packed.size(); i += 3) {
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  // One byte left over fills two digits and takes two pads; two bytes fill three digits and take
  // one.
  if (packed.size() - i == 1) {
    const unsigned v = byte(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "__";
  } else if (packed.size() - i == 2) {
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '_';
  }
  return out;
}

// expire is a lifetime in seconds counted from time, not a moment.
Json sig_document(std::int64_t time, std::int64_t expire) {
  return Json{{"TLS.ver", "2.0"}, {"TLS.identifier", "ling_01"}, {"TLS.sdkappid", 1400000001},
              {"TLS.time", time}, {"TLS.expire", expire},        {"TLS.sig", "AAAA"}};
}

class Credentials : public ::testing::Test {
 protected:
  // Variables set on the machine would win over the file. The guards are held in a member so that
  // they last for the whole test, not just for SetUp.
  void SetUp() override {
    for (const char* key : {"TRTC_SDK_APP_ID", "TRTC_SECRET_KEY", "TRTC_USER_ID", "TRTC_USER_SIG",
                            "TRTC_PRIVATE_MAP_KEY"})
      cleared_.emplace_back(std::make_unique<ScopedEnv>(key, std::nullopt));
  }
  // Each call replaces the whole file, and the temporary stream closes at the end of the
  // statement, before a load reads it. Binary mode keeps "\n" one byte, which the size test relies
  // on.
  void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::expected<rtc_auth::RtcCredentials, std::string> load() {
    return rtc_auth::load_credentials(clock_);
  }

  // Declaration order matters: file_ is built from folder_, and named_ from file_.
  TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / ".env";
  ScopedEnv named_{"WEXA_TRTC_ENV", file_.string()};
  std::vector<std::unique_ptr<ScopedEnv>> cleared_;
  base::ManualClock clock_{kNow * 1000};
};

// No file exists at the first load, and that alone is no error. 4294967296 is 2^32, one more than
// 32 bits hold.
TEST_F(Credentials, NothingGivenWantsAnAppId) {
  EXPECT_EQ(load().error(), "缺少有效 TRTC_SDK_APP_ID");
  write("TRTC_SDK_APP_ID=0\n");
  EXPECT_EQ(load().error(), "缺少有效 TRTC_SDK_APP_ID");
  write("TRTC_SDK_APP_ID=4294967296\n");
  EXPECT_EQ(load().error(), "缺少有效 TRTC_SDK_APP_ID");
}

TEST_F(Credentials, FileSizeLimit) {
  // The filler follows a '#', so the parser sees a comment. With 37 bytes of head, 65498 of filler
  // and a newline the file is exactly at the limit; one more newline is refused.
  const std::string head = "TRTC_SDK_APP_ID=7\nTRTC_SECRET_KEY=k\n#";
  std::string text =
      head + std::string(rtc_auth::kMaxCredentialsFile - head.size() - 1, 'x') + "\n";
  ASSERT_EQ(text.size(), 65'536u);
  write(text);
  EXPECT_TRUE(load().has_value());
  write(text + "\n");
  EXPECT_EQ(load().error(), "凭证文件超过 64 KB");
}

TEST_F(Credentials, BadLineAndMissingFile) {
  write("TRTC_SDK_APP_ID=7\nthis is not a line\n");
  EXPECT_EQ(load().error(), ".env 格式错误");
  std::filesystem::remove(file_);
  ScopedEnv app("TRTC_SDK_APP_ID", " 7 ");
  ScopedEnv key("TRTC_SECRET_KEY", "k");
  EXPECT_EQ(load()->sdk_app_id, 7u);  // the environment alone suffices
}

TEST_F(Credentials, EnvironmentWinsOverFile) {
  // Sources are merged key by key: the app id comes from the environment, the secret still from
  // the file.
  write("TRTC_SDK_APP_ID=5\nTRTC_SECRET_KEY=\"from file\"\n");
  ScopedEnv app("TRTC_SDK_APP_ID", "+42");
  EXPECT_EQ(load()->sdk_app_id, 42u);
}

TEST_F(Credentials, MadeSignatureDecodesToTheOrderedDocument) {
  write("TRTC_SDK_APP_ID= 1400000001 \nTRTC_SECRET_KEY=' s3cret '\nTRTC_PRIVATE_MAP_KEY=pmk\n");
  auto made = load();
  ASSERT_TRUE(made) << made.error();
  // With no user id given one is made: "pelu_" and 16 more characters.
  EXPECT_EQ(made->user_id.size(), 21u);
  EXPECT_TRUE(made->user_id.starts_with("pelu_"));
  EXPECT_TRUE(rtc_auth::valid_user_id(made->user_id));
  // The map key in the file is dropped when the signature is made here; with a given signature it
  // is kept, as a later test shows.
  EXPECT_EQ(made->private_map_key, "");
  auto document = rtc_auth::open_user_sig(made->user_sig);
  ASSERT_TRUE(document) << document.error();
  std::vector<std::string> keys;
  for (const auto& [key, value] : document->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"TLS.ver", "TLS.identifier", "TLS.sdkappid", "TLS.time",
                                            "TLS.expire", "TLS.sig"}));
  EXPECT_EQ((*document)["TLS.expire"], 3600);
  EXPECT_EQ((*document)["TLS.time"], kNow);
  EXPECT_EQ((*document)["TLS.identifier"], made->user_id);
  // The digest of the trimmed key over the four lines.
  const std::string again = rtc_auth::make_user_sig("s3cret", made->user_id, 1400000001,
                                                    static_cast<std::uint64_t>(kNow), 3600);
  EXPECT_EQ(again, made->user_sig);
}

TEST_F(Credentials, KnownDigest) {
  // HMAC-SHA256("key", the four lines) computed independently.
  auto document = rtc_auth::open_user_sig(rtc_auth::make_user_sig("key", "u", 1, 2, 3));
  ASSERT_TRUE(document);
  EXPECT_EQ(base::json::dump(*document),
            R"({"TLS.ver":"2.0","TLS.identifier":"u","TLS.sdkappid":1,"TLS.time":2,)"
            R"("TLS.expire":3,"TLS.sig":")" +
                std::string("KQZ1Ib3X2XUXISjQAI5FY4Khh2vrmflbskFhB7CHo6I=") + "\"}");
}

TEST_F(Credentials, GivenSignatureExpiry) {
  // A blank secret counts as none, so the given signature is used.
  write("TRTC_SDK_APP_ID=1400000001\nTRTC_SECRET_KEY=   \nTRTC_USER_ID=ling_01\n");
  // Issued 100 seconds ago, a lifetime of 130 leaves 30 seconds and is refused; 131 leaves 31 and
  // passes.
  ScopedEnv sig("TRTC_USER_SIG", packed_sig(sig_document(kNow - 100, 130)));
  EXPECT_EQ(load().error(), "UserSig 已过期，请更新 .env");
  ScopedEnv fresh("TRTC_USER_SIG", packed_sig(sig_document(kNow - 100, 131)));
  ScopedEnv pmk("TRTC_PRIVATE_MAP_KEY", "pmk");
  auto given = load();
  ASSERT_TRUE(given) << given.error();
  EXPECT_EQ(given->user_id, "ling_01");
  EXPECT_EQ(given->user_sig, packed_sig(sig_document(kNow - 100, 131)));
  EXPECT_EQ(given->private_map_key, "pmk");
}

TEST_F(Credentials, GivenSignatureRefusals) {
  write("TRTC_SDK_APP_ID=1400000001\n");
  const std::string good = packed_sig(sig_document(kNow, 600));
  struct Case {
    std::optional<std::string> user, sig;
    std::string_view error;
  };
  Json wrong_app = sig_document(kNow, 600);
  wrong_app["TLS.sdkappid"] = "1400000001";
  const std::string huge = packed_sig(Json{{"pad", std::string(70'000, 'a')}});
  // The cases run from the user id, through decoding and unpacking, to the match. "AAAA" is sound
  // Base64 but no zlib stream, the huge document is small until unpacked, and an app id held as a
  // string doesn't match the number.
  const Case cases[] = {
      {std::string(33, 'a'), good, "缺少有效 TRTC_USER_ID"},
      {"ling.01", good, "缺少有效 TRTC_USER_ID"},
      {"ling 01", good, "缺少有效 TRTC_USER_ID"},
      {std::nullopt, good, "缺少有效 TRTC_USER_ID"},
      {"ling_01", std::nullopt, "请配置 TRTC_SECRET_KEY 或短期 UserSig"},
      {"ling_01", "%%%", "UserSig 格式无效"},
      {"ling_01", "AAAA", "UserSig 解压失败"},
      {"ling_01", huge, "UserSig 过大"},
      {"ling_01", packed_sig(Json::array()), "UserSig 与 AppID / UserID 不匹配"},
      {"ling_01", packed_sig(wrong_app), "UserSig 与 AppID / UserID 不匹配"},
      {"ling_02", good, "UserSig 与 AppID / UserID 不匹配"},
  };
  for (const auto& c : cases) {
    ScopedEnv user("TRTC_USER_ID", c.user);
    ScopedEnv sig("TRTC_USER_SIG", c.sig);
    EXPECT_EQ(load().error(), c.error) << c.user.value_or("(none)");
  }
}

TEST(ValidUserId, Table) {
  EXPECT_FALSE(rtc_auth::valid_user_id(""));
  // Exactly 32 characters, the longest id allowed; the next line has 33.
  EXPECT_TRUE(rtc_auth::valid_user_id("aZ09-_aZ09-_aZ09-_aZ09-_aZ09-_aZ"));
  EXPECT_FALSE(rtc_auth::valid_user_id("aZ09-_aZ09-_aZ09-_aZ09-_aZ09-_aZ0"));
  EXPECT_FALSE(rtc_auth::valid_user_id("a.b"));
  EXPECT_FALSE(rtc_auth::valid_user_id("\xe4\xb8\xad"));
}

TEST(Dotenv, Syntax) {
  // Single quotes keep everything literally, double quotes decode escapes, and neither expands
  // variables. A '#' after a space starts a comment but one inside a word doesn't, and the last
  // assignment of a key wins.
  auto keys = rtc_auth::parse_dotenv(
      "# comment\n\nA=1\nexport B = two words  # note\nC='$A $(rm -rf x)'\n"
      "D=\"line\\nnext \\\"q\\\" ${A}\"\nA=last\nE=\nF=a#b\n");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->at("A"), "last");
  EXPECT_EQ(keys->at("B"), "two words");
  EXPECT_EQ(keys->at("C"), "$A $(rm -rf x)");
  EXPECT_EQ(keys->at("D"), "line\nnext \"q\" ${A}");
  EXPECT_EQ(keys->at("E"), "");
  EXPECT_EQ(keys->at("F"), "a#b");
  // In turn: no '=', no name, a name starting with a digit, two unclosed quotes, text after a
  // closing quote, and a quote inside a bare value.
  for (const char* bad : {"A", "=1", "1A=2", "A='open", "A=\"open", "A='x' y", "A=b'c"})
    EXPECT_FALSE(rtc_auth::parse_dotenv(bad)) << bad;
}

}  // namespace
