// Pages on the real engine, offscreen: the package scheme and its ranges, the network gate,
// the bridge in both directions, the app bridge, the click probe and the input self-test,
// snapshots, crashes, placement with cut-outs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>

#include "desktop/web/web_harness.hpp"

namespace {

using web_testing::PageTest;
using Json = nlohmann::json;

// The pointer exists to make the registration run during static initialisation, before main starts
// the tests. GoogleTest takes ownership of the environment object, so nothing here may delete it.
[[maybe_unused]] auto* const engine = ::testing::AddGlobalTestEnvironment(new web_testing::Engine);

// The script stands last in the body, so the elements in front of it are already parsed when it
// runs. Both texts go in verbatim: a closing script tag inside the script would end it early. The
// title begins as "start", so a script that sets another title as its last step gives the test
// something to wait for.
std::string page(const std::string& body, const std::string& script) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>start</title></head><body>" +
         body + "<script>" + script + "</script></body></html>";
}

using WebScheme = PageTest;

// The page asks for one range after another, awaiting each answer, so the results keep the order
// of the cases and can be compared by index with the expected table. The title turns to "done"
// after the last one.
TEST_F(WebScheme, XhrRangesGiveTheTableBytes) {
  std::string bytes(1000, '\0');
  // The byte at an offset is that offset modulo 251, so the first byte of an answer shows where it
  // started: offset 900 gives 147 and offset 950 gives 197. Offsets 251 apart look alike, which is
  // why the content-range header is compared as well.
  for (int i = 0; i < 1000; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i % 251);
  write("data.bin", bytes);
  write("empty.bin", "");
  write("notes.txt", std::string(100, 'n'));
  write("index.html", page("", R"JS(
    const ask = (file, range) => new Promise(done => {
      const x = new XMLHttpRequest();
      x.open('GET', file); x.responseType = 'arraybuffer';
      if (range) x.setRequestHeader('Range', range);
      x.onload = () => done({s: x.status, n: x.response.byteLength,
        first: x.response.byteLength ? new Uint8Array(x.response)[0] : -1,
        cr: x.getResponseHeader('content-range') || ''});
      x.onerror = () => done({s: 0, n: 0, first: 0, cr: ''});
      x.send();
    });
    (async () => {
      const cases = [['data.bin', 'bytes=0-99'], ['data.bin', 'bytes=900-'], ['data.bin', 'bytes=-100'],
        ['data.bin', 'bytes=-5000'], ['data.bin', 'bytes=500-100'], ['data.bin', 'bytes=1000-'],
        ['data.bin', 'bytes=5000-6000'], ['data.bin', 'bytes=0-1,5-9'], ['data.bin', 'bytes=950-5000'],
        ['empty.bin', 'bytes=0-'], ['empty.bin', 'bytes=5-'], ['notes.txt', 'bytes=10-19'], ['data.bin', '']];
      window.results = [];
      for (const [f, r] of cases) window.results.push(await ask(f, r));
      document.title = 'done';
    })();)JS"));
  void* p = open(2, "index.html");
  ASSERT_TRUE(p);
  // The results array exists before the first request and grows with each answer, so after a
  // timeout the printed text shows which case hung.
  ASSERT_TRUE(wait_title(p, "done"))
      << eval(p, "JSON.stringify(window.results)")->toString().toStdString();
  const auto results = eval(p, "JSON.stringify(window.results)");
  ASSERT_TRUE(results);
  const Json r = Json::parse(results->toString().toStdString());
  // Row i belongs to case i of the script. A status of 0 stands for onerror, and a first byte of
  // -1 for an empty body. A suffix counts from the end, so -100 of 1000 bytes starts at 900, and
  // -5000 is cut to the whole file but still answers 206. A reversed range or a list of ranges is
  // answered as if no range had been asked for: 200, the whole file and no content-range.
  const struct {
    int status, length, first;
    const char* range;
  } expected[] = {
      {206, 100, 0, "bytes 0-99/1000"},
      {206, 100, 900 % 251, "bytes 900-999/1000"},
      {206, 100, 900 % 251, "bytes 900-999/1000"},
      {206, 1000, 0, "bytes 0-999/1000"},
      {200, 1000, 0, ""},
      {0, 0, 0, ""},  // a start past the end would take the whole client down: failed
      {0, 0, 0, ""},
      {200, 1000, 0, ""},
      {206, 50, 950 % 251, "bytes 950-999/1000"},
      {200, 0, -1, ""},
      {200, 0, -1, ""},
      {206, 10, 'n', "bytes 10-19/100"},
      {200, 1000, 0, ""},
  };
  // Sizes must agree before the loop, because the loop indexes the fixed table by the length of
  // the page's array.
  ASSERT_EQ(r.size(), std::size(expected));
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i]["s"], expected[i].status);
    EXPECT_EQ(r[i]["n"], expected[i].length);
    EXPECT_EQ(r[i]["first"], expected[i].first);
    EXPECT_EQ(r[i]["cr"], expected[i].range);
  }
  // The cases include starts at and past the end of the file, so the count confirms that the
  // renderer outlived them.
  EXPECT_EQ(status(p)["crashes"], 0);
}

