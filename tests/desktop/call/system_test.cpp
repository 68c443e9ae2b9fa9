// The keep-awake switch against a private message bus on which this test serves the desktop's
// screen-saver and logind's inhibit calls, and the alert beep against a private sound server.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/native/call/system/beep.hpp"
#include "desktop/native/call/wexa_call.h"
#include "support/call/sound_server.hpp"

// LeakSanitizer: GLib allocates a buffer in its library constructor and keeps it for the
// process (GLib has no frame pointers, so the slow unwinder is needed to see that frame).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\n";
}
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace native::call::system {
namespace {

constexpr const char* services_xml = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/></method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="h" direction="out"/></method>
  </interface>
</node>)";

// A bus of our own, with the two services on it.
class BusServices {
 public:
  BusServices() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (out == nullptr) return;
    char line[512];
    if (std::fgets(line, sizeof line, out) != nullptr) address_ = line;
    if (std::fgets(line, sizeof line, out) != nullptr) daemon_pid_ = std::atoi(line);
    ::pclose(out);
    while (!address_.empty() && (address_.back() == '\n')) address_.pop_back();
    if (address_.empty()) return;
    ctx_ = g_main_context_new();
    loop_ = g_main_loop_new(ctx_, FALSE);
    std::mutex m;
    std::condition_variable cv;
    bool owned = false;
    thread_ = std::thread([&] {
      g_main_context_push_thread_default(ctx_);
      GError* error = nullptr;
      bus_ = g_dbus_connection_new_for_address_sync(
          address_.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      if (error != nullptr) g_error_free(error);
      if (bus_ != nullptr) serve();
      for (const char* name : {"org.freedesktop.ScreenSaver", "org.freedesktop.login1"}) {
        if (bus_ == nullptr) break;
        GVariant* r = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name, 4U), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        if (r != nullptr) g_variant_unref(r);
      }
      {
        const std::lock_guard guard(m);
        owned = true;
      }
      cv.notify_one();
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(ctx_);
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return owned; });
  }

  ~BusServices() {
    if (loop_ != nullptr) {
      g_main_loop_quit(loop_);
      thread_.join();
      g_main_loop_unref(loop_);
      g_main_context_unref(ctx_);
    }
    if (bus_ != nullptr) g_object_unref(bus_);
    if (node_ != nullptr) g_dbus_node_info_unref(node_);
    for (int fd : held_) ::close(fd);
    if (daemon_pid_ > 1) ::kill(daemon_pid_, SIGTERM);
  }

  const std::string& address() const { return address_; }

  struct Calls {
    std::vector<std::string> screen_saver;  // "Inhibit PeluClass", "UnInhibit 7"
    std::vector<std::string> login;         // "sleep:idle block"
  };
  Calls calls() {
    const std::lock_guard guard(lock_);
    return calls_;
  }
  // The far end of the last sleep lock handed out: readable (closed) once the client lets go.
  int lock_peer() {
    const std::lock_guard guard(lock_);
    return peer_;
  }

 private:
  void serve() {
    node_ = g_dbus_node_info_new_for_xml(services_xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar* iface, const gchar* method,
           GVariant* args, GDBusMethodInvocation* call,
           gpointer data) { static_cast<BusServices*>(data)->answer(iface, method, args, call); },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(bus_, "/org/freedesktop/ScreenSaver", node_->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    g_dbus_connection_register_object(bus_, "/org/freedesktop/login1", node_->interfaces[1],
                                      &vtable, this, nullptr, nullptr);
  }

  void answer(const std::string& iface, const std::string& method, GVariant* args,
              GDBusMethodInvocation* call) {
    const std::lock_guard guard(lock_);
    if (iface == "org.freedesktop.ScreenSaver" && method == "Inhibit") {
      const gchar* app = nullptr;
      const gchar* why = nullptr;
      g_variant_get(args, "(&s&s)", &app, &why);
      calls_.screen_saver.push_back(std::string("Inhibit ") + app);
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 7U));
    } else if (iface == "org.freedesktop.ScreenSaver") {
      guint32 cookie = 0;
      g_variant_get(args, "(u)", &cookie);
      calls_.screen_saver.push_back("UnInhibit " + std::to_string(cookie));
      g_dbus_method_invocation_return_value(call, nullptr);
    } else {
      const gchar* what = nullptr;
      const gchar* who = nullptr;
      const gchar* why = nullptr;
      const gchar* mode = nullptr;
      g_variant_get(args, "(&s&s&s&s)", &what, &who, &why, &mode);
      calls_.login.push_back(std::string(what) + " " + mode);
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      peer_ = ends[0];
      held_.push_back(ends[0]);
      GUnixFDList* list = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
      g_dbus_method_invocation_return_value_with_unix_fd_list(call, g_variant_new("(h)", 0), list);
      g_object_unref(list);
    }
  }

  std::string address_;
  int daemon_pid_ = 0;
  GMainContext* ctx_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  std::thread thread_;
  std::mutex lock_;
  Calls calls_;
  int peer_ = -1;
  std::vector<int> held_;
};

