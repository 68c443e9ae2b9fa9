// The sign-in's pieces that need no service: reading the loopback callback, the answer page,
// token checks, PKCE values, the authorization address, the browser opener's refusals, and the
// restore and sign-out cases decided before any request.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <tuple>

#include "core/base/log.hpp"
#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/browser_runner.hpp"
#include "core/control/auth/callback.hpp"
#include "core/control/auth/email_auth.hpp"
#include "core/control/auth/pkce.hpp"
#include "core/control/auth/session.hpp"
#include "core/control/auth/system_browser.hpp"
#include "core/control/auth/token.hpp"
#include "temp_folder.hpp"

using namespace control::auth;

namespace {

// Runs read_callback on one end of a socket pair after writing `request` to the other.
CallbackOutcome read_request(const std::string& request, bool close_after = true) {
  // The pair stands in for an accepted browser connection: fds[0] is the end read_callback reads,
  // fds[1] the browser's end.
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // Writing happens on its own thread because a request larger than the socket buffer blocks in
  // send until the other end reads or closes. On one thread, the 20,000-byte request could hang
  // before read_callback even started.
  std::thread writer([&] {
    std::size_t sent = 0;
    while (sent < request.size()) {
      // MSG_NOSIGNAL turns a write to an already closed reader into an error return. Without it
      // SIGPIPE would end the whole test program when the reader stops early.
      const ssize_t n = ::send(fds[1], request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Shutting down only the write side gives the reader an end of file. That is how the empty
    // request ends at once instead of waiting for the time limit.
    if (close_after) ::shutdown(fds[1], SHUT_WR);
  });
  const auto redirect = *base::Url::parse("http://127.0.0.1:4321/callback");
  // fds[0] is closed before the join below: a writer still blocked on the unread rest of a long
  // request gets an error from send and can finish.
  auto outcome =
      read_callback(fds[0], redirect, "the-state", "http://127.0.0.1:9/oidc", base::system_clock());
  ::close(fds[0]);
  // fds[1] stays open until the writer has ended, so the thread never sends on a closed or reused
  // descriptor.
  writer.join();
  ::close(fds[1]);
  return outcome;
}

// Flattens the three possible outcomes into one text, so that a table row can hold its expectation
// as a plain string and a mismatch prints readably.
std::string describe(const CallbackOutcome& outcome) {
  if (auto* code = std::get_if<CallbackCode>(&outcome)) return "code:" + code->code;
  if (std::holds_alternative<CallbackRefused>(outcome)) return "refused";
  return "invalid:" + std::get<CallbackInvalid>(outcome).reason;
}

// The rows pin down which check speaks first. A POST with a good code and state fails on its
// method, and a provider error wins over a code sent along with it. The issuer may be missing, but
// when present it must match. Values are form-decoded: "a%2Bb+c" becomes "a+b c". A code of 4,095
// characters passes, while one of 4,096 is answered like a missing code.
TEST(ReadCallback, Outcomes) {
  // The last row takes the first 11 characters of this text, " HTTP/1.1" with its line break, and
  // puts a header holding the byte 0xFF in place of Host. The request line is then fine and only
  // the stray byte can cause the refusal.
  const std::string end = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const struct {
    std::string request;
    std::string outcome;
  } cases[] = {
      {"GET /callback?code=abc&state=the-state" + end, "code:abc"},
      {"GET /callback?code=a%2Bb+c&state=the-state&iss=http%3A%2F%2F127.0.0.1%3A9%2Foidc" + end,
       "code:a+b c"},
      {"GET   /callback?state=the-state&code=x\tHTTP/1.1\r\n\r\n", "code:x"},
      {"GET /favicon.ico" + end, "invalid:回调路径无效"},
      {"GET /callback" + end, "invalid:回调路径无效"},
      {"POST /callback?code=abc&state=the-state" + end, "invalid:回调方法无效"},
      {"get /callback?code=abc&state=the-state" + end, "invalid:回调方法无效"},
      {"GET\r\n\r\n", "invalid:回调地址无效"},
      {"", "invalid:回调为空"},
      {"GET /callback?code=abc&state=other" + end, "invalid:登录状态不匹配"},
      {"GET /callback?code=abc" + end, "invalid:登录状态不匹配"},
      {"GET /callback?code=abc&state=the-state&state=the-state" + end, "invalid:重复回调参数"},
      {"GET /callback?code=abc&state=the-state&iss=http%3A%2F%2Fother" + end,
       "invalid:登录服务不匹配"},
      {"GET /callback?error=access_denied&code=abc&state=the-state" + end, "refused"},
      {"GET /callback?state=the-state" + end, "invalid:缺少登录码"},
      {"GET /callback?code=&state=the-state" + end, "invalid:缺少登录码"},
      {"GET /callback?code=" + std::string(4095, 'c') + "&state=the-state" + end,
       "code:" + std::string(4095, 'c')},
      {"GET /callback?code=" + std::string(4096, 'c') + "&state=the-state" + end,
       "invalid:缺少登录码"},
      {"GET /callback?code=abc&state=the-state" + end.substr(0, 11) + "X: \xff\r\n\r\n",
       "invalid:回调无效"},
  };
  for (const auto& c : cases) {
    // Cut to 80 characters so that the rows with 4 KB codes do not flood the failure output.
    SCOPED_TRACE(c.request.substr(0, 80));
    EXPECT_EQ(describe(read_request(c.request)), c.outcome);
  }
}

// A request without a blank line is cut at 8,192 bytes and read by its first line; the reader
// stops there even though the peer keeps its end open.
TEST(ReadCallback, LongRequestIsCutAtTheLimit) {
  // The request line lies well inside the first 8,192 bytes, so the cut falls in the padding and
  // the code can still be read.
  std::string request = "GET /callback?code=abc&state=the-state HTTP/1.1\r\nX-Pad: ";
  request += std::string(20'000, 'p');
  EXPECT_EQ(describe(read_request(request, false)), "code:abc");
}

// A manual clock that opens a latch the first time it is read: the reader has then taken its
// deadline, and the test can move the clock.
class FirstReadClock : public base::ManualClock {
 public:
  // Called on the reader's thread, while the test's thread moves the same clock.
  std::int64_t steady_ms() const override {
    // Read before opening the latch: the test may move the clock as soon as it opens.
    const std::int64_t now = ManualClock::steady_ms();
    read_once_.set(true);
    return now;
  }
  void wait_for_first_read() const { read_once_.wait(); }

 private:
  // Mutable because the const steady_ms sets it.
  mutable base::OneShot<bool> read_once_;
};

// The two seconds hold for the whole request on the reader's clock, however the bytes trickle
// in; the peer keeps its end open, so only the clock can end the read.
TEST(ReadCallback, TheTimeLimitCoversTheWholeRequest) {
  const std::string head = "GET /callback?code=abc&state=the-state HTTP/1.1\r\n";
  const struct {
    const char* name;
    // The clock moves by this amount between the request line and the next byte. With 1,999 the
    // deadline is still 1 ms away, with 2,000 it has been reached. In the second row 1,999 + 1
    // also makes 2,000, which shows that the byte in between does not start a new two seconds.
    std::int64_t before_last_byte_ms;
    std::int64_t after_last_byte_ms;  // 0: the end of the request follows
    std::string outcome;
  } cases[] = {
      {"just in time", 1'999, 0, "code:abc"},
      {"a byte late", 1'999, 1, "invalid:读取回调失败"},
      {"at once", 2'000, 1, "invalid:读取回调失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // A failed ASSERT inside this lambda leaves only the lambda, so the test still reaches the
    // join. Returning from the test with the reader running would destroy a joinable thread and
    // terminate the program.
    auto send_text = [&](const std::string& text) {
      ASSERT_EQ(::send(fds[1], text.data(), text.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(text.size()));
    };
    FirstReadClock clock;
    // Written by the reader thread and looked at only after the join, so it needs no lock.
    CallbackOutcome outcome;
    std::thread reader([&] {
      const auto redirect = *base::Url::parse("http://127.0.0.1:4321/callback");
      outcome = read_callback(fds[0], redirect, "the-state", "", clock);
    });
    // Moving the clock before the reader has taken its deadline would shift that deadline too. The
    // late rows would then never time out, and the join would hang because the peer stays open.
    clock.wait_for_first_read();
    send_text(head);
    clock.advance_ms(c.before_last_byte_ms);
    // A lone "X" begins a header line, so bytes have arrived but the request is still unfinished.
    send_text("X");
    if (c.after_last_byte_ms == 0)
      send_text(": y\r\n\r\n");
    else
      clock.advance_ms(c.after_last_byte_ms);
    reader.join();
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(describe(outcome), c.outcome);
  }
}

TEST(WriteCallbackAnswer, WritesThePlainTextPage) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // The page is small enough for the socket buffer, so it can be written and read back on one
  // thread.
  write_callback_answer(fds[0], 400, "Invalid login callback.");
  ::close(fds[0]);
  std::string got;
  char buffer[512];
  // The loop ends on the zero that read returns once the writing end is closed and the buffer is
  // drained.
  for (ssize_t n; (n = ::read(fds[1], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(fds[1]);
  // The reason phrase is the fixed word "Result" even for status 400, and Content-Length counts
  // the 23 bytes of the body.
  EXPECT_EQ(got,
            "HTTP/1.1 400 Result\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: "
            "no-store\r\nConnection: close\r\nContent-Length: 23\r\n\r\nInvalid login callback.");
}

TEST(Pkce, VerifierStateAndChallenge) {
  const std::string verifier = code_verifier();
  const std::string state = random_state();
  // 43 characters is the length of 32 bytes in base64url without padding: 256 bits at 6 bits each,
  // rounded up. It is also the shortest verifier PKCE allows.
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(state.size(), 43u);
  EXPECT_NE(verifier, state);
  // The alphabet is the URL-safe one, with "-" and "_" and no "=", so the verifier needs no
  // escaping in a form or an address.
  EXPECT_EQ(verifier.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // The example pair of the PKCE standard.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// The joining character depends on the address: "&" after an existing query, "?" when there is
// none. Values are form-encoded, so the space in the scope becomes "+". An address that does not
// parse gives an error.
TEST(AuthorizationAddress, PairsFollowAnExistingQuery) {
  EXPECT_EQ(authorization_address("https://id.example.com/auth?prompt=login",
                                  {{"scope", "openid profile"}, {"state", "s"}}),
            "https://id.example.com/auth?prompt=login&scope=openid+profile&state=s");
  EXPECT_EQ(authorization_address("https://id.example.com/auth", {{"a", "1"}}),
            "https://id.example.com/auth?a=1");
  EXPECT_FALSE(authorization_address("not an address", {}));
}

// Both tokens may have up to 16,384 characters and the lifetime runs from 1 to 86,400 seconds; the
// rows sit on each limit and one step past it. The token type is compared without regard to case.
TEST(ApplyToken, BoundsAndRefreshRules) {
  const std::int64_t now = 1'700'000'000'000;
  auto token = [](std::string type, std::string access, std::optional<std::uint64_t> expires,
                  std::optional<std::string> refresh) {
    Token t;
    t.access_token = std::move(access);
    t.token_type = std::move(type);
    t.refresh_token = std::move(refresh);
    // A missing lifetime differs from zero: zero is refused, a missing one gets the default
    // checked at the end of this test.
    t.expires_in = expires;
    return t;
  };
  const struct {
    const char* name;
    Token token;
    const char* error;  // nullptr: applied
  } cases[] = {
      {"bearer any case", token("BEARER", "a", 1, std::nullopt), nullptr},
      {"a day", token("bearer", std::string(16'384, 'a'), 86'400, std::string(16'384, 'r')),
       nullptr},
      {"other type", token("mac", "a", 60, std::nullopt), "登录凭证格式无效"},
      {"empty access", token("bearer", "", 60, std::nullopt), "登录凭证格式无效"},
      {"long access", token("bearer", std::string(16'385, 'a'), 60, std::nullopt),
       "登录凭证格式无效"},
      {"zero lifetime", token("bearer", "a", 0, std::nullopt), "登录凭证格式无效"},
      {"over a day", token("bearer", "a", 86'401, std::nullopt), "登录凭证格式无效"},
      {"empty refresh", token("bearer", "a", 60, std::string()), "刷新凭证格式无效"},
      {"long refresh", token("bearer", "a", 60, std::string(16'385, 'r')), "刷新凭证格式无效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    control::LoginSession session;
    // Old values are set first so that a refused token can be shown to leave the session as it
    // was. The "long refresh" row matters most here: its access token is good, so it would show if
    // that were stored before the refresh token had been checked.
    session.access_token = "old";
    session.refresh = "old-refresh";
    auto applied = apply_token(session, c.token, now);
    if (!c.error) {
      ASSERT_TRUE(applied);
      EXPECT_EQ(session.access_token, c.token.access_token);
      // Seconds from the server become an absolute time in milliseconds: a lifetime of 1 gives
      // 1,700,000,001,000. Each applied row carries a lifetime, so the dereference holds.
      EXPECT_EQ(session.expires_at_ms, now + static_cast<std::int64_t>(*c.token.expires_in) * 1000);
      // An answer without a refresh token keeps the old one.
      EXPECT_EQ(session.refresh, c.token.refresh_token.value_or("old-refresh"));
    } else {
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error(), c.error);
      EXPECT_EQ(session.access_token, "old");
      EXPECT_EQ(session.refresh, "old-refresh");
    }
  }
  control::LoginSession session;
  ASSERT_TRUE(apply_token(session, token("bearer", "a", std::nullopt, std::nullopt), now));
  // Without a lifetime the token counts as good for 300 seconds, which is 300,000 ms.
  EXPECT_EQ(session.expires_at_ms, now + 300'000);
}

// The email sign-in is stricter than apply_token: both tokens must have exactly 43 characters, and
// the lifetime must lie between 1 and 900 seconds. A row that breaks one rule keeps the others, so
// each refusal has a single cause.
TEST(CheckTokens, ExactLengthsAndLifetime) {
  const std::string t43(43, 't'), r43(43, 'r');
  auto tokens = [](std::string access, std::string refresh, std::uint64_t expires) {
    control::auth::email_auth::Tokens t;
    t.access_token = std::move(access);
    t.refresh_token = std::move(refresh);
    t.expires_in = expires;
    return t;
  };
  const struct {
    control::auth::email_auth::Tokens tokens;
    bool ok;
  } cases[] = {
      {tokens(t43, r43, 1), true},
      {tokens(t43, r43, 900), true},
      {tokens(std::string(42, 't'), r43, 60), false},
      {tokens(std::string(44, 't'), r43, 60), false},
      {tokens(t43, std::string(42, 'r'), 60), false},
      {tokens(t43, r43, 0), false},
      {tokens(t43, r43, 901), false},
  };
  for (const auto& c : cases) {
    control::LoginSession session;
    session.access_token = "old";
    // The last argument is the present time in milliseconds, so a lifetime of 900 ends at 1,000 +
    // 900,000 = 901,000.
    auto checked = control::auth::email_auth::check_tokens(session, c.tokens, 1000);
    EXPECT_EQ(checked.has_value(), c.ok)
        << c.tokens.access_token.size() << " " << c.tokens.expires_in;
    if (c.ok) {
      EXPECT_EQ(session.refresh, r43);
      EXPECT_EQ(session.expires_at_ms,
                1000 + static_cast<std::int64_t>(c.tokens.expires_in) * 1000);
    } else {
      EXPECT_EQ(checked.error(), "登录凭证格式无效");
      // As with apply_token, a refusal must not leave a half-updated session.
      EXPECT_EQ(session.access_token, "old");
    }
  }
}

// Only https addresses, and plain http on 127.0.0.1, are opened; a zero byte makes the address
// itself invalid, anything else is refused by the opener.
TEST(OpenSystemBrowser, OnlyWebAddressesAreHandedOn) {
  struct Case {
    std::string address;
    const char* error;
  };
  const std::vector<Case> cases = {
      {std::string("https://id.example.com/a\0b", 26), "登录地址无效"},
      {"file:///etc/passwd", "无法打开系统浏览器"},
      {"--help", "无法打开系统浏览器"},
      {"javascript:alert(1)", "无法打开系统浏览器"},
      {"http://", "无法打开系统浏览器"},
      {"http://id.example.com/authorize", "无法打开系统浏览器"},
      {"http://127.0.0.1.example.com/authorize", "无法打开系统浏览器"},
      {"http://localhost:8080/authorize", "无法打开系统浏览器"},
  };
  // A stand-in opener, so that an address let through wrongly opens no real browser.
  TempFolder bin;
  // The file must carry exactly this name and be executable, and its folder must come first in
  // PATH, or the system's own xdg-open would be found.
  const auto opener = bin.path() / "xdg-open";
  {
    std::FILE* script = std::fopen(opener.c_str(), "w");
    std::fputs("#!/bin/sh\nexit 0\n", script);
    std::fclose(script);
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  for (const auto& c : cases) {
    auto opened = open_system_browser(c.address);
    ASSERT_FALSE(opened) << c.address;
    EXPECT_EQ(opened.error(), c.error) << c.address;
  }
  // The one accepted address shows that the refusals above come from the address check and not
  // from an opener that cannot start.
  EXPECT_TRUE(open_system_browser("http://127.0.0.1:8080/oidc/authorize?state=x"));
}

// xdg-open is started directly with the normalised address as its one argument: nothing in the
// address reaches a shell.
TEST(OpenSystemBrowser, StartsXdgOpenWithTheNormalisedAddress) {
  TempFolder bin;
  const auto record = bin.path() / "args";
  const auto opener = bin.path() / "xdg-open";
  {
    std::FILE* script = std::fopen(opener.c_str(), "w");
    // The doubled percent sign is for fprintf; the script itself reads '%s\n'. It prints the
    // number of its arguments first and then each argument on its own line, so a split address
    // would show as a count above 1.
    std::fprintf(script, "#!/bin/sh\nprintf '%%s\\n' \"$#\" \"$@\" > '%s'\n", record.c_str());
    std::fclose(script);
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  // A FIFO is the latch: opening it waits for the opener to write, reading ends when it closes.
  ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
  {
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
    // The opener blocks on the FIFO until the test opens it for reading further down, so this call
    // has to return without waiting for the opener to finish.
    ASSERT_TRUE(open_system_browser("HTTPS://ID.example.com/a b?x=1;$(touch pwned)&y=`id`"));
  }
  std::string got;
  if (std::FILE* file = std::fopen(record.c_str(), "r")) {
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      got.append(buffer, n);
    std::fclose(file);
  }
  // One argument arrived. Scheme and host are in lower case and spaces are "%20", while the shell
  // characters came through as plain text.
  EXPECT_EQ(got, "1\nhttps://id.example.com/a%20b?x=1;$(touch%20pwned)&y=`id`\n");
  EXPECT_FALSE(std::filesystem::exists(bin.path() / "pwned"));

  // With no xdg-open to be found, a good address ends in the same error text as a refused one.
  ScopedEnv no_opener("PATH", "/nonexistent");
  EXPECT_EQ(open_system_browser("https://id.example.com/").error(), "无法打开系统浏览器");
}

// The test browser runner: "python3 <script>" with the JSON text on its standard input.
TEST(BrowserRunner, ResultAndCancelFlag) {
  TempFolder folder;
  // Writes a Python script into the temporary folder and returns its path.
  auto script = [&](const char* name, const char* body) {
    const auto path = folder.path() / name;
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(body, file);
    std::fclose(file);
    return path;
  };
  const auto echo = folder.path() / "received";
  // This script copies its standard input to a file, which lets the test compare the exact JSON it
  // was given.
  const auto good =
      script("good.py",
             ("import sys\nopen('" + echo.string() + "', 'w').write(sys.stdin.read())\n").c_str());
  const auto failing = script("failing.py", "import sys\nsys.exit(1)\n");

  BrowserRunner runner;
  runner.script = good;
  runner.cancel = new_cancel_flag();
  // start_browser_runner returns the step that takes the authorization address. The step's own
  // answer says only that the run began; how the run ended arrives through runner.results.
  auto step = start_browser_runner(runner, "owner");
  ASSERT_TRUE(step("http://127.0.0.1:1/authorize?a=1"));
  // The limit of ten seconds keeps a script that hangs from blocking the test for good.
  auto result = runner.results.receive(std::chrono::seconds(10));
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  EXPECT_FALSE(runner.cancel->load());
  // Opened only after the result has arrived, since before that the script may not have written
  // its input yet.
  std::FILE* file = std::fopen(echo.c_str(), "r");
  ASSERT_TRUE(file);
  char buffer[256];
  const std::string received(buffer, std::fread(buffer, 1, sizeof buffer, file));
  std::fclose(file);
  EXPECT_EQ(received, R"({"url":"http://127.0.0.1:1/authorize?a=1","role":"owner"})");

  // Two ways to fail with different messages: the script runs and exits with 1, or python3 is not
  // found because PATH names no real folder. The tuples are built before the first pass, so getenv
  // still sees the original PATH.
  for (const auto& [path, env_path, error] :
       {std::tuple{failing, std::string(std::getenv("PATH")), "身份服务登录表单未完成"},
        std::tuple{good, std::string("/nonexistent"), "无法运行登录测试"}}) {
    ScopedEnv search("PATH", env_path);
    BrowserRunner failing_runner;
    failing_runner.script = path;
    failing_runner.cancel = new_cancel_flag();
    run_browser_test(failing_runner);
    // No waiting here: run_browser_test works on the calling thread and has left its result by the
    // time it returns.
    auto failed = failing_runner.results.try_receive();
    ASSERT_TRUE(failed);
    ASSERT_FALSE(*failed);
    EXPECT_EQ(failed->error(), error);
    // A failed run raises the cancel flag, whereas the successful run above left it down.
    EXPECT_TRUE(failing_runner.cancel->load());
  }
}

// Log records of one target, collected for a test.
class LogCapture {
 public:
  // The sink keeps a pointer to this object, so the object must stay in place until its destructor
  // takes the sink away. Records of every target are collected; the target is part of each line,
  // as in "WARN core::control::auth ...".
  LogCapture() {
    base::log::set_sink([this](const base::log::Record& r) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(base::log::level_name(r.level)) + " " + std::string(r.target) +
                       " " + std::string(r.message));
    });
  }
  // Installs an empty sink; a sink set before the capture is not put back.
  ~LogCapture() { base::log::set_sink({}); }
  // Returns a copy made under the lock, so the caller can compare it while other threads may still
  // log.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Gives each test a client with its own empty login folder and no session.
class OfflineLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control::ClientOptions options;
    options.login_folder = folder.path() / "login";
    // Nothing listens on port 9: a request would fail, so each case shows it sends none.
    client.emplace(*control::ControlClient::create("http://127.0.0.1:9", options));
  }
  // Saving "{}" through the store first creates the folder and the file where the store expects
  // them. The content is then overwritten directly, which lets a test plant text of any size or
  // shape without going through save.
  void write_saved(const std::string& text) {
    ASSERT_TRUE(client->login_store().save(client->address_text(), "{}"));
    auto path =
        *client->login_store().folder() / control::LoginStore::file_name(client->address_text());
    FILE* file = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  // A file that exists but cannot be loaded, such as the oversized one, counts as saved. The
  // answer is false only when loading succeeds and finds nothing.
  bool has_saved() {
    auto loaded = client->login_store().load(client->address_text());
    return !loaded || *loaded;
  }
  // Declared before the client, so it is destroyed after it and the login folder outlives its
  // user.
  TempFolder folder;
  std::optional<control::ControlClient> client;
};

TEST_F(OfflineLoginTest, RestoreWithoutAFileRestoresNothingQuietly) {
  LogCapture log;
  auto restored = restore_login(*client);
  ASSERT_TRUE(restored);
  EXPECT_FALSE(*restored);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OfflineLoginTest, AnOversizedFileIsReportedAndKept) {
  // The capture starts after this write, so that only records from the restore itself are
  // compared.
  write_saved(std::string(40'000, ' '));
  LogCapture log;
  auto restored = restore_login(*client);
  ASSERT_TRUE(restored);
  // An unreadable file is not an error to the caller: the restore succeeds with false, and only
  // the log tells it apart from having no file.
  EXPECT_FALSE(*restored);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "WARN core::control::auth Saved login unavailable (Other); showing login"}));
  EXPECT_TRUE(has_saved());
}

TEST_F(OfflineLoginTest, AFileThatIsNoSavedLoginIsAnError) {
  // This text is small and is proper JSON, so it loads; the refusal comes from its content. Unlike
  // the oversized file it gives an error, and the file stays in place.
  write_saved(R"({"issuer":"x","client":"y"})");
  auto restored = restore_login(*client);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(), "保存的登录数据无效，请重新登录");
  EXPECT_TRUE(has_saved());
}

TEST_F(OfflineLoginTest, RenewalWithoutRefreshToken) {
  auto local = control::LoginSession::for_access_token("t", 0);
  EXPECT_EQ(refresh(*client, local).error(), "登录已过期，请重新登录");
  // A copy that differs only in its issuer, which alone changes the message.
  control::LoginSession email = local;
  email.issuer = std::string(control::kEmailIssuer);
  EXPECT_EQ(refresh(*client, email).error(), "请重新登录");
  // The client's own renewal is this one: an expiring local test login is over.
  ASSERT_TRUE(client->set_session(local));
  EXPECT_EQ(client->bearer_token().error(), "登录已过期，请重新登录");
}

// There is no session to end here, yet logout succeeds and still clears the file, so a later start
// cannot pick up the old login.
TEST_F(OfflineLoginTest, SignOutWhileSignedOutStillRemovesTheFile) {
  write_saved(R"({"issuer":"x","client":"y","refresh":"z"})");
  ASSERT_TRUE(logout(*client));
  EXPECT_FALSE(has_saved());
  EXPECT_FALSE(client->session().value());
}

TEST_F(OfflineLoginTest, SetPasswordSignedOutSendsNothing) {
  auto set = control::auth::email_auth::set_password(*client, "secret");
  ASSERT_FALSE(set);
  // This message, and not one about a failed connection, shows that the session is checked before
  // anything is sent.
  EXPECT_EQ(set.error(), "请先登录");
}

}  // namespace
