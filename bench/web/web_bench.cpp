// Web pages on the board, offscreen: creation to the first nonblank snapshot of a package page,
// the longest UI-thread gap while a page reads a 64 MiB file through the scheme, and the page
// bridge's round trip. Each is measured beside its peer in the same run: a bare view of the
// same page, a handler that reads the file whole on the UI thread, and the engine's own
// script round trip.
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "desktop/native/web/engine.hpp"
#include "desktop/native/web/page.hpp"
#include "desktop/native/web/page_state.hpp"
#include "desktop/native/wexa.h"
#include "goal.hpp"
#include "reference.hpp"

namespace {

namespace fs = std::filesystem;

// The coloured background fills the view, so a painted page is easily told from a blank one. Both
// first-page measures show this same markup, one from index.html and one through setHtml.
constexpr const char* kPage =
    "<!doctype html><meta charset=utf-8><title>p</title>"
    "<body style='margin:0;background:#1d6b4a'><h1 style='color:white'>课件</h1>";

// Runs the UI thread's event loop until the condition holds, so timers, page signals and script
// results arrive only while this is called. The condition is tested before the time limit and is
// not called again once it has been true; bridge_rtts needs that, as its condition takes a message
// off the queue.
bool wait_until(const std::function<bool()>& done, int limit_ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

// For an even count this is the upper of the two middle values: index 100 of 200. An empty list
// gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Parses a fresh status at each call. Polling it costs time on the UI thread, which is part of the
// figures taken around it.
nlohmann::json status(void* p) {
  return nlohmann::json::parse(wexa_web_status(p));
}

// The longest gap between ticks of a 1 ms timer on the UI thread while `busy` holds.
double longest_gap(const std::function<bool()>& busy) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed();
  qint64 worst = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  // A blocked event loop delivers no ticks, so a 40 ms stall shows as a gap of about 40 ms at the
  // next tick. The clock counts whole milliseconds.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  tick.start(1);
  // The condition runs on the same thread as the ticks, so its own cost is inside the gaps as
  // well.
  wait_until([&] { return !busy(); }, 60000);
  // The work may end in the very stall that matters, before another tick has fired, so the stretch
  // since the last tick is counted too.
  worst = std::max(worst, clock.elapsed() - last);
  return static_cast<double>(worst);
}

// The peer handler: the whole file read on the UI thread, as a synchronous handler would.
class WholeReadHandler final : public QWebEngineUrlSchemeHandler {
 public:
  explicit WholeReadHandler(fs::path folder) : folder_(std::move(folder)) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    QString path = job->requestUrl().path();
    if (path.isEmpty() || path == "/") path = "/index.html";
    // The leading slash is cut off because joining a path with an absolute one would drop the
    // folder: "/big.bin" has to become "big.bin" first.
    QFile f(QString::fromStdString((folder_ / path.mid(1).toStdString()).string()));
    // The job is the buffer's parent, so the data lives as long as the request and is freed with
    // it.
    auto* buffer = new QBuffer(job);
    // This read blocks the UI thread until the last byte is in memory, which is the stall to be
    // measured. A file that does not open gives an empty body.
    buffer->setData(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    job->reply(path.endsWith(".html") ? "text/html" : "application/octet-stream", buffer);
  }

 private:
  fs::path folder_;
};

// Holds the window and the temporary folder that the measures share. Files stay in the folder
// until the end, so a later measure can use what an earlier one wrote: whole_read_stall_ms loads
// the reader.html of scheme_stall_ms, and both need big.bin to be there.
struct Bench {
  QWidget window;
  fs::path dir;

