// The media credentials operation's checks of a grant that has read: first the match with the
// session and plan, then the relay, then the expiry text, then its distance from the clock.
#include "core/model/service/grant_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/rfc3339.hpp"
#include "samples.hpp"

namespace model::service {
namespace {

// The tests compare these texts exactly, so a refusal reworded in the checks must be reworded
// here. kBadTicket covers the relay key too; kBadExpiry is for a time that cannot be read,
// kExpired for one outside the window.
constexpr std::string_view kMismatch = "媒体凭证与当前课堂不一致";
constexpr std::string_view kBadAddress = "事件中转地址无效";
constexpr std::string_view kBadTicket = "事件中转票据无效";
constexpr std::string_view kBadExpiry = "媒体凭证期限无效";
constexpr std::string_view kExpired = "媒体凭证已过期或期限异常";

constexpr std::int64_t kNow = 1'766'311'200'000;  // 2025-12-21T10:00:00Z

const GrantExpectation kExpected{"s1", "p1", "5", "vu_1", "room-1"};

// Passes the checks against kExpected, with no relay and 60 s left at kNow, so a test that changes
// one part can lay a refusal to that part.
Grant good_grant() {
  Grant g;
  g.provider = "trtc";
  g.class_session_id = "s1";
  g.participant_id = "p1";
  g.media_epoch = "5";
  g.app_id = "1400000001";
  g.vendor_user_id = "vu_1";
  g.provider_room_id = "room-1";
  g.token = "tok";
  g.private_map_key = "pmk";
  g.expires_at = base::rfc3339::format_utc(kNow + 60'000);
  g.room_protection = "advanced";
  return g;
}

RelayFields good_relay() {
  return RelayFields{{}, "127.0.0.1:47001", samples::kTicket, samples::kKey};
}

// For example, 73 bytes give 25 groups, 100 characters ending in two padding signs, and 74 bytes
// give 100 ending in one. Sizes 31 to 33 all come to 44 characters, so only the padding tells such
// keys apart.
std::string base64_of(std::size_t bytes) {
  // Zero bytes encode as "A"; the padding follows from the length.
  std::string text((bytes + 2) / 3 * 4, 'A');
  if (bytes % 3 == 1) text.replace(text.size() - 2, 2, "==");
  if (bytes % 3 == 2) text.back() = '=';
  return text;
}

// An empty text means accepted, so a table can compare one value for both outcomes. Each call
// makes its own clock, standing at now.
std::string refusal(const Grant& grant, std::int64_t now = kNow) {
  const base::ManualClock clock(now);
  const auto checked = check_grant(grant, kExpected, clock);
  return checked ? std::string() : checked.error();
}

TEST(GrantCheck, AcceptsAGrantThatFitsAndGivesItsValues) {
  Grant grant = good_grant();
  grant.relay = good_relay();
  const base::ManualClock clock(kNow);
  const auto checked = check_grant(grant, kExpected, clock);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->app_id, 1400000001u);
  EXPECT_EQ(checked->expires_at_ms, kNow + 60'000);
  ASSERT_TRUE(checked->relay);
  // The least length accepted: the relay table below has 73 bytes refused.
  EXPECT_EQ(checked->relay->ticket.size(), 74u);
  // The last of the key's 32 bytes, so the key was decoded to its end.
  EXPECT_EQ(checked->relay->key[31], 31);
  EXPECT_FALSE(check_grant(good_grant(), kExpected, clock)->relay);
}

TEST(GrantCheck, TheValidityWindowAgainstTheClock) {
  struct Row {
    std::int64_t lifetime_ms;
    bool accepted;
  };
  // Whole seconds, rounded toward zero: 14.999 s is 14, 310.999 s is 310.
  const std::vector<Row> rows = {
      {-1'000, false}, {-999, false},   {0, false},       {10'000, false},
      {14'999, false}, {15'000, true},  {15'001, true},   {60'000, true},
      {310'000, true}, {310'999, true}, {311'000, false}, {400'000, false},
  };
  // 310'999 ms counts as 310 s and passes, 311'000 as 311 and fails; -999 becomes 0, still below
  // the least 15.
  for (const auto& row : rows) {
    Grant grant = good_grant();
    grant.expires_at = base::rfc3339::format_utc(kNow + row.lifetime_ms);
    EXPECT_EQ(refusal(grant), row.accepted ? "" : kExpired) << row.lifetime_ms << " ms";
  }
  // The same grant, later: the clock moves, the grant does not.
  Grant grant = good_grant();
  base::ManualClock clock(kNow);
  EXPECT_TRUE(check_grant(grant, kExpected, clock));
  clock.advance_ms(45'000);  // 15 s left
  EXPECT_TRUE(check_grant(grant, kExpected, clock));
  clock.advance_ms(1);
  EXPECT_EQ(check_grant(grant, kExpected, clock).error(), kExpired);
  // An offset other than UTC names the same instant.
  grant.expires_at = "2025-12-21T18:01:00+08:00";
  // 18:01 at +08:00 is 10:01 UTC, 60 s after kNow. refusal() uses a new clock at kNow; on the
  // clock advanced above, the same grant would have 14.999 s left and be refused.
  EXPECT_EQ(refusal(grant), "");
}

TEST(GrantCheck, ExpiryMustBeAnRfc3339Time) {
  // The text of digits alone is the right instant, kNow plus 60 s in seconds, but in the wrong
  // form. 2025 is no leap year, so its 29 February does not exist, and the last text lacks an
  // offset.
  for (const char* text : {"", "soon", "1766311260", "2025-12-21 10:01:00", "2025-02-29T10:00:00Z",
                           "2025-12-21T10:01:00"}) {
    Grant grant = good_grant();
    grant.expires_at = text;
    EXPECT_EQ(refusal(grant), kBadExpiry) << text;
  }
  Grant grant = good_grant();
  // Lower-case t and z and a fraction of a second are allowed; 60.5 s remain.
  grant.expires_at = "2025-12-21t10:01:00.5z";
  EXPECT_EQ(refusal(grant), "");
}

TEST(GrantCheck, ValuesThatDoNotFitTheSessionOrProvider) {
  struct Row {
    const char* what;
    void (*change)(Grant&);
    bool accepted;
  };
  // The epoch is compared as text, so "05" does not match "5". The app id is read as a number, so
  // "0001" is 1 and a leading plus is taken, but it must lie between 1 and 4294967295, the largest
  // 32-bit value. An empty token or key is refused, as is one of 8193 bytes. All of these share
  // one refusal text.
  const std::vector<Row> rows = {
      {"provider", [](Grant& g) { g.provider = "TRTC"; }, false},
      {"session", [](Grant& g) { g.class_session_id = "s2"; }, false},
      {"participant", [](Grant& g) { g.participant_id = "p2"; }, false},
      {"epoch", [](Grant& g) { g.media_epoch = "05"; }, false},
      {"vendor user", [](Grant& g) { g.vendor_user_id = "vu_2"; }, false},
      {"room", [](Grant& g) { g.provider_room_id = "room-2"; }, false},
      {"app id zero", [](Grant& g) { g.app_id = "0"; }, false},
      {"app id +0", [](Grant& g) { g.app_id = "+0"; }, false},
      {"app id beyond 32 bits", [](Grant& g) { g.app_id = "4294967296"; }, false},
      {"app id largest", [](Grant& g) { g.app_id = "4294967295"; }, true},
      {"app id with plus", [](Grant& g) { g.app_id = "+1400000001"; }, true},
      {"app id leading zero", [](Grant& g) { g.app_id = "0001"; }, true},
      {"app id plus alone", [](Grant& g) { g.app_id = "+"; }, false},
      {"app id negative", [](Grant& g) { g.app_id = "-1"; }, false},
      {"app id empty", [](Grant& g) { g.app_id = ""; }, false},
      {"app id space", [](Grant& g) { g.app_id = " 1"; }, false},
      {"token empty", [](Grant& g) { g.token = ""; }, false},
      {"token 8192", [](Grant& g) { g.token = std::string(8192, 't'); }, true},
      {"token 8193", [](Grant& g) { g.token = std::string(8193, 't'); }, false},
      {"key empty", [](Grant& g) { g.private_map_key = ""; }, false},
      {"key 8193", [](Grant& g) { g.private_map_key = std::string(8193, 'k'); }, false},
      {"protection is not checked", [](Grant& g) { g.room_protection = ""; }, true},
  };
  for (const auto& row : rows) {
    Grant grant = good_grant();
    row.change(grant);
    EXPECT_EQ(refusal(grant), row.accepted ? "" : kMismatch) << row.what;
  }
}

TEST(GrantCheck, VendorIdsFollowTheCharacterRule) {
  struct Row {
    std::string id;
    bool accepted;
  };
  // One to 32 letters, digits, hyphens or underscores pass. The two Chinese characters take only 6
  // bytes in UTF-8, so their kind refuses them and not their length; a newline at the end is
  // refused like any other character outside the set.
  const std::vector<Row> rows = {
      {"a", true},
      {std::string(32, 'Z'), true},
      {"A-z_09", true},
      {"", false},
      {std::string(33, 'a'), false},
      {"vu 1", false},
      {"vu.1", false},
      {"用户", false},
      {"vu\n", false},
  };
  for (const auto& row : rows) {
    // Both ids equal the plan's value, so only the character rule can refuse them.
    const GrantExpectation expected{"s1", "p1", "5", row.id, row.id};
    Grant grant = good_grant();
    grant.vendor_user_id = row.id;
    grant.provider_room_id = row.id;
    const base::ManualClock clock(kNow);
    const auto checked = check_grant(grant, expected, clock);
    EXPECT_EQ(checked.has_value(), row.accepted) << row.id;
    if (!checked) {
      EXPECT_EQ(checked.error(), kMismatch);
    }
  }
}

TEST(GrantCheck, RelayAddressTicketAndKey) {
  struct Row {
    const char* what;
    RelayFields relay;
    std::string_view refusal;
  };
  const auto relay = [](std::string address, std::string ticket, std::string key) {
    return RelayFields{{}, std::move(address), std::move(ticket), std::move(key)};
  };
  const std::string t = samples::kTicket;
  const std::string k = samples::kKey;
  // The address must be numeric, with brackets around IPv6 and a port no higher than 65535. A
  // ticket may decode to 74 up to 512 bytes, while a key must give exactly 32 and keep its
  // padding. A bad key is reported with the ticket's text.
  const std::vector<Row> rows = {
      {"ipv4", relay("10.0.0.1:9", t, k), ""},
      {"ipv6", relay("[2001:db8::1]:47001", t, k), ""},
      {"ipv6 loopback", relay("[::1]:65535", t, k), ""},
      {"host name", relay("relay.example:47001", t, k), kBadAddress},
      {"no port", relay("10.0.0.1", t, k), kBadAddress},
      {"empty port", relay("10.0.0.1:", t, k), kBadAddress},
      {"port too large", relay("10.0.0.1:65536", t, k), kBadAddress},
      {"signed port", relay("10.0.0.1:+80", t, k), kBadAddress},
      {"ipv6 without brackets", relay("::1:80", t, k), kBadAddress},
      {"short ipv4", relay("10.0.1:80", t, k), kBadAddress},
      {"empty", relay("", t, k), kBadAddress},
      // The address is checked before the credentials.
      {"both bad", relay("x", "", ""), kBadAddress},
      {"ticket 73 bytes", relay("10.0.0.1:9", base64_of(73), k), kBadTicket},
      {"ticket 74 bytes", relay("10.0.0.1:9", base64_of(74), k), ""},
      {"ticket 512 bytes", relay("10.0.0.1:9", base64_of(512), k), ""},
      {"ticket 513 bytes", relay("10.0.0.1:9", base64_of(513), k), kBadTicket},
      {"key 31 bytes", relay("10.0.0.1:9", t, base64_of(31)), kBadTicket},
      {"key 33 bytes", relay("10.0.0.1:9", t, base64_of(33)), kBadTicket},
      {"key without padding", relay("10.0.0.1:9", t, k.substr(0, k.size() - 1)), kBadTicket},
      {"key url alphabet", relay("10.0.0.1:9", t, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-="),
       kBadTicket},
      {"key with space", relay("10.0.0.1:9", t, " " + k), kBadTicket},
  };
  for (const auto& row : rows) {
    Grant grant = good_grant();
    grant.relay = row.relay;
    EXPECT_EQ(refusal(grant), row.refusal) << row.what;
  }
}

TEST(GrantCheck, RefusalsComeInTheirOrder) {
  // Address, credentials and expiry are all wrong at once, and the address is reported; a wrong
  // provider added to them is then reported ahead of it.
  Grant grant = good_grant();
  grant.relay = RelayFields{{}, "nowhere", "", ""};
  grant.expires_at = "later";
  EXPECT_EQ(refusal(grant), kBadAddress);
  grant.provider = "other";
  EXPECT_EQ(refusal(grant), kMismatch);
  grant = good_grant();
  grant.expires_at = "later";
  // This address is valid, so the check gets as far as the empty ticket, still ahead of the
  // expiry.
  grant.relay = RelayFields{{}, "1.2.3.4:5", "", ""};
  EXPECT_EQ(refusal(grant), kBadTicket);
  // With no relay there are no credentials to check, which leaves the expiry as the first refusal.
  grant.relay.reset();
  EXPECT_EQ(refusal(grant), kBadExpiry);
}

}  // namespace
}  // namespace model::service
