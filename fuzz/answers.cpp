// Service answers and the checks on what they carry. The input's first byte picks the status,
// the rest is the body. A success body gives the answer's record exactly when its strict reader
// accepts the whole body; any other status gives one short error text. Token answers that read
// change the session only when every check passes, and then within the stated limits; a grant
// is accepted only for 15 to 310 seconds ahead of the clock.
#include <string>

#include "core/base/clock.hpp"
#include "core/base/utf8.hpp"
#include "core/control/answer.hpp"
#include "core/control/auth/email_auth.hpp"
#include "core/control/auth/records.hpp"
#include "core/control/auth/token.hpp"
#include "core/control/login_session.hpp"
#include "core/model/service/class_entry.hpp"
#include "core/model/service/grant_check.hpp"
#include "core/model/service/page.hpp"
#include "support.hpp"

namespace {

using namespace model::service;

// One fixed moment serves all the checks, so an input gives the same result on each run.
constexpr std::int64_t kNow = 1'797'847'200'000;  // 2026-12-21T10:00:00Z

// Checks agreement in both directions: a body the record's reader accepts within the size limit
// must be read, and a body it refuses or that is too long must fail with the one fixed text. The
// body is seldom meant for T, so most calls test the refusal.
template <class T>
void success_reads_strictly(const control::HttpAnswer& answer) {
  const auto read = control::read_response<T>(answer);
  const bool strict =
      answer.body.size() <= control::kSuccessBodyLimit && T::from_slice(answer.body).has_value();
  fuzz::expect(read.has_value() == strict, "a success body reads exactly when the record does");
  if (!read) fuzz::expect(read.error() == control::kBadAnswerText, "one text for a bad answer");
}

template <class... T>
void success_reads_all(const control::HttpAnswer& answer) {
  (success_reads_strictly<T>(answer), ...);
}

// Compares the four fields that signed_in fills, which is how a refused answer is shown to have
// left the session alone.
bool same_session(const control::LoginSession& a, const control::LoginSession& b) {
  return a.access_token == b.access_token && a.refresh == b.refresh &&
         a.expires_at_ms == b.expires_at_ms && a.issuer == b.issuer;
}

// Each field holds a value of its own, so that a partial write by a refused token shows up in
// same_session.
control::LoginSession signed_in() {
  control::LoginSession session;
  session.access_token = "old-access";
  session.refresh = "old-refresh";
  session.expires_at_ms = kNow + 1000;
  session.issuer = "http://127.0.0.1:47100/oidc";
  return session;
}

// A body that is no token record ends the check early. For one that is, the session is copied
// first, so that a refusal can be compared with the state before it.
void check_token(std::string_view body) {
  const auto token = Token::from_slice(body);
  if (!token) return;
  auto session = signed_in();
  const auto before = session;
  if (!control::auth::apply_token(session, *token, kNow)) {
    fuzz::expect(same_session(session, before), "a refused token changes nothing");
    return;
  }
  fuzz::expect(session.access_token == token->access_token && !session.access_token.empty(),
               "the session takes the new access token");
  // 86,400,000 ms is 24 hours. The expiry must lie strictly after the clock.
  fuzz::expect(session.expires_at_ms > kNow && session.expires_at_ms <= kNow + 86'400'000,
               "a token lives one second to one day");
  // A token answer may leave out the refresh token; the session must then still hold
  // "old-refresh".
  fuzz::expect(session.refresh == (token->refresh_token ? token->refresh_token : before.refresh),
               "the refresh token is kept unless a new one came");
}

// Follows check_token, with tighter limits: both tokens are required, and 900,000 ms is 15
// minutes.
void check_tokens(std::string_view body) {
  const auto tokens = Tokens::from_slice(body);
  if (!tokens) return;
  auto session = signed_in();
  const auto before = session;
  if (!control::auth::email_auth::check_tokens(session, *tokens, kNow)) {
    fuzz::expect(same_session(session, before), "refused tokens change nothing");
    return;
  }
  fuzz::expect(
      session.access_token.size() == 43 && session.refresh && session.refresh->size() == 43,
      "both tokens have 43 bytes");
  fuzz::expect(session.expires_at_ms > kNow && session.expires_at_ms <= kNow + 900'000,
               "e-mail tokens live at most 15 minutes");
}

// Builds the expectation from the grant itself, so the ids agree and the lifetime and relay rules
// decide the outcome.
void check_grant(std::string_view body) {
  const auto grant = Grant::from_slice(body);
  if (!grant) return;
  // The grant's own ids as the expectation, so that the later checks are reached.
  const GrantExpectation expected{grant->class_session_id, grant->participant_id,
                                  grant->media_epoch, grant->vendor_user_id,
                                  grant->provider_room_id};
  const base::ManualClock clock(kNow);
  const auto checked = model::service::check_grant(*grant, expected, clock);
  if (!checked) return;
  // The limits are whole seconds while the expiry is in milliseconds, so the upper bound leaves
  // room for a fraction: with 310 seconds, 310,999 ms ahead still passes and 311,000 does not.
  fuzz::expect(checked->expires_at_ms >= kNow + kGrantMinLifetimeSeconds * 1000 &&
                   checked->expires_at_ms <= kNow + kGrantMaxLifetimeSeconds * 1000 + 999,
               "an accepted grant expires 15 to 310 seconds ahead", grant->expires_at);
  if (checked->relay) {
    fuzz::expect(checked->relay->ticket.size() >= 74 && checked->relay->ticket.size() <= 512,
                 "a relay ticket has 74 to 512 bytes");
    fuzz::expect(is_socket_address(checked->relay->address), "a relay has a socket address");
  }
}

// The first four are successes, and 299 and 300 stand on either side of the border.
constexpr int kStatuses[] = {200, 201, 204, 299, 300, 400, 401, 403, 404, 409, 422, 500, 503};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no status to pick.
  if (size == 0) return 0;
  const std::string_view body = fuzz::text_of(data + 1, size - 1);
  control::HttpAnswer answer;
  // The remainder makes each byte value usable: 1 gives 201, and 13 wraps round to 200.
  answer.status = kStatuses[data[0] % std::size(kStatuses)];
  answer.body = std::string(body);
  // The top sixteen values also mark the body as failed. They are more than the 13 statuses, so
  // each status occurs with a failed body: 0xf0 is 240 and gives 401, 0xf7 is 247 and gives 200.
  answer.body_failed = data[0] >= 0xf0;