  Bench() {
    std::string pattern = (fs::temp_directory_path() / "pelu-web-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a string it may change.
    dir = mkdtemp(pattern.data());
    window.resize(1300, 900);
    window.show();
  }
  ~Bench() {
    // With an error code remove_all reports failure without throwing, as a destructor should.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::intptr_t parent() { return static_cast<std::intptr_t>(window.winId()); }
  void write(const std::string& rel, const std::string& text) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a page asks for it.
    std::ofstream(dir / rel, std::ios::binary) << text;
  }

  // The clock starts before the page is created and is read before it is closed, so closing is not
  // in the figure.
  double first_page_ms() {
    QElapsedTimer t;
    t.start();
    void* p = wexa_web_create(parent(), "index.html", "", dir.c_str(), 2, 768);
    wait_until([&] { return status(p)["nonblank"] == true; });
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    wexa_web_close(p);
    return ms;
  }

  double bare_first_page_ms() {
    QElapsedTimer t;
    t.start();
    auto* profile = new QWebEngineProfile();
    auto* view = new QWebEngineView(&window);
    auto* page = new QWebEnginePage(profile, view);
    view->setPage(page);
    // Far to the left of the window, yet shown, so that the page is laid out and painted.
    view->setGeometry(-4096, 0, 1024, 768);
    view->show();
    bool loaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    page->setHtml(kPage);
    wait_until([&] {
      if (!loaded) return false;
      // The picture is brought to one known format, four bytes a pixel, before its raw bytes are
      // checked. Taking it is part of the measured time.
      const QImage shot =
          view->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      return native::web::is_nonblank(
          {shot.constBits(), static_cast<std::size_t>(shot.sizeInBytes())});
    });
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // The page is the view's child and goes with it. The profile must be deleted after its pages,
    // so this order has to stay.
    delete view;
    delete profile;
    return ms;
  }

  // The page reads big.bin by XHR and sets its title when it has every byte.
  static constexpr const char* kReader =
      "<!doctype html><title>reading</title><script>window.start = () => {"
      "const x = new XMLHttpRequest(); x.open('GET', 'big.bin'); x.responseType = 'arraybuffer';"
      "x.onload = () => { document.title = 'read ' + x.response.byteLength; }; x.send(); };"
      "</script>";

  double scheme_stall_ms() {
    write("reader.html", kReader);
    void* p = wexa_web_create(parent(), "reader.html", "", dir.c_str(), 2, 768);
    // Loaded and snapshotted first: only the file's reading is timed.
    wait_until([&] { return status(p)["frames"] == 1; }, 30000);
    // The handle from wexa_web_create points to a Page; the cast reaches its view to run the
    // script directly.
    static_cast<native::web::Page*>(p)->view()->page()->runJavaScript("start()");
    // 67108864 is 64 times 1,048,576, the size of big.bin. The title takes this value only after
    // the last byte, so the gap covers the whole transfer.
    const double gap = longest_gap([&] { return status(p)["title"] != "read 67108864"; });
    wexa_web_close(p);
    return gap;
  }

  double whole_read_stall_ms() {
    auto* profile = new QWebEngineProfile();
    profile->installUrlSchemeHandler("pelu-courseware", new WholeReadHandler(dir));
    auto* view = new QWebEngineView(&window);
    auto* page = new QWebEnginePage(profile, view);
    view->setPage(page);
    view->setGeometry(-4096, 0, 1024, 768);
    view->show();
    bool loaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    // The page's relative request for big.bin resolves under this same address and so reaches the
    // handler too.
    page->load(QUrl("pelu-courseware://pkg/reader.html"));
    wait_until([&] { return loaded; });
    page->runJavaScript("start()");
    const double gap = longest_gap([&] { return page->title() != "read 67108864"; });
    delete view;
    delete profile;
    return gap;
  }

  std::vector<double> bridge_rtts(int n) {
    write("bridge.html",
          "<!doctype html><title>b</title><script>let i = 0;"
          "pelu.connect({state: () => ({i: ++i})}); document.title = 'connected';</script>");
    void* p = wexa_web_create(parent(), "bridge.html", "", dir.c_str(), 2, 768);
    wait_until([&] { return status(p)["title"] == "connected"; });
    // Messages sent while connecting are taken off first; otherwise the first round would end on
    // an old message.
    while (wexa_web_next_message(p)) {
    }
    std::vector<double> out;
    for (int k = 0; k < n; ++k) {
      const std::string read = "{\"type\":\"read\",\"id\":" + std::to_string(k) + "}";
      QElapsedTimer t;
      t.start();
      wexa_web_post_message(p, read.c_str());
      // The first message to arrive ends the round; its id is not compared.
      wait_until([&] { return wexa_web_next_message(p) != nullptr; });
      out.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    wexa_web_close(p);
    return out;
  }

  std::vector<double> script_rtts(int n) {
    write("plain.html", "<!doctype html><title>b</title>");
    void* p = wexa_web_create(parent(), "plain.html", "", dir.c_str(), 2, 768);
    wait_until([&] { return status(p)["ready"] == true; });
    auto* page = static_cast<native::web::Page*>(p)->view()->page();
    std::vector<double> out;
    for (int k = 0; k < n; ++k) {
      bool back = false;
      QElapsedTimer t;
      t.start();
      // The callback writes to a local of this round, so the wait below must come before the next
      // round starts.
      page->runJavaScript("({i: 1})", [&](const QVariant&) { back = true; });
      wait_until([&] { return back; });
      out.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    wexa_web_close(p);
    return out;
  }
};

}  // namespace

// Today's figure of the 64 MiB read whole on the UI thread: 43 ms at load 28.
constexpr double kWholeReadQuietMs = 43;

int main(int argc, char** argv) {
  // Qt reads the platform when QApplication is built, so it is set before that. A value already in
  // the environment wins.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // the engine refuses root
  // Stays ahead of QApplication, because Qt WebEngine wants custom schemes registered before the
  // application object exists.
  native::web::prepare_engine();
  QApplication app(argc, argv);
  double first = 0, bare = 0, stall = 0, whole = 0;
  std::vector<double> bridge, script;
  {
    // The inner block destroys the window and removes the folder while the application object is
    // still alive.
    Bench b;
    b.write("index.html", kPage);
    // The engine's own start is paid once, by whichever page comes first: warm it up.
    (void)b.bare_first_page_ms();
    std::vector<double> ours, peer;
    // The two measures alternate, so a change in the machine's load falls on both.
    for (int i = 0; i < 5; ++i) {
      ours.push_back(b.first_page_ms());
      peer.push_back(b.bare_first_page_ms());
    }
    first = median(ours);
    bare = median(peer);
    {
      // Writes 64 chunks of 1 MiB. The block closes the file before a page reads it.
      std::ofstream big(b.dir / "big.bin", std::ios::binary);
      std::vector<char> chunk(1 << 20, 'x');
      for (int i = 0; i < 64; ++i)
        big.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    stall = b.scheme_stall_ms();
    whole = b.whole_read_stall_ms();
    (void)b.bridge_rtts(20);  // warm-up
    bridge = b.bridge_rtts(200);
    script = b.script_rtts(200);
  }
  std::printf("%-44s %10s %10s\n", "measure", "ours", "peer");
  std::printf("%-44s %10.2f %10.2f\n", "create to first nonblank snapshot, ms", first, bare);
  std::printf("%-44s %10.2f %10.2f\n", "longest UI gap reading 64 MiB, ms", stall, whole);
  std::printf("%-44s %10.3f %10.3f\n", "bridge round trip (median of 200), ms", median(bridge),
              median(script));
  bench::print_goal("web_first_page_ms", first, 300, true);
  // Against the same 64 MiB read whole on the UI thread.
  bench::print_vs_reference("scheme_ui_stall_ms", stall, 16, bench::kOnThread, whole,
                            kWholeReadQuietMs);
  bench::print_goal("bridge_rtt_ms", median(bridge), 2, true);
  return 0;
}
