// The class call over the real engine and the service's own Janus, in a network namespace of
// this process (run as root): join to the first remote picture, the room-message round trip
// through the server, the publisher's CPU share, and recovery after Janus restarts; then the
// screen share of a 1920 × 1080 Xvfb screen (its capture and encoding at 15 fps) and the time a
// vanished microphone takes to show in the status, over a private PulseAudio. A new process's
// first join is timed in a child of this one (same namespace), and the pictures are checked
// whole at 3 % random loss of what the server sends, beside a loss-free run, with a second
// Janus and two hosts of its own across a link with a home network's 20 ms round trip.
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/call/fake_call_sdk.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/peer.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#include "desktop/native/call/wexa_call.h"
#include "goal.hpp"
#include "janus/janus_child.hpp"
#include "support/call/far_link.hpp"
#include "support/call/media_namespace.hpp"
#include "support/call/picture_check.hpp"
#include "support/call/sound_server.hpp"
#include "support/call/x_server.hpp"
#include "tracing_sdk.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using native::call::Host;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Party {
  std::string user;
  Host* host = nullptr;
  nlohmann::json status;
  void poll() { status = nlohmann::json::parse(wexa_rtc_status(host)); }
  std::uint64_t count(const char* key) const {
    return status.contains(key) ? status[key].get<std::uint64_t>() : 0;
  }
};

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Polls the parties, as the desktop does, until `done` or the limit.
bool poll_until(std::vector<Party*> parties, const std::function<bool()>& done, int limit_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  while (Clock::now() < deadline) {
    for (auto* p : parties) p->poll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The media session's status poll on the UI thread in a class of seven: the call host holds six
// remote participants and the local camera, each with a new 640×360 picture before every poll,
// and fresh levels. Timed: one whole poll step (status document built and parsed, speaking,
// camera health, frame fetch into images), p99 of the UI thread's time. The host is driven
// through the engine's callbacks.
void media_poll_figure() {
  using call_session::MediaSession;
  auto sdk = std::make_shared<native::call::FakeCallSdk>();
  native::call::set_sdk_factory([sdk] { return sdk; });
  gui::App app({.manual_clock = true});
  auto session = app.new_entity<MediaSession>([](MediaSession::Cx& cx) {
    call_session::MediaServices services;
    services.record = [](std::string_view, nlohmann::ordered_json) {};
    return MediaSession(cx, std::move(services));
  });
  app.update(session, [](MediaSession& s, MediaSession::Cx& cx) {
    s.room = "bench";
    (void)s.join("bench-call", {"me", "sig", "pin", 1}, std::nullopt, false, true, true, true, 1,
                 cx);
  });
  auto* host = dynamic_cast<native::call::Host*>(sdk->listener);
  if (host == nullptr) {
    std::fprintf(stderr, "call_bench: the media session did not enter\n");
    return;
  }
  const std::vector<std::string> users = {"p1", "p2", "p3", "p4", "p5", "p6"};
  for (const auto& u : users) {
    host->on_remote_user_enter(u);
    host->on_user_video_available(u, true);
  }
  std::vector<std::uint8_t> pixels(640 * 360 * 4, 90);
  native::call::VideoFrame frame;
  frame.data = pixels.data();
  frame.length = pixels.size();
  frame.width = 640;
  frame.height = 360;
  std::vector<native::call::VolumeEntry> volumes;
  volumes.push_back({"", 30});
  for (const auto& u : users) volumes.push_back({u, 20});
  const auto thread_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  std::vector<double> steps;
  std::vector<double> cpu_steps;
  for (int i = 0; i < 600; ++i) {
    pixels[static_cast<std::size_t>(i) % pixels.size()] ^= 1;
    for (const auto& u : users) host->on_render_video_frame(u, native::call::Stream::main, &frame);
    host->on_render_video_frame("", native::call::Stream::main, &frame);
    volumes[0].volume = static_cast<std::uint32_t>(i % 40);
    host->on_user_volumes(volumes, 7);
    const auto t = Clock::now();
    const double cpu0 = thread_ms();
    app.update(session, [](MediaSession& s, MediaSession::Cx& cx) { s.apply_status(cx); });
    if (i >= 100) {  // after the first pictures and buffers
      steps.push_back(ms_since(t));
      cpu_steps.push_back(thread_ms() - cpu0);
    }
    app.advance_clock(std::chrono::milliseconds(16));
  }
  const auto& s = app.read(session);
  std::sort(steps.begin(), steps.end());
  std::sort(cpu_steps.begin(), cpu_steps.end());
  const double p50 = steps[steps.size() / 2];
  const double p99 = steps[steps.size() * 99 / 100];
  const double cpu_p99 = cpu_steps[cpu_steps.size() * 99 / 100];
  std::printf("%-28s %10.3f\n", "media poll p50, ms", p50);
  std::printf("%-28s %10.3f\n", "media poll p99, ms", p99);
  std::printf("%-28s %10.3f\n", "media poll CPU p99, ms", cpu_p99);
  std::printf("%-28s %10llu\n", "frames taken", static_cast<unsigned long long>(s.ui_frames));
  const bool working = s.ui_frames >= 2 * 500 && s.speaking.remote();
  app.update(session,
             [](MediaSession& m, MediaSession::Cx& cx) { m.leave(__FILE__, __LINE__, cx); });
  session = {};
  native::call::set_sdk_factory({});
  // The goal counts the UI thread's own time per poll: on a shared machine the wall-clock tail is
  // mostly other programs' turns (both are in the table).
  bench::print_goal("media_poll_ms", working ? cpu_p99 : 1e9, 2, true);
}

// The sharer's pipeline without the network: the X11 capture of the whole screen at 15 fps into
// the sub stream's encoder at its settings (1920 × 1080, 1200 kbit/s), while the screen changes
// every picture. The process's CPU over 8 s, as a share of one core; -1 when it cannot run.
double screen_share_cpu_pct() {
  testing_support::XServer x("1920x1080x24");
  if (!x.ready()) return -1;
  native::call::ShareTarget target;
  target.kind = native::call::ShareTarget::Kind::screen;
  target.handle = 1;
  target.width = 1920;
  target.height = 1080;
  GstElement* source = native::call::webrtc::make_x11_capture_bin(x.name(), target, 15);
  if (source == nullptr) return -1;
  const std::string desc =
      native::call::webrtc::screen_encoder_description({1920, 1080, 15, 1200}) +
      " ! rtpvp8pay mtu=1200 ! fakesink name=out sync=false signal-handoffs=true";
  GError* error = nullptr;
  GstElement* encode = gst_parse_bin_from_description(desc.c_str(), TRUE, &error);
  if (error != nullptr) g_error_free(error);
  if (encode == nullptr) return -1;
  GstElement* pipe = gst_pipeline_new(nullptr);
  gst_bin_add_many(GST_BIN(pipe), source, encode, nullptr);
  gst_element_link(source, encode);
  // Packets, and pictures by the RTP marker that ends each one: a cheaper encoder that drops
  // pictures at its leaky queue must show here.
  struct Counts {
    std::atomic<std::uint64_t> packets{0};
    std::atomic<std::uint64_t> pictures{0};
  } counts;
  GstElement* out = gst_bin_get_by_name(GST_BIN(encode), "out");
  const auto count = +[](GstElement*, GstBuffer* b, GstPad*, gpointer n) {
    auto* c = static_cast<Counts*>(n);
    c->packets.fetch_add(1);
    std::uint8_t header[2] = {0, 0};
    if (gst_buffer_extract(b, 0, header, 2) == 2 && (header[1] & 0x80) != 0)
      c->pictures.fetch_add(1);
  };
  g_signal_connect(out, "handoff", G_CALLBACK(count), &counts);
  gst_object_unref(out);
  gst_element_set_state(pipe, GST_STATE_PLAYING);
  // A bright block crossing a dark screen, moved every 66 ms: each picture differs.
  Display* d = x.display();
  const Window root = DefaultRootWindow(d);
  GC gc = XCreateGC(d, root, 0, nullptr);
  const auto paint = [&](int step) {
    XSetForeground(d, gc, 0x203040);
    XFillRectangle(d, root, gc, 0, 0, 1920, 1080);
    XSetForeground(d, gc, 0xF0E0C0);
    XFillRectangle(d, root, gc, (step * 24) % 1600, (step * 10) % 800, 320, 280);
    XSync(d, False);
  };
  int step = 0;
  for (; step < 30; ++step) {  // settle for 2 s
    paint(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(66));  // the screen's own pace
  }
  const double cpu0 = cpu_seconds();
  const auto t0 = Clock::now();
  const std::uint64_t p0 = counts.packets.load();
  const std::uint64_t f0 = counts.pictures.load();
  while (ms_since(t0) < 8000) {
    paint(step++);
    std::this_thread::sleep_for(std::chrono::milliseconds(66));  // the screen's own pace
  }
  const double pct = (cpu_seconds() - cpu0) * 1000.0 / ms_since(t0) * 100.0;
  const std::uint64_t sent = counts.packets.load() - p0;
  const std::uint64_t pictures = counts.pictures.load() - f0;
  XFreeGC(d, gc);
  gst_element_set_state(pipe, GST_STATE_NULL);
  gst_object_unref(pipe);
  std::printf("%-28s %10llu\n", "share RTP packets in 8 s", static_cast<unsigned long long>(sent));
  std::printf("%-28s %10llu\n", "share pictures in 8 s", static_cast<unsigned long long>(pictures));
  return sent > 0 ? pct : -1;
}

// A real call with the chosen microphone on a private sound server: the microphone is
// unplugged (its module unloaded) and the status polled as the desktop does until it shows
// "micSelectionMissing"; the worst of five, in ms; -1 when the call does not start.
double device_loss_seen_ms(const std::string& url, janus_child::JanusServer& janus) {
  testing_support::SoundServer sound;
  if (!sound.ready()) return -1;
  const auto factory = [url] {
    return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
        native::call::webrtc::engine::Options{url});
  };
  Party p{"carol"};
  p.host = native::call::create_host(1, factory, base::system_clock());
  const auto plug = [] {
    std::string index = testing_support::SoundServer::pactl_output(
        "load-module module-null-source source_name=headset description=Headset");
    while (!index.empty() && (index.back() == '\n' || index.back() == ' ')) index.pop_back();
    return index;
  };
  std::string module = plug();
  wexa_rtc_select_microphone(p.host, "headset");
  const std::string token = janus.token();
  wexa_rtc_enter_room(p.host, 1, p.user.c_str(), token.c_str(), "bench", "pin", 0, 0, 1, 0);
  double worst = -1;
  for (int round = 0; round < 5; ++round) {
    const bool running = poll_until(
        {&p},
        [&] {
          return p.status["phase"] == 2 && p.status.value("micReady", false) &&
                 p.status.value("micSelectedId", "") == "headset" &&
                 !p.status.value("micSelectionMissing", true);
        },
        10000);
    if (!running) {
      std::fprintf(stderr, "call_bench: the microphone did not start: %s\n",
                   p.status.dump().c_str());
      worst = -1;
      break;
    }
    const auto t = Clock::now();
    testing_support::SoundServer::pactl("unload-module " + module);
    if (!poll_until(
            {&p}, [&] { return p.status.value("micSelectionMissing", false); }, 5000)) {
      worst = -1;
      break;
    }
    worst = std::max(worst, ms_since(t));
    module = plug();  // it comes back and restarts by itself
  }
  wexa_rtc_destroy_host(p.host);
  return worst;
}

// Pictures of `user` that `viewer` decodes in `ms`, and how many of them are damaged; `others`
// are polled meanwhile.
struct Pictures {
  int frames = 0;
  int damaged = 0;
  double longest_gap_ms = 0;  // between two pictures: the longest the picture stood still
  double damaged_pct() const { return frames == 0 ? 100.0 : 100.0 * damaged / frames; }
};

Pictures watch_pictures(Party& viewer, const char* user, int ms, std::vector<Party*> others) {
  Pictures seen;
  std::vector<unsigned char> pixels(640 * 360 * 4);
  std::uint64_t last = 0;
  const auto t0 = Clock::now();
  auto t_last = t0;
  while (ms_since(t0) < ms) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::uint64_t seq = 0;
    int rotation = 0;
    if (wexa_rtc_remote_frame(viewer.host, user, last, pixels.data(),
                              static_cast<std::uint32_t>(pixels.size()), &w, &h, &seq,
                              &rotation) > 0) {
      last = seq;
      ++seen.frames;
      seen.longest_gap_ms = std::max(seen.longest_gap_ms, ms_since(t_last));
      t_last = Clock::now();
      if (testing_support::pattern_picture_damaged(pixels.data(), static_cast<int>(w),
                                                   static_cast<int>(h))) {
        ++seen.damaged;
      }
    }
    for (auto* p : others) p->poll();  // the synthetic cameras draw on the poll
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return seen;
}

// The child's side of the cold join: a new process joins the room as a viewer and prints the
// time from its join to the first remote picture. `prepared`: the process prepared the call's
// elements at its start, as the desktop's running copy does, and joins `after_ms` later.
int cold_join(const std::string& url, const std::string& token, bool prepared, int after_ms) {
  const auto t_start = Clock::now();
  if (prepared) native::call::webrtc::engine::WebRtcCallSdk::prepare_in_background();
  const auto factory = [url] {
    return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
        native::call::webrtc::engine::Options{url});
  };
  Party p{"dave"};
  p.host = native::call::create_host(1, factory, base::system_clock());
  while (ms_since(t_start) < after_ms) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto t_join = Clock::now();
  wexa_rtc_enter_room(p.host, 1, p.user.c_str(), token.c_str(), "bench", "pin", 1, 0, 0, 0);
  double first = -1;
  if (poll_until(
          {&p}, [&] { return p.count("remoteFrames") > 0; }, 10000))
    first = ms_since(t_join);
  std::printf("%.1f\n", first);
  std::fflush(stdout);
  wexa_rtc_destroy_host(p.host);
  return first < 0 ? 1 : 0;
}