// Each request resolves to an array, and a failed one to the single element 0, so a refusal cannot
// be mistaken for an answer with an HTTP status. The file name with a space is asked for as %20,
// which shows that the path is decoded before the lookup.
TEST_F(WebScheme, ServedFilesAndRefusals) {
  write("sub/a b.json", "{\"v\":\"中文\"}");
  write(".secret", "x");
  write("index.html", page("<p>中文课件</p>", R"JS(
    const get = u => new Promise(done => { const x = new XMLHttpRequest(); x.open('GET', u);
      x.onload = () => done([x.status, x.getResponseHeader('content-type'), x.responseText]);
      x.onerror = () => done([0]); x.send(); });
    (async () => {
      window.results = {
        json: await get('sub/a%20b.json'),
        hidden: await get('.secret'),
        other: await get('pelu-courseware://other/index.html'),
        escape: await get('a%zz'),
        fetched: await fetch('sub/a%20b.json').then(r => r.json()).then(j => j.v, e => 'failed'),
        policy: !!document.querySelector('meta[http-equiv="Content-Security-Policy"]'),
        text: document.querySelector('p').textContent,
      };
      document.title = 'done';
    })();)JS"));
  void* p = open(2, "index.html");
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_title(p, "done")) << wexa_web_status(p);
  const Json r = Json::parse(eval(p, "JSON.stringify(window.results)")->toString().toStdString());
  EXPECT_EQ(r["json"], Json::array({200, "application/json; charset=utf-8", "{\"v\":\"中文\"}"}));
  EXPECT_EQ(r["hidden"], Json::array({0}));
  EXPECT_EQ(r["other"], Json::array({0}));
  EXPECT_EQ(r["escape"], Json::array({0}));
  EXPECT_EQ(r["fetched"], "中文");
  // The helper page() writes no policy element, so one found in the document was added after the
  // file was written.
  EXPECT_EQ(r["policy"], true);
  EXPECT_EQ(r["text"], "中文课件");
  EXPECT_EQ(status(p)["url"], "pelu-courseware://pkg/index.html");
}

TEST_F(WebScheme, OnlyThePackageItselfIsServed) {
  // A frame of another origin inside the page (a data: document) asks for a package file: the
  // handler refuses a job whose initiator is not the package.
  write("pic.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
  // This markup is pasted into a JavaScript template literal below, which lets it hold both kinds
  // of quotes. A backtick or a dollar sign with a brace in it would break the script.
  const std::string frame =
      "<img src='pelu-courseware://pkg/pic.svg' onload=\"parent.postMessage('frame-ok','*')\" "
      "onerror=\"parent.postMessage('frame-refused','*')\">";
  // The page's own image is the control: it shows that the file exists and is served, so the
  // frame's failure must come from who is asking. That image may have finished before the script
  // runs, hence the look at complete and naturalWidth before handlers are set. The title joins the
  // two outcomes in a fixed order, own first.
  write("index.html", page("<img id=own src='pic.svg'>", R"JS(
    const own = new Promise(d => { const i = document.getElementById('own');
      if (i.complete) d(i.naturalWidth ? 'own-ok' : 'own-refused');
      else { i.onload = () => d('own-ok'); i.onerror = () => d('own-refused'); } });
    const framed = new Promise(d => window.addEventListener('message', e => d(e.data)));
    const f = document.createElement('iframe');
    f.src = 'data:text/html,' + encodeURIComponent(`)JS" + frame +
                                                             R"JS(`);
    document.body.appendChild(f);
    Promise.all([own, framed]).then(r => { document.title = r.join(' '); });)JS"));
  void* p = open(2, "index.html");
  ASSERT_TRUE(p);
  EXPECT_TRUE(wait_title(p, "own-ok frame-refused")) << wexa_web_status(p);
}

// Counts the connections that reach it.
struct CountingServer {
  QTcpServer server;
  int connections = 0;
  // No port is given, so the system picks a free one, which base() reads back. A connection counts
  // as soon as it is accepted, before a byte of HTTP is read, so even a bare connect would show.
  CountingServer() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      // Several connections may be waiting when the signal arrives, so the loop empties the queue.
      // The socket is closed unanswered and deleted later from the event loop.
      while (auto* s = server.nextPendingConnection()) {
        ++connections;
        s->close();
        s->deleteLater();
      }
    });
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()); }
};

