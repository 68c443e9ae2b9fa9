// Signed envelopes: what verifies, and every refusal.
#include "core/realtime/envelope.hpp"

#include <gtest/gtest.h>

#include "join_fixture.hpp"

namespace {

using base::json::Json;

// Holds one key and a fixed clock, so that an envelope signed with the key passes unless a test
// changes something. The defaults of verify are the sender and room that the unchanged payload
// carries.
class EnvelopeTest : public ::testing::Test {
 protected:
  std::optional<Json> verify(const Json& envelope, std::string_view sender = "vendor-p-teacher",
                             const Json& room = test::kRoom) const {
    return realtime::verify_envelope(envelope, key.public_key, sender, room, test::kEpoch, clock);
  }
  // The change is made before signing, so the signature fits the altered payload and a refusal
  // must come from the altered member.
  Json signed_with(const std::function<void(Json&)>& change) const {
    Json payload = test::identity_payload();
    change(payload);
    return test::envelope(key, payload.dump());
  }

  test::ClassKey key;
  base::ManualClock clock{test::kNowMs + 999, 0};  // the fraction of the second is dropped
};

TEST_F(EnvelopeTest, GivesThePayloadBack) {
  const Json payload = test::identity_payload();
  auto verified = verify(test::envelope(key, payload.dump()));
  ASSERT_TRUE(verified);
  EXPECT_EQ(*verified, payload);
}

TEST_F(EnvelopeTest, RefusesEveryFault) {
  const std::int64_t now = test::kNowMs / 1000;
  const test::ClassKey other;
  struct Case {
    const char* name;
    Json envelope;
    bool passes;
  };
  // Indenting the payload leaves the same JSON value in different bytes. The signature covers the
  // bytes, so it no longer fits.
  Json reordered = test::envelope(key, test::identity_payload().dump());
  reordered["payload"] = base::encode_base64(std::string_view(test::identity_payload().dump(2)));
  // Base64 ends in '=' only when the length is no multiple of 3; otherwise there would be nothing
  // to strip below. One round is enough, as it adds 10 bytes: ,"pad":"x".
  Json padded = test::identity_payload();
  while (padded.dump().size() % 3 == 0) padded["pad"] = padded.value("pad", std::string()) + "x";
  Json unpadded = test::envelope(key, padded.dump());
  std::string text = unpadded["payload"];
  while (text.back() == '=') text.pop_back();
  unpadded["payload"] = text;
  Json short_signature = test::envelope(key, test::identity_payload().dump());
  // 63 bytes encode to 84 characters of well-formed base64, so it is the decoded signature that is
  // refused, not its encoding.
  short_signature["signature"] = base::encode_base64(std::string_view(std::string(63, 'x')));
  // An envelope is still good in the very second it expires and refused one second later. The text
  // and fractional times lie in the future, so they fail for their kind; 2^63 is one more than a
  // signed 64-bit integer holds.
  const std::vector<Case> cases = {
      {"re-encoded payload", reordered, false},
      {"signed by another key", test::envelope(other, test::identity_payload().dump()), false},
      {"payload without padding", unpadded, false},
      {"signature of 63 bytes", short_signature, false},
      {"no signature", Json{{"payload", reordered["payload"]}}, false},
      {"not an object", Json::array(), false},
      {"expires now", signed_with([&](Json& p) { p["expires"] = now; }), true},
      {"expired a second ago", signed_with([&](Json& p) { p["expires"] = now - 1; }), false},
      {"expires negative", signed_with([&](Json& p) { p["expires"] = -5; }), false},
      {"expires as text", signed_with([&](Json& p) { p["expires"] = std::to_string(now + 60); }),
       false},
      {"expires fractional", signed_with([&](Json& p) { p["expires"] = now + 60.5; }), false},
      {"expires at 2^63", signed_with([](Json& p) { p["expires"] = std::uint64_t{1} << 63; }),
       false},
      {"expires missing", signed_with([](Json& p) { p.erase("expires"); }), false},
      {"wrong sender", signed_with([](Json& p) { p["sender"] = "someone"; }), false},
      {"wrong epoch", signed_with([](Json& p) { p["epoch"] = "epoch-2"; }), false},
      {"room as number", signed_with([](Json& p) { p["room"] = 1; }), false},
      {"payload not JSON", test::envelope(key, "{x"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(verify(c.envelope).has_value(), c.passes) << c.name;
}

TEST_F(EnvelopeTest, SenderAndRoomEdges) {
  // A missing sender is not the same as an empty one, even when the expected sender is empty.
  Json no_sender = signed_with([](Json& p) { p.erase("sender"); });
  EXPECT_FALSE(verify(no_sender, ""));
  EXPECT_TRUE(verify(signed_with([](Json& p) { p["sender"] = ""; }), ""));
  // For the room it is otherwise: a missing member passes when null is expected.
  Json no_room = signed_with([](Json& p) { p.erase("room"); });
  EXPECT_TRUE(verify(no_room, "vendor-p-teacher", nullptr));
  EXPECT_FALSE(verify(no_room));
  // Rooms compare as JSON values: member order does not matter, kind does.
  Json object_room = signed_with([](Json& p) { p["room"] = {{"a", 1}, {"b", 2}}; });
  EXPECT_TRUE(verify(object_room, "vendor-p-teacher", Json{{"b", 2}, {"a", 1}}));
  // Plain == on these values would take 1 and 1.0 as equal, so the comparison has to be stricter
  // than that.
  EXPECT_FALSE(verify(object_room, "vendor-p-teacher", Json{{"b", 2}, {"a", 1.0}}));
}

}  // namespace