// Runs the cold join in a new process, polling `parties` (whose synthetic cameras draw on the
// poll) until it answers; its figure or -1.
// `mode`: "prepared" (a second after the preparation), "immediate" (at once after it) or "bare"
// (a second after the start, nothing prepared).
double cold_first_frame_ms(const std::string& url, const std::string& token, const char* mode,
                           const std::vector<Party*>& parties) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);  // not the shell's
  if (n <= 0) return -1;
  const std::string command = std::string(self, static_cast<std::size_t>(n)) + " --cold-join '" +
                              url + "' '" + token + "' " + mode + " 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  std::string line;
  pollfd out{fileno(child), POLLIN, 0};
  for (;;) {
    for (auto* p : parties) p->poll();
    if (::poll(&out, 1, 5) <= 0) continue;
    char buffer[64];
    const ssize_t got = read(out.fd, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  pclose(child);
  return line.empty() ? -1 : std::atof(line.c_str());
}

// The pictures a second pair of hosts sees through a second server across a far link: loss-free
// for `clean_ms`, then with `percent` of what the server sends lost for `lossy_ms`. Over the media
// namespace's loopback the server measures no round trip and resends nothing, as no real network
// lets it.
std::pair<Pictures, Pictures> far_pictures(int percent, int clean_ms, int lossy_ms) {
  testing_support::FarLink link(std::chrono::milliseconds(20));
  if (!link.ready()) {
    std::fprintf(stderr, "call_bench: %s\n", link.why().c_str());
    return {};
  }
  janus_child::Config config;
  config.address = testing_support::kFarAddress;
  config.interface_name = testing_support::kFarInterface;
  config.template_dir = JANUS_TEMPLATE_DIR;
  janus_child::JanusServer janus;
  std::string why;
  bool started = false;
  link.run_far(
      [&] { started = janus.start(config, &why) && janus.create_room("far", "pin", &why); });
  if (!started) {
    std::fprintf(stderr, "call_bench: the far server: %s\n", why.c_str());
    return {};
  }
  const std::string url = janus.url();
  const auto factory = [url] {
    return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
        native::call::webrtc::engine::Options{url});
  };
  Party a{"alice"};
  Party b{"bob"};
  std::pair<Pictures, Pictures> seen;
  a.host = native::call::create_host(1, factory, base::system_clock());
  b.host = native::call::create_host(1, factory, base::system_clock());
  for (Party* p : {&a, &b}) {
    const std::string token = janus.token();
    wexa_rtc_enter_room(p->host, 1, p->user.c_str(), token.c_str(), "far", "pin", 1, 0, 1, 1);
  }
  if (poll_until(
          {&a, &b}, [&] { return b.count("remoteFrames") > 15; }, 15000)) {
    seen.first = watch_pictures(b, "alice", clean_ms, {&a, &b});
    link.set_loss_percent(percent);
    seen.second = watch_pictures(b, "alice", lossy_ms, {&a, &b});
  } else {
    std::fprintf(stderr, "call_bench: the far hosts did not see each other\n");
  }
  wexa_rtc_destroy_host(a.host);
  wexa_rtc_destroy_host(b.host);
  link.run_far([&] { janus.stop(); });
  return seen;
}