// The four scripted attempts report their own outcome. The image, frame and script in the markup
// and the beacon report nothing to the test, so for them the server's connection count is the
// evidence.
TEST_F(WebScheme, ABlockedRequestNeverReachesTheServer) {
  CountingServer server;
  const std::string b = server.base();
  write("index.html", page("<img src='" + b + "/i.png'><iframe src='" + b + "/f'></iframe>" +
                               "<script src='" + b + "/s.js'></script>",
                           "const b = '" + b + R"JS(';
    const tries = [
      fetch(b + '/f').then(() => 'ok', () => 'blocked'),
      new Promise(d => { const x = new XMLHttpRequest(); x.open('GET', b + '/x'); x.onload = () => d('ok'); x.onerror = () => d('blocked'); x.send(); }),
      new Promise(d => { const w = new WebSocket(b.replace('http', 'ws') + '/w'); w.onopen = () => d('ok'); w.onerror = () => d('blocked'); }),
      new Promise(d => { const i = new Image(); i.onload = () => d('ok'); i.onerror = () => d('blocked'); i.src = b + '/j.png'; }),
    ];
    navigator.sendBeacon(b + '/beacon', 'x');
    Promise.all(tries).then(r => { window.results = r; document.title = 'done'; });)JS"));
  void* p = open(2, "index.html");
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_title(p, "done")) << wexa_web_status(p);
  const Json r = Json::parse(eval(p, "JSON.stringify(window.results)")->toString().toStdString());
  // Promise.all keeps the order of the attempts: fetch, XMLHttpRequest, WebSocket, image.
  EXPECT_EQ(r, Json::array({"blocked", "blocked", "blocked", "blocked"}));
  // A top navigation out of the package is refused too.
  wexa_web_navigate(p, "../x");
  ASSERT_TRUE(eval(p, "location.href = '" + b + "/top'; 1"));
  ASSERT_TRUE(eval(p, "1"));  // the engine has handled the navigation request
  // The count is read last, after the waits and script calls above have given the event loop time
  // to deliver a connection to the server.
  EXPECT_EQ(server.connections, 0);
  EXPECT_EQ(status(p)["url"], "pelu-courseware://pkg/index.html");
}

using WebBridge = PageTest;

// The role handler is set before connect so that no role can slip past it. The state handler
// returns the current window.state and restore replaces that object, so a restore followed by a
// read shows the restored data. Turning to "boom" throws on purpose, and the title changes once
// connect has returned.
constexpr const char* kCourseware = R"JS(
  window.state = {n: 0};
  window.roles = [];
  pelu.onrole = r => window.roles.push(r);
  pelu.connect({state: () => window.state, restore: (d, i) => { window.state = d; window.info = i; },
                turn: dir => { if (dir === 'boom') throw new Error('no page'); window.turned = dir; }, pages: 3});
  document.title = 'connected';
)JS";