bool closed_by_client(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 2000) == 1 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

TEST(KeepAwake, HoldsTheScreenSaverAndSleepLocksOnceAndGivesThemBack) {
  BusServices services;
  ASSERT_FALSE(services.address().empty()) << "dbus-daemon did not start";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", services.address().c_str(), 1);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", services.address().c_str(), 1);

  wexa_keep_awake(1);
  wexa_keep_awake(1);  // already on: nothing more is asked
  auto calls = services.calls();
  EXPECT_EQ(calls.screen_saver, std::vector<std::string>{"Inhibit PeluClass"});
  EXPECT_EQ(calls.login, std::vector<std::string>{"sleep:idle block"});
  const int lock = services.lock_peer();
  ASSERT_GE(lock, 0);
  pollfd p{lock, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "the sleep lock was let go while on";

  wexa_keep_awake(0);
  wexa_keep_awake(0);
  calls = services.calls();
  EXPECT_EQ(calls.screen_saver, (std::vector<std::string>{"Inhibit PeluClass", "UnInhibit 7"}));
  EXPECT_TRUE(closed_by_client(lock)) << "the sleep lock is still held";

  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// The descriptors this process holds open: a bus connection or a sleep lock is one.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST(KeepAwake, WithoutAnyBusItDoesNothingAndDoesNotHang) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system", 1);
  // GLib keeps a descriptor or two of its own from its first bus attempt on.
  wexa_keep_awake(1);
  wexa_keep_awake(0);
  const std::size_t before = open_descriptors();
  wexa_keep_awake(1);
  EXPECT_EQ(open_descriptors(), before) << "something is held without a bus";
  wexa_keep_awake(0);
  EXPECT_EQ(open_descriptors(), before);

  // Nothing was left half on: with the buses there, the next switch asks for both locks.
  BusServices services;
  ASSERT_FALSE(services.address().empty()) << "dbus-daemon did not start";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", services.address().c_str(), 1);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", services.address().c_str(), 1);
  wexa_keep_awake(1);
  const auto calls = services.calls();
  EXPECT_EQ(calls.screen_saver, std::vector<std::string>{"Inhibit PeluClass"});
  EXPECT_EQ(calls.login, std::vector<std::string>{"sleep:idle block"});
  wexa_keep_awake(0);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Polls the sound server until a playback stream is there, or the limit.
// Whether the sound server comes to have a stream playing (or, with `present` false, to have none).
bool stream_seen(int limit_ms, bool present = true) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (testing_support::SoundServer::sink_inputs().empty() != present) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the poll's pace
  }
  return false;
}

TEST(Beep, ChimeAndPlainBeepAreShortAndWithinRange) {
  for (int kind : {0, 1}) {
    const auto pcm = beep_sound(kind);
    ASSERT_GT(pcm.size(), 48000U / 10) << kind;
    EXPECT_LT(pcm.size(), 48000U) << kind;
    int peak = 0;
    for (auto s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000) << kind;
  }
  EXPECT_NE(beep_sound(0).size(), beep_sound(1).size());
}

TEST(Beep, PlaysOnTheSoundServer) {
  testing_support::SoundServer server;
  ASSERT_TRUE(server.ready());
  wexa_beep(0);
  EXPECT_TRUE(stream_seen(5000)) << "no beep reached the sound server";
  // The server must outlive the sound: the sound server's sink aborts the process when its
  // server goes away under a stream still playing.
  EXPECT_TRUE(stream_seen(5000, false)) << "the beep did not end";
}

}  // namespace
}  // namespace native::call::system