  if (answer.status >= 200 && answer.status <= 299 && !answer.body_failed) {
    success_reads_all<Configuration, Discovery, Token, Tokens, Challenge, Account, CoursePage,
                      LessonPage, CourseMemberPage, Lesson, QuickClass, About, Entry, GuestEntry,
                      ClassStage, Grant>(answer);
    const auto any = control::read_response<base::json::Json>(answer);
    fuzz::expect(any.has_value() == base::json::parse(body).has_value(),
                 "any JSON value reads exactly when it parses");
  } else {
    // Account stands for the record types here, since no record may come from such an answer
    // whatever its body holds.
    const auto read = control::read_response<Account>(answer);
    fuzz::expect(!read.has_value(), "a failed answer gives no record");
    const std::string& text = read.error();
    fuzz::expect(!text.empty() && base::utf8::is_valid(text), "an error text is valid UTF-8");
    // Cutting to 200 characters changes nothing exactly when the text is no longer than that.
    fuzz::expect(control::first_characters(text, 200) == text,
                 "an error text has at most 200 characters");
  }
  // The body can be any bytes, so the cut is also tried on broken UTF-8, with limits from 0 to
  // 255.
  const std::string cut = control::first_characters(body, data[0]);
  fuzz::expect(body.starts_with(cut), "the first characters are a prefix");

  // These three read the body directly, so they run for failed statuses too.
  check_token(body);
  check_tokens(body);
  check_grant(body);
  return 0;
}