// The order of the steps matters: the page starts solo, becomes a follower and then the
// controller, and messages are drained between stages so that the indexes below refer to known
// messages.
TEST_F(WebBridge, MessagesBothWays) {
  write("index.html", page("<audio id=a></audio>", kCourseware));
  void* p = open(2, "index.html");
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_title(p, "connected"));
  // Each poll takes one message off the queue, so the first one found is consumed here and cannot
  // shift the later counts.
  ASSERT_TRUE(wait_for([&] { return wexa_web_next_message(p) != nullptr; }));
  // (the connect message was read by the wait; its content is checked below on a reload)

  // No commit while solo or follower; one as controller.
  ASSERT_TRUE(eval(p, "pelu.commit({a: 1}); 1"));
  wexa_web_post_message(p, R"({"type":"role","role":"follower","offset":5000})");
  ASSERT_TRUE(eval(p, "pelu.commit({a: 2}); pelu.record({r: 1}); 1"));
  // This role carries no offset, and the clock check at the end depends on that: the follower's
  // 5000 ms, if still in force, would put the difference outside the accepted 0 to 999.
  wexa_web_post_message(p, R"({"type":"role","role":"controller"})");
  // Of these three calls two give a message: the null record is dropped. With the commits made
  // solo and as follower dropped too, exactly {a: 3} and {r: 2} remain.
  ASSERT_TRUE(eval(p, "pelu.commit({a: 3}); pelu.record(null); pelu.record({r: 2}); 1"));
  // Two recorded roles mean that the page has handled both posts, so the list compared below is
  // complete.
  ASSERT_TRUE(wait_for([&] { return eval(p, "window.roles.length")->toInt() == 2; }));
  auto m = messages(p);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]["type"], "commit");
  EXPECT_EQ(m[0]["data"], Json({{"a", 3}}));
  EXPECT_EQ(m[0]["href"], "pelu-courseware://pkg/index.html");
  EXPECT_EQ(m[1]["type"], "record");
  EXPECT_EQ(eval(p, "JSON.stringify(window.roles)")->toString(), "[\"follower\",\"controller\"]");

  // Volume is limited to 0 … 1, and a text reads 0.
  wexa_web_post_message(p, R"({"type":"volume","volume":1.5})");
  ASSERT_TRUE(
      wait_for([&] { return eval(p, "document.getElementById('a').volume")->toDouble() == 1.0; }));
  // Going down to 0.25 first makes the next step meaningful: the text "x" must then really move
  // the volume to 0.
  wexa_web_post_message(p, R"({"type":"volume","volume":0.25})");
  ASSERT_TRUE(
      wait_for([&] { return eval(p, "document.getElementById('a').volume")->toDouble() == 0.25; }));
  wexa_web_post_message(p, R"({"type":"volume","volume":"x"})");
  ASSERT_TRUE(
      wait_for([&] { return eval(p, "document.getElementById('a').volume")->toDouble() == 0.0; }));

  // Restore answers with the state under the same id; a throwing handler becomes an error.
  m.clear();
  wexa_web_post_message(p, R"({"type":"restore","id":7,"data":{"n":9,"t":"中文\u2028</script>"}})");
  wexa_web_post_message(p, R"({"type":"turn","dir":"boom"})");
  wexa_web_post_message(p, R"({"type":"read","id":8})");
  // The answers may arrive over several polls and reading them removes them, so they are gathered
  // here until the three are in. They must come in the order of the posts: state, error, state.
  ASSERT_TRUE(wait_for([&] {
    const auto more = messages(p);
    m.insert(m.end(), more.begin(), more.end());
    return m.size() >= 3;
  }));
  EXPECT_EQ(m[0]["type"], "state");
  EXPECT_EQ(m[0]["id"], 7);
  EXPECT_EQ(m[0]["data"], Json({{"n", 9}, {"t", "中文\u2028</script>"}}));
  // The restore message named no info, and the handler still receives an empty object as its
  // second argument.
  EXPECT_EQ(eval(p, "JSON.stringify(window.info)")->toString(), "{}");
  EXPECT_EQ(m[1], Json({{"type", "error"}, {"message", "no page"}}));
  EXPECT_EQ(m[2]["id"], 8);
  // The last role named no offset: the page's clock is its own again (read after the page's, so
  // a millisecond passing between the two reads cannot turn it negative).
  EXPECT_EQ(eval(p,
                 "(() => { const before = Date.now(); const d = pelu.now() - before; return d >= 0 "
                 "&& d < 1000; })()")
                ->toBool(),
            true);
}

