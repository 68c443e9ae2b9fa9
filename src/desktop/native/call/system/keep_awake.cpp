/*
 * Takes and gives back two independent inhibits over D-Bus, recorded in one process-wide Locks
 * under its mutex. Switching on opens a private connection to each bus and asks for the lock
 * there; switching off undoes what the record shows as held. The screen-saver inhibit is held by
 * an open connection plus a cookie, logind's by an open file descriptor. A failure on one side is
 * swallowed and leaves the other side untouched.
 */
#include "desktop/native/call/system/keep_awake.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace native::call::system {
namespace {

constexpr int call_timeout_ms = 1000;
constexpr const char* app_name = "PeluClass";
constexpr const char* reason = "A class is running";

struct Locks {
  std::mutex lock;
  // The last state asked for, not proof of a held lock: it turns true even when both buses
  // refused.
  bool on = false;
  GDBusConnection* session = nullptr;  // kept: the inhibit lasts as long as our connection
  guint32 cookie = 0;
  int sleep_fd = -1;  // logind's lock holds until this is closed
};

Locks& locks() {
  static Locks l;
  return l;
}

// Connects only to a bus that is there: never starts one (GLib would autolaunch a session bus).
GDBusConnection* connect_bus(const char* variable, const std::string& fallback_socket) {
  std::string address;
  // A non-empty variable wins; the socket path is a fallback for an unset or empty one, and counts
  // only if it exists.
  if (const char* v = std::getenv(variable); v != nullptr && *v != '\0') {
    address = v;
  } else {
    std::error_code ec;
    if (fallback_socket.empty() || !std::filesystem::exists(fallback_socket, ec)) return nullptr;
    address = "unix:path=" + fallback_socket;
  }
  GError* error = nullptr;
  // The message-bus flag makes GLib send the Hello that a bus demands before any other call.
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  // With exit-on-close set, GLib would end the whole process when the bus went away.
  if (c != nullptr) g_dbus_connection_set_exit_on_close(c, FALSE);
  return c;
}

std::string session_socket() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  return run != nullptr && *run != '\0' ? std::string(run) + "/bus" : std::string();
}

void inhibit_screen_saver(Locks& l) {
  l.session = connect_bus("DBUS_SESSION_BUS_ADDRESS", session_socket());
  if (l.session == nullptr) return;
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(
      l.session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
      "org.freedesktop.ScreenSaver", "Inhibit", g_variant_new("(ss)", app_name, reason),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  // No answer means no inhibit, so the connection goes too. A non-null session therefore implies a
  // valid cookie, which keep_awake relies on when it releases.
  if (answer == nullptr) {
    g_dbus_connection_close_sync(l.session, nullptr, nullptr);
    g_object_unref(l.session);
    l.session = nullptr;
    return;
  }
  g_variant_get(answer, "(u)", &l.cookie);
  g_variant_unref(answer);
}

void inhibit_sleep(Locks& l) {
  GDBusConnection* bus = connect_bus("DBUS_SYSTEM_BUS_ADDRESS", "/run/dbus/system_bus_socket");
  if (bus == nullptr) return;
  GUnixFDList* fds = nullptr;
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
      "Inhibit", g_variant_new("(ssss)", "sleep:idle", app_name, reason, "block"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &fds, nullptr,
      &error);
  if (error != nullptr) g_error_free(error);
  if (answer != nullptr && fds != nullptr) {
    // The reply holds an index into the descriptor list, not a descriptor. g_unix_fd_list_get
    // duplicates the entry, so our copy outlives the list and is ours to close; on failure it
    // gives -1, which reads as no lock.
    gint32 index = -1;
    g_variant_get(answer, "(h)", &index);
    l.sleep_fd = g_unix_fd_list_get(fds, index, nullptr);
  }
  if (answer != nullptr) g_variant_unref(answer);
  if (fds != nullptr) g_object_unref(fds);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);  // the lock is the descriptor
  g_object_unref(bus);
}

}  // namespace

void keep_awake(bool on) {
  Locks& l = locks();
  const std::lock_guard guard(l.lock);
  // Repeated calls do nothing, so a single off undoes several ons. A lock that was refused is not
  // asked for again until after an off.
  if (on == l.on) return;
  l.on = on;
  if (on) {
    inhibit_screen_saver(l);
    inhibit_sleep(l);
    return;
  }
  // An UnInhibit error is only freed, since closing the connection ends the inhibit as well.
  if (l.session != nullptr) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(
        l.session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
        "org.freedesktop.ScreenSaver", "UnInhibit", g_variant_new("(u)", l.cookie), nullptr,
        G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (answer != nullptr) g_variant_unref(answer);
    g_dbus_connection_close_sync(l.session, nullptr, nullptr);
    g_object_unref(l.session);
    l.session = nullptr;
    l.cookie = 0;
  }
  if (l.sleep_fd >= 0) {
    ::close(l.sleep_fd);
    l.sleep_fd = -1;
  }
}

}  // namespace native::call::system