int call_figures() {
  std::string why;
  if (!janus_child::installed()) {
    std::fprintf(stderr, "call_bench: janus is not installed\n");
    return 1;
  }
  if (!testing_support::make_media_namespace(&why)) {
    std::fprintf(stderr, "call_bench: %s\n", why.c_str());
    return 1;
  }
  janus_child::Config config;
  config.address = testing_support::kMediaAddress;
  config.interface_name = testing_support::kMediaInterface;
  config.template_dir = JANUS_TEMPLATE_DIR;
  janus_child::JanusServer janus;
  if (!janus.start(config, &why) || !janus.create_room("bench", "pin", &why)) {
    std::fprintf(stderr, "call_bench: %s\n", why.c_str());
    return 1;
  }
  const std::string url = janus.url();
  std::vector<std::shared_ptr<bench_call::TracingSdk>> engines;
  const auto factory = [url, &engines] {
    auto engine = std::make_shared<bench_call::TracingSdk>(
        std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
            native::call::webrtc::engine::Options{url}));
    engines.push_back(engine);
    return engine;
  };
  Party a{"alice"};
  Party b{"bob"};
  a.host = native::call::create_host(1, factory, base::system_clock());
  b.host = native::call::create_host(1, factory, base::system_clock());
  const auto enter = [&](Party& p) {
    const std::string token = janus.token();
    wexa_rtc_enter_room(p.host, 1, p.user.c_str(), token.c_str(), "bench", "pin", 1, 0, 1, 1);
  };

  // The publisher alone: its whole process, 640×360 at 15 fps and the tone.
  enter(a);
  if (!poll_until(
          {&a}, [&] { return a.count("localFrames") > 15; }, 10000)) {
    std::fprintf(stderr, "call_bench: the publisher did not start\n");
    return 1;
  }
  poll_until(
      {&a}, [] { return false; }, 2000);
  const double cpu0 = cpu_seconds();
  const auto t_cpu = Clock::now();
  poll_until(
      {&a}, [] { return false; }, 8000);
  const double cpu_pct = (cpu_seconds() - cpu0) * 1000.0 / ms_since(t_cpu) * 100.0;

  // Join to the first remote picture: the DTLS certificate is made, the publisher is in.
  const auto t_join = Clock::now();
  enter(b);
  double first_frame = -1;
  if (poll_until(
          {&a, &b}, [&] { return b.count("remoteFrames") > 0; }, 10000)) {
    first_frame = ms_since(t_join);
  }
  poll_until(
      {&a, &b}, [&] { return a.count("remoteFrames") > 0 && b.count("decodedAudioFrames") > 0; },
      10000);

  // Round trips through the server: alice sends, bob echoes, one message in flight and a 5 ms
  // pause after each, as the spike measured.
  std::vector<double> rtts;
  // Where the time goes, per round trip (µs): the sender's call, the way through the server to
  // the other engine, from that engine to the host's queue being read, and the same back.
  std::vector<double> send_call, wire_ab, hop_b, wire_ba, hop_a;
  auto& stamps_a = engines.at(0)->stamps;
  auto& stamps_b = engines.at(1)->stamps;
  std::vector<std::uint8_t> data(200, 7);
  char who[513];
  std::vector<std::uint8_t> in(910);
  for (int i = 0; i < 1000; ++i) {
    data[0] = static_cast<std::uint8_t>(i);
    const auto t = Clock::now();
    const std::int64_t t0 = bench_call::now_us();
    while (wexa_rtc_send_message(a.host, 5, data.data(), 200) != 1) {
      if (ms_since(t) > 2000) break;
    }
    const std::int64_t t_sent = bench_call::now_us();
    bool echoed = false;
    bool back = false;
    std::int64_t t_b = 0;
    std::int64_t t_echo = 0;
    while (ms_since(t) < 2000) {
      if (!echoed && wexa_rtc_receive_message(b.host, 5, who, sizeof who, in.data(), 910) > 0) {
        t_b = bench_call::now_us();
        echoed = wexa_rtc_send_message(b.host, 5, in.data(), 200) == 1;
        t_echo = bench_call::now_us();
      }
      if (echoed && wexa_rtc_receive_message(a.host, 5, who, sizeof who, in.data(), 910) > 0) {
        back = true;
        break;
      }
      // A poller that leaves the cores to the engines and the server between its reads.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (back) {
      rtts.push_back(ms_since(t));
      const std::int64_t t_a = bench_call::now_us();
      send_call.push_back(static_cast<double>(t_sent - t0));
      wire_ab.push_back(static_cast<double>(stamps_b.message_at_us.load() - t_sent));
      hop_b.push_back(static_cast<double>(t_b - stamps_b.message_at_us.load()));
      wire_ba.push_back(static_cast<double>(stamps_a.message_at_us.load() - t_echo));
      hop_a.push_back(static_cast<double>(t_a - stamps_a.message_at_us.load()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the spike's pace between pings
  }
  std::sort(rtts.begin(), rtts.end());
  const double p50 = rtts.empty() ? -1 : rtts[rtts.size() / 2];
  const double p99 = rtts.empty() ? -1 : rtts[std::min(rtts.size() - 1, rtts.size() * 99 / 100)];

  // A new process's first join, three times each: made ready at its start (the desktop's way)
  // and joining a second later, as the quickest class opened from a link does; and bare,
  // joining at once with nothing made.
  std::vector<double> cold_prepared, cold_bare, cold_immediate;
  for (int i = 0; i < 3; ++i) {
    cold_prepared.push_back(cold_first_frame_ms(url, janus.token(), "prepared", {&a, &b}));
    cold_bare.push_back(cold_first_frame_ms(url, janus.token(), "bare", {&a, &b}));
    cold_immediate.push_back(cold_first_frame_ms(url, janus.token(), "immediate", {&a, &b}));
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.front() < 0 ? -1.0 : v[v.size() / 2];
  };

  // Janus killed and started again: until both see and hear each other again.
  a.poll();
  b.poll();
  const auto fa = a.count("remoteFrames");
  const auto fb = b.count("remoteFrames");
  const auto sa = a.count("decodedAudioFrames");
  const auto sb = b.count("decodedAudioFrames");
  const auto t_kill = Clock::now();
  double recover = -1;
  if (janus.restart(&why) && poll_until(
                                 {&a, &b},
                                 [&] {
                                   return a.count("remoteFrames") > fa + 3 &&
                                          b.count("remoteFrames") > fb + 3 &&
                                          a.count("decodedAudioFrames") > sa + 10 &&
                                          b.count("decodedAudioFrames") > sb + 10;
                                 },
                                 10000)) {
    recover = ms_since(t_kill);
  }

  const auto pct = [](std::vector<double> v, std::size_t q) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * q / 100)];
  };
  std::printf("%-34s %9s %9s\n", "round-trip part, µs", "p50", "p99");
  for (const auto& [name, v] :
       {std::pair<const char*, std::vector<double>*>{"send call", &send_call},
        {"alice to bob's engine", &wire_ab},
        {"bob's engine to his read", &hop_b},
        {"bob to alice's engine", &wire_ba},
        {"alice's engine to her read", &hop_a}}) {
    std::printf("%-34s %9.0f %9.0f\n", name, pct(*v, 50), pct(*v, 99));
  }
  std::printf("%-28s %10s\n", "figure", "value");
  std::printf("%-28s %10.1f\n", "first remote frame, ms", first_frame);
  std::printf("%-28s %10.2f\n", "message round trip p50, ms", p50);
  std::printf("%-28s %10.2f\n", "message round trip p99, ms", p99);
  std::printf("%-28s %10zu\n", "round trips completed", rtts.size());
  std::printf("%-28s %10.1f\n", "publisher process CPU, %", cpu_pct);
  std::printf("%-28s %10.1f\n", "recovery after restart, ms", recover);
  for (std::size_t i = 0; i < cold_prepared.size(); ++i) {
    std::printf("%-28s %10.1f\n", "cold join made ready, ms", cold_prepared[i]);
    std::printf("%-28s %10.1f\n", "cold join bare, ms", cold_bare[i]);
    std::printf("%-28s %10.1f\n", "cold join at once, ms", cold_immediate[i]);
  }
  wexa_rtc_destroy_host(a.host);
  wexa_rtc_destroy_host(b.host);
  const double loss_ms = device_loss_seen_ms(url, janus);
  janus.stop();
  // Pictures checked whole across the far link: loss-free, then 3 % of what the server sends lost.
  const auto [clean, lossy] = far_pictures(3, 10000, 20000);
  const double share_pct = screen_share_cpu_pct();
  std::printf("%-28s %10.1f\n", "screen share CPU, %", share_pct);
  std::printf("%-28s %10.1f\n", "device loss seen, ms", loss_ms);
  std::printf("%-28s %6d of %d\n", "damaged pictures, no loss", clean.damaged, clean.frames);
  std::printf("%-28s %6d of %d\n", "damaged pictures, 3 % loss", lossy.damaged, lossy.frames);
  std::printf("%-28s %10.1f\n", "longest freeze, 3 % loss, ms", lossy.longest_gap_ms);
  bench::print_goal("call_first_frame_ms", first_frame < 0 ? 1e9 : first_frame, 250, true);
  const double cold = median(cold_prepared);
  bench::print_goal("call_cold_first_frame_ms", cold < 0 ? 1e9 : cold, 400, true);
  const double immediate = median(cold_immediate);
  bench::print_goal("call_immediate_join_first_frame_ms", immediate < 0 ? 1e9 : immediate, 300,
                    true);
  // A run with few pictures froze for as long as it lasted.
  bench::print_goal("call_freeze_max_ms_3pct",
                    lossy.frames < 20 * 15 / 2 ? 20000.0 : lossy.longest_gap_ms, 250, true);
  // At its pace: a loss run with few pictures counts as all damaged.
  bench::print_goal("call_damaged_frames_3pct",
                    lossy.frames < 20 * 15 / 2 ? 100.0 : lossy.damaged_pct(), 1, true);
  bench::print_goal("room_message_p99_ms", p99 < 0 || rtts.size() < 1000 ? 1e9 : p99, 6, true);
  bench::print_goal("call_publisher_cpu_pct", cpu_pct, 25, true);
  bench::print_goal("call_recover_ms", recover < 0 ? 1e9 : recover, 1000, true);
  bench::print_goal("screen_share_cpu_pct", share_pct < 0 ? 1e9 : share_pct, 40, true);
  bench::print_goal("device_loss_seen_ms", loss_ms < 0 ? 1e9 : loss_ms, 1100, true);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--cold-join") {
    const std::string mode = argv[4];
    return cold_join(argv[2], argv[3], mode != "bare", mode == "immediate" ? 0 : 1000);
  }
  if (argc == 2 && std::string(argv[1]) == "--share") {  // the share's figure alone, for profiling
    gst_init(nullptr, nullptr);
    const double share_pct = screen_share_cpu_pct();
    std::printf("%-28s %10.1f\n", "screen share CPU, %", share_pct);
    bench::print_goal("screen_share_cpu_pct", share_pct < 0 ? 1e9 : share_pct, 40, true);
    return 0;
  }
  const int result = call_figures();
  media_poll_figure();  // after the namespace's calls: it starts threads of its own
  return result;
}