TEST_F(WebBridge, ConnectMessageAndForgedPosts) {
  // The forged line runs before the courseware script connects, so if it were accepted it would
  // come first in the queue. The doubled backslash leaves the control character as an escape for
  // JavaScript to resolve.
  write("index.html",
        page("", std::string("console.debug('\\u0001pelu:{\"type\":\"forged\"}');") + kCourseware));
  void* p = open(3, "index.html");
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_title(p, "connected"));
  std::vector<Json> m;
  ASSERT_TRUE(wait_for([&] {
    const auto more = messages(p);
    m.insert(m.end(), more.begin(), more.end());
    return !m.empty();
  }));
  // A round trip through the page, followed by a second drain, gives a late forged message the
  // chance to turn up before the count is checked.
  ASSERT_TRUE(eval(p, "1"));
  const auto more = messages(p);
  m.insert(m.end(), more.begin(), more.end());
  // The page's own console line with the prefix is not a message.
  ASSERT_EQ(m.size(), 1u);
  // The data is what the state handler returned at connect time, and turn is true because a turn
  // handler was passed.
  EXPECT_EQ(m[0], Json({{"type", "connect"},
                        {"href", "pelu-courseware://pkg/index.html"},
                        {"version", 2},
                        {"data", {{"n", 0}}},
                        {"pages", 3},
                        {"turn", true}}));
}

// Three buttons are visible, so index 4 gives 4 mod 3 = 1, the second button. If the hidden one
// were counted, 4 mod 4 = 0 would press the first and the title would read "one".
TEST_F(WebBridge, ClickProbeTakesTheIndexModuloTheCandidates) {
  write("index.html", page("<button onclick=\"document.title='one'\">1</button>"
                           "<button onclick=\"document.title='two'\">2</button>"
                           "<button onclick=\"document.title='three'\">3</button>"
                           "<button style='display:none'>hidden</button>",
                           "document.title = 'loaded';"));
  void* probe = open(3, "index.html");
  void* plain = open(2, "index.html");
  ASSERT_TRUE(wait_title(probe, "loaded"));
  ASSERT_TRUE(wait_title(plain, "loaded"));
  wexa_web_click_element(plain, 4);  // only the self-check's pages take the probe
  wexa_web_click_element(probe, 4);
  ASSERT_TRUE(wait_title(probe, "two"));
  // The script call is a round trip, so a click sent to the plain page would have had its effect
  // before its title is read.
  ASSERT_TRUE(eval(plain, "1"));
  EXPECT_EQ(status(plain)["title"], "loaded");
}

TEST_F(WebBridge, InputSelfTestOnlyOnHtmlPages) {
  void* html =
      open(0, "https://pelu-web-selftest.invalid/fixture",
           "<!doctype html><title>课堂网页 · 输入测试</title><input><button "
           "onclick=\"this.textContent='已完成';document.title='网页交互完成'\">完成观察</button>");
  ASSERT_TRUE(html);
  ASSERT_TRUE(wait_ready(html));
  // The fixture's title changes in the button's click handler, so waiting for it covers the click,
  // and the input's value then covers the typing.
  wexa_web_action(html, 10);
  ASSERT_TRUE(wait_title(html, "网页交互完成"));
  EXPECT_EQ(eval(html, "document.querySelector('input').value")->toString(), "中文测试");
  ASSERT_TRUE(wait_for([&] { return status(html)["frames"].get<int>() >= 2; }));

  // The package page offers the same targets, an input and a button, so an unchanged title means
  // that the action was not carried out and not that it found nothing to press.
  write("index.html", page("<input><button onclick=\"document.title='clicked'\">b</button>",
                           "document.title = 'loaded';"));
  void* package = open(2, "index.html");
  ASSERT_TRUE(wait_title(package, "loaded"));
  wexa_web_action(package, 10);
  ASSERT_TRUE(eval(package, "1"));
  EXPECT_EQ(status(package)["title"], "loaded");
}

