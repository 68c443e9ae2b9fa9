/*
 * Checks a feed for a newer version on a detached thread, stores the verified package on disk and
 * posts a notice to the UI thread. start_updater has to accept a key first: it stores the key,
 * marks the updater started and runs the silent check, and a manual check before that does
 * nothing. The key and the started flag belong to the UI thread, and each worker gets its own copy
 * of the feed settings. The busy flag only turns a manual check into a notice. The self-test calls
 * the same feed check but waits for the result and stores nothing.
 */
#include "desktop/native/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "core/base/log.hpp"
#include "core/base/url.hpp"
#include "core/base/version.hpp"
#include "core/control/data_folders.hpp"
#include "desktop/native/appcast.hpp"
#include "desktop/native/wexa.h"

#ifndef PELU_UPDATE_PUBLIC_KEY
#define PELU_UPDATE_PUBLIC_KEY ""
#endif

namespace native {

namespace {

constexpr const char* kBuildVersion = "1060";
constexpr const char* kTarget = "desktop::native::updater";

bool started = false;  // UI thread
std::atomic<bool> busy{false};
// Written before `started` is set and copied into each UpdateFeed on the calling thread, so
// workers do not read this global.
PublicKey product_key{};

UpdateUi default_ui() {
  return {[](const std::string& title, const std::string& text, bool modal) {
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(title),
                                QString::fromStdString(text), QMessageBox::Ok);
    // The box frees itself on closing. That matters for show(), which returns while the box is
    // still open; exec() blocks in its own event loop.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (modal)
      box->exec();
    else
      box->show();
  }};
}

UpdateUi& ui() {
  static UpdateUi value = default_ui();
  return value;
}

// Queued even when called on the UI thread. Without an application object the job is dropped, and
// since it runs later it must own its data.
void on_ui_thread(std::function<void()> job) {
  if (auto* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

// The verified package goes to a private folder; the user installs it from there.
std::optional<std::string> keep_package(const VerifiedUpdate& update) {
  auto data = control::local_app_data_dir();
  if (!data) return std::nullopt;
  const auto dir = *data / "PeluClass" / "updates";
  std::error_code ec;
  // The error code is not read because a folder that could not be made fails the checks below.
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  // chmod also narrows a folder that existed before. lstat looks at the entry itself, so a
  // symbolic link does not count as a folder, and one owned by another user is refused.
  if (::chmod(dir.c_str(), 0700) != 0 || ::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::getuid())
    return std::nullopt;
  // The version text comes from the feed: only plain characters reach the file name.
  std::string version = update.item.short_version;
  // "1.2/3 b" becomes "1.2_3_b", so the version cannot add a path separator. The cast is needed
  // because isalnum is undefined for negative char values.
  for (char& c : version)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  const auto file = dir / ("peluclass-" + version + ".deb");
  // A package of the same version is overwritten. O_NOFOLLOW makes the open fail if the file name
  // is a symbolic link.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  std::size_t written = 0;
  // write may take only part of the data, so it continues from what is already written.
  while (written < update.package.size()) {
    const ssize_t n = ::write(fd, update.package.data() + written, update.package.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // After a short write no path is returned, and the notice then names the version without a file.
  if (written != update.package.size()) return std::nullopt;
  return file.string();
}

// interactive: also say when there is nothing new or the check failed.
void check_in_background(bool interactive) {
  UpdateFeed feed{product_feed_address(), product_key, kBuildVersion, false};
  // A manual check goes on even without an address, since the user is waiting for an answer and
  // every outcome below gives one.
  if (feed.address.empty() && !interactive) return;  // no service configured: nothing to ask
  // The thread may outlive the caller, so it captures copies only.
  std::thread([feed, interactive] {
    auto result = check_feed(feed);
    std::string text;
    if (!result) {
      base::log::warn(kTarget, "update check failed: {}", result.error());
      if (interactive) text = "检查更新失败，请稍后再试。";
    } else if (!*result) {
      if (interactive) text = "已是最新版本。";
    } else {
      const auto path = keep_package(**result);
      // A new version is announced after the silent check too; `interactive` only governs the
      // other two outcomes.
      text = "发现新版本 " + (*result)->item.short_version + "，请用系统的软件包工具安装" +
             (path ? "：" + *path : "。");
    }
    if (!text.empty()) on_ui_thread([text] { ui().notice(kUpdateTitle, text, false); });
  }).detach();
}

}  // namespace

void set_update_ui(UpdateUi value) {
  ui() = value.notice ? std::move(value) : default_ui();
}

bool update_started() {
  return started;
}

// Keeps only scheme, host and explicit port of the configured address; its path and query are
// dropped. Unset, unparsable or hostless values give an empty text.
std::string product_feed_address() {
  const char* service = std::getenv("WEXA_CLASSROOM_URL");
  if (!service || !*service) return {};
  auto url = base::Url::parse(service);
  if (!url || !url->host()) return {};
  std::string origin = url->scheme() + "://" + *url->host();
  if (url->port()) origin += ":" + std::to_string(*url->port());
  return origin + "/updates/windows/x64/appcast.xml";
}

int update_self_test(const std::string& feed, const std::string& public_key,
                     const base::Clock& clock, std::chrono::milliseconds limit) {
  // The prefix is 17 characters long and ends with the colon, so a feed on this machine must name
  // its port.
  if (feed.size() < 17 || !feed.starts_with("http://127.0.0.1:")) return 2;
  auto key = parse_public_key(public_key);
  if (!key) return 2;
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    int state = 2;
  };
  // Shared ownership keeps the mutex and condition alive for a worker that finishes after the
  // caller has given up.
  auto shared = std::make_shared<Shared>();
  // Detached: a feed that never answers must not hold the caller past the limit.
  std::thread([shared, address = feed, key = *key] {
    auto result = check_feed({address, key, "1", true});
    int state = 2;
    if (!result) {
      base::log::warn(kTarget, "update self-test: {}", result.error());
      state = 10;
    } else if (*result) {
      state = 0;  // found, fetched and verified; never run
    }
    std::lock_guard lock(shared->mutex);
    // In Shared, 2 means still running. A finished check with nothing newer is therefore stored as
    // -2, which ends the wait, and is turned back into 2 on return.
    shared->state = state == 2 ? -2 : state;
    shared->done.notify_all();
  }).detach();
  const std::int64_t start = clock.steady_ms();
  std::unique_lock lock(shared->mutex);
  // Waits in 20 ms slices because the limit is measured on the clock passed in, which the
  // condition variable does not know.
  while (shared->state == 2 && clock.steady_ms() - start < limit.count())
    shared->done.wait_for(lock, std::chrono::milliseconds(20));
  return shared->state == -2 ? 2 : shared->state;
}

bool start_updater(std::string_view public_key) {
  // A repeated start keeps the first key and runs no second check.
  if (started) return true;
  auto key = parse_public_key(public_key);
  if (!key) {
    // Started only once set up: a later manual check then does nothing instead of asking an
    // updater that was never initialised.
    base::log::warn(kTarget, "update public key refused: updates are off");
    return false;
  }
  product_key = *key;
  started = true;
  check_in_background(false);
  return true;
}

}  // namespace native

extern "C" {

void wexa_update_start() {
  native::start_updater(PELU_UPDATE_PUBLIC_KEY);
}

void wexa_update_check_with_ui() {
  // Tested before `started`, so the busy notice appears even when the updater is off.
  if (native::busy.load()) {
    native::ui().notice(native::kUpdateTitle, native::kBusyNotice, true);
    return;
  }
  if (native::started) native::check_in_background(true);
}

int wexa_update_set_busy(int value) {
  // Returns the previous state: setting 1 twice from idle gives 0, then 1.
  return native::busy.exchange(value != 0) ? 1 : 0;
}

int wexa_update_self_test(const char* feed, const char* public_key) {
  return native::update_self_test(feed ? feed : "", public_key ? public_key : "",
                                  base::system_clock());
}

void wexa_update_cleanup() {
  // Clears the flag only. A check already running finishes and may still post its notice; a later
  // start takes its key anew and checks again.
  native::started = false;
}

}  // extern "C"