TEST_F(WebBridge, AppPageTokens) {
  // A loopback site answering every request with the app's page.
  QTcpServer site;
  ASSERT_TRUE(site.listen(QHostAddress::LocalHost));
  QObject::connect(&site, &QTcpServer::newConnection, [&] {
    while (auto* s = site.nextPendingConnection()) {
      // The socket is also the context object, so the connection disappears with it. The request
      // is read and thrown away, since the answer is the same for whatever path is asked.
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        s->readAll();
        const QByteArray body = "<!doctype html><title>site</title><p>app</p>";
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Qt sends the bytes still waiting to be written before it closes, so the body is not cut
        // off.
        s->disconnectFromHost();
      });
    }
  });
  const std::string origin = "http://127.0.0.1:" + std::to_string(site.serverPort());
  const Json config = {{"origin", origin}, {"apiBase", origin + "/api/"}, {"tenantId", "t1"}};
  const std::string text = config.dump();
  // These creations must return null: no configuration at all, an origin in capitals, an address
  // on another origin, and an origin that spells out the default port 443. The origin therefore
  // has to be given in its normal form and match the address.
  EXPECT_FALSE(wexa_web_create_app_page(parent(), (origin + "/").c_str(), nullptr));
  const Json capital = {{"origin", "http://LOCALHOST:1"}};
  EXPECT_FALSE(wexa_web_create_app_page(parent(), "http://localhost:1/", capital.dump().c_str()));
  EXPECT_FALSE(wexa_web_create_app_page(parent(), "https://other.example/", text.c_str()));
  const Json default_port = {{"origin", "https://site.example:443"}};
  EXPECT_FALSE(
      wexa_web_create_app_page(parent(), "https://site.example/", default_port.dump().c_str()));

  void* p = wexa_web_create_app_page(parent(), (origin + "/study").c_str(), text.c_str());
  ASSERT_TRUE(p);
  // This page was not made through open(), so the test enters it in the fixture's list itself.
  pages.push_back(p);
  ASSERT_TRUE(wait_title(p, "site"));
  // Both tokens are asked for before either is answered, so two requests with the ids 1 and 2 are
  // pending together.
  ASSERT_TRUE(eval(p, R"JS(
    window.got = [];
    peluApp.token().then(t => got.push('a:' + t), e => got.push('a!' + e.message));
    peluApp.token().then(t => got.push('b:' + t), e => got.push('b!' + e.message));
    [peluApp.apiBase, peluApp.tenantId].join())JS"));
  std::vector<Json> m;
  ASSERT_TRUE(wait_for([&] {
    const auto more = messages(p);
    m.insert(m.end(), more.begin(), more.end());
    return m.size() >= 2;
  }));
  EXPECT_EQ(m[0], Json({{"type", "token"}, {"id", 1}}));
  EXPECT_EQ(m[1], Json({{"type", "token"}, {"id", 2}}));
  // The answers come out of order to show that they are matched by id: 3 belongs to no request and
  // changes nothing, 2 is refused first, then 1 is granted. The list therefore reads b before a,
  // and the empty error text is replaced by a default message.
  wexa_web_post_message(p, R"({"id":3,"token":"stray"})");
  wexa_web_post_message(p, R"({"id":2,"error":""})");
  wexa_web_post_message(p, R"({"id":1,"token":"tok-1"})");
  ASSERT_TRUE(wait_for([&] { return eval(p, "got.length")->toInt() == 2; }));
  EXPECT_EQ(eval(p, "got.join('|')")->toString(), "b!App 没有登录|a:tok-1");
  EXPECT_EQ(eval(p, "[peluApp.apiBase, peluApp.tenantId].join()")->toString().toStdString(),
            origin + "/api/,t1");
}

using WebHost = PageTest;

TEST_F(WebHost, SnapshotsAreWholeAndTakenOnce) {
  write("index.html",
        "<!doctype html><body style='margin:0;background:#123456'>"
        "<div style='width:300px;height:200px;background:#fedcba'></div>");
  void* p = open(2, "index.html", {}, 0);  // 0 gives the default height
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_for([&] { return status(p)["frames"].get<int>() >= 1; }));
  const Json s = status(p);
  EXPECT_EQ(s["nonblank"], true);
  // A snapshot is 1024 × 768 pixels of 4 bytes, which makes 3,145,728 bytes.
  std::vector<unsigned char> buffer(3'145'728);
  // A buffer one byte short gets 0 and does not use the snapshot up: the next call still receives
  // it whole. After that it is gone, and a third call gets 0.
  EXPECT_EQ(wexa_web_take_snapshot(p, buffer.data(), 3'145'727), 0u);
  EXPECT_EQ(wexa_web_take_snapshot(p, buffer.data(), 3'145'728), 3'145'728u);
  EXPECT_EQ(wexa_web_take_snapshot(p, buffer.data(), 3'145'728), 0u);
  // BGRA: the page's background at the bottom right, the box at the top left.
  const std::size_t last = (767u * 1024u + 1023u) * 4u;
  EXPECT_EQ(buffer[last + 0], 0x56);
  EXPECT_EQ(buffer[last + 1], 0x34);
  EXPECT_EQ(buffer[last + 2], 0x12);
  EXPECT_EQ(buffer[last + 3], 0xFF);
  EXPECT_EQ(buffer[(10u * 1024u + 10u) * 4u + 2], 0xFE);
}

TEST_F(WebHost, AKilledRendererCountsACrashAndParks) {
  write("index.html", page("", "document.title = 'loaded';"));
  void* p = open(2, "index.html");
  ASSERT_TRUE(wait_title(p, "loaded"));
  wexa_web_place(p, 0, 0, 1024, 768, 0, 0, 1300, 900, 1);
  EXPECT_EQ(status(p)["shown"], true);
  const qint64 pid = static_cast<native::web::Page*>(p)->view()->page()->renderProcessPid();
  // This must stop the test before the kill: a pid of 0 would signal the test's own process group,
  // and -1 every process it may signal.
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  // The renderer's death is reported through the event loop, so the count has to be waited for and
  // cannot be read straight after the kill.
  ASSERT_TRUE(wait_for([&] { return status(p)["crashes"] == 1; }));
  const Json s = status(p);
  EXPECT_EQ(s["shown"], false);
  EXPECT_EQ(s["ready"], false);
  EXPECT_EQ(s["error"], "网页进程已退出，请重新加载");
  wexa_web_action(p, 1);  // a reload brings it back
  ASSERT_TRUE(wait_ready(p));
  EXPECT_EQ(status(p)["error"], "");
}

TEST_F(WebHost, PlacementParksAndCutsHoles) {
  write("index.html",
        page("<div style='position:fixed;inset:0'></div>", "document.title = 'loaded';"));
  void* p = open(2, "index.html");
  ASSERT_TRUE(wait_title(p, "loaded"));
  auto* view = static_cast<native::web::Page*>(p)->view();
  // A parked view keeps its size and is moved left of the window by more than its own width.
  EXPECT_EQ(view->geometry(), QRect(-4096, 0, 1024, 768));

  wexa_web_place(p, 100, 50, 1024, 768, 0, 0, 1300, 900, 3);
  EXPECT_EQ(view->geometry(), QRect(100, 50, 1024, 768));
  // The last four numbers are x, y, width and height, measured from the page's corner and not the
  // window's. The hole covers 100 to 300 across and 100 to 200 down, so (150, 150) is cut out and
  // (50, 50) is not.
  const float hole[] = {0, 100, 100, 200, 100};
  wexa_web_set_occluders(p, hole, 5);
  EXPECT_TRUE(view->mask().contains(QPoint(50, 50)));
  EXPECT_FALSE(view->mask().contains(QPoint(150, 150)));

  // Clicks outside the hole reach the page; inside it they reach the window under it.
  struct Presses : QObject {
    int count = 0;
    // Returning false lets the event go on to the window, so the filter counts presses without
    // swallowing them.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++count;
      return false;
    }
  } presses;
  window.installEventFilter(&presses);
  // The click goes to the native window, so Qt itself decides whether the view or the window
  // receives it. The point is the placement's corner plus a point inside the page: 100 + 50 and 50
  // + 50.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100 + 50, 50 + 50));
  ASSERT_TRUE(wait_for([&] {
    for (const auto& m : messages(p))
      if (m["type"] == "pointer") return true;
    return false;
  }));
  EXPECT_EQ(presses.count, 0);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100 + 150, 50 + 150));
  ASSERT_TRUE(wait_for([&] { return presses.count == 1; }));
  // The round trip gives a wrongly delivered press time to become a message before the queue is
  // checked.
  ASSERT_TRUE(eval(p, "1"));
  for (const auto& m : messages(p)) EXPECT_NE(m["type"], "pointer");

  // Not placed for more than 600 ms: the next poll parks it (waited on the page's own clock).
  ASSERT_TRUE(wait_for([&] { return status(p)["shown"] == false; }, 5000));
  EXPECT_EQ(view->geometry(), QRect(-4096, 0, 1024, 768));
  EXPECT_FALSE(view->isEnabled());

  // Hidden by its owner after being shown: a snapshot first, then parked.
  wexa_web_place(p, 0, 0, 1024, 768, 0, 0, 1300, 900, 1);
  const auto frames = status(p)["frames"].get<int>();
  wexa_web_place(p, 0, 0, 1024, 768, 0, 0, 1300, 900, 0);
  EXPECT_EQ(status(p)["frames"].get<int>(), frames + 1);
  EXPECT_EQ(status(p)["shown"], false);
  // A clip that leaves less than a pixel parks without one.
  wexa_web_place(p, 0, 0, 1024, 768, 0, 0, 1300, 900, 1);
  // The clip starts at 1023.5 and the page ends at 1024, so half a pixel is left. The frame count
  // must stay at frames + 1, the one added by hiding the page above.
  wexa_web_place(p, 0, 0, 1024, 768, 1023.5, 0, 100, 900, 1);
  EXPECT_EQ(status(p)["shown"], false);
  EXPECT_EQ(status(p)["frames"].get<int>(), frames + 1);
}

TEST_F(WebHost, APageOutlivesItsWindow) {
  write("index.html", page("", "document.title = 'loaded';"));
  auto other = std::make_unique<QWidget>();
  other->show();
  // The page is created directly because it must live in this second window and not in the
  // fixture's; the test therefore closes it itself at the end.
  void* p = wexa_web_create(static_cast<std::intptr_t>(other->winId()), "index.html", "",
                            dir.path().c_str(), 2, 768);
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_title(p, "loaded"));
  other.reset();  // the window closes first and takes the view with it
  // From here on the page has no view. Placing, posting and acting must all pass without touching
  // it, and the status falls back to a default title in place of "loaded".
  wexa_web_place(p, 0, 0, 100, 100, 0, 0, 100, 100, 3);
  wexa_web_post_message(p, "{}");
  wexa_web_action(p, 3);
  EXPECT_EQ(status(p)["title"], "网页");
  wexa_web_close(p);
}

// A loopback port that is bound but never listens: every connection to it is refused, on any
// machine, with or without a network.
class ClosedPort {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back. If one of
  // the three calls fails, port_ stays 0, which the test checks before using it.
  ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  // The socket stays open for the object's lifetime, which keeps the port reserved so that no
  // other program can start listening on it meanwhile.
  ~ClosedPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

TEST_F(WebHost, AFailedLoadSaysChromiumsNumber) {
  // Declared before the page is opened and kept to the end of the test, so the port is still held
  // while the load fails.
  const ClosedPort closed;
  ASSERT_NE(closed.port(), 0);
  void* p = open(0, "https://127.0.0.1:" + std::to_string(closed.port()) + "/");
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_for([&] { return !status(p)["error"].get<std::string>().empty(); }));
  const Json s = status(p);
  EXPECT_EQ(s["error"], "网页加载失败（-102）");  // the connection is refused
  EXPECT_EQ(s["ready"], false);
  EXPECT_EQ(s["frames"], 0);
}

TEST_F(WebHost, LinkPagesShowOnlyWhileOperated) {
  void* refused = open(0, "http://example.com/");
  EXPECT_FALSE(refused);
  void* p =
      open(0, "https://pelu-web-selftest.invalid/fixture", "<!doctype html><title>t</title>x");
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_ready(p));
  auto* view = static_cast<native::web::Page*>(p)->view();
  wexa_web_place(p, 0, 0, 1200, 800, 0, 0, 1300, 900, 1);
  EXPECT_EQ(view->geometry().x(), -4096);  // visible only is not operated
  wexa_web_place(p, 0, 0, 1200, 800, 0, 0, 1300, 900, 3);
  // Operated at once; over its object once it renders at its zoom out of sight.
  EXPECT_EQ(status(p)["interactive"], true);
  EXPECT_EQ(view->geometry(), QRect(-4096, 0, 1200, 800));
  // The page is laid out 1024 units wide, so a placement 1200 wide needs a zoom of 1200 / 1024 =
  // 1.171875.
  EXPECT_DOUBLE_EQ(view->zoomFactor(), 1200.0 / 1024.0);
  // The placement is repeated on each poll, as it would be by a caller drawing frames; a page left
  // unplaced for more than 600 ms would be parked again.
  EXPECT_TRUE(wait_for([&] {
    wexa_web_place(p, 0, 0, 1200, 800, 0, 0, 1300, 900, 3);
    return view->geometry() == QRect(0, 0, 1200, 800);
  }));
  EXPECT_DOUBLE_EQ(view->zoomFactor(), 1200.0 / 1024.0);
  EXPECT_EQ(status(p)["interactive"], true);
  // For a link page, being operated and being shown are separate: the view lies over its object
  // while the status still says it is not shown.
  EXPECT_EQ(status(p)["shown"], false);
  wexa_web_action(p, 0);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(status(p)["interactive"], false);
}

}  // namespace
