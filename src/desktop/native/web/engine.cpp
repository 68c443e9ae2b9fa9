#include "desktop/native/web/engine.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <array>
#include <utility>

#include <unistd.h>

#include "core/base/log.hpp"

namespace native::web {

namespace {
bool prepared = false;
bool switched_for_root = false;  // said once, when the first page starts

bool sandbox_already_off() {
  if (!qgetenv("QTWEBENGINE_DISABLE_SANDBOX").isEmpty()) return true;
  return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}
}  // namespace

bool sandbox_switched_off_for_root(bool root) {
  // The engine exits the whole process when it starts as root with its sandbox on; for any
  // other user the sandbox stays.
  if (!root || sandbox_already_off()) return false;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  switched_for_root = true;
  return true;
}

void warn_of_sandbox_off() {
  // Only once a page really starts the engine: a program that never shows a page prints nothing.
  if (!std::exchange(switched_for_root, false)) return;
  base::log::warn("desktop::native",
                  "running as root: the web engine's sandbox is off, as it refuses to start "
                  "otherwise");
}

void prepare_engine() {
  if (prepared) return;
  prepared = true;
  (void)sandbox_switched_off_for_root(::geteuid() == 0);
  QWebEngineUrlScheme scheme("pelu-courseware");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Never LocalScheme or LocalAccessAllowed: either lets a package read file:// addresses.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const QByteArray udp_off = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  if (!flags.contains(udp_off)) {
    if (!flags.isEmpty()) flags += ' ';
    flags += udp_off;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
}

bool engine_prepared() {
  return prepared;
}

bool engine_available() {
  const QByteArray given = qgetenv("QTWEBENGINE_PROCESS_PATH");
  if (!given.isEmpty()) return QFileInfo(QString::fromLocal8Bit(given)).isExecutable();
  const QString dir = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath);
  return QFileInfo(dir + "/QtWebEngineProcess").isExecutable();
}

void refuse_downloads(QWebEngineProfile* profile) {
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

QWebEngineProfile* shared_profile(SharedProfile kind) {
  static std::array<QPointer<QWebEngineProfile>, 3> profiles;
  auto& slot = profiles[static_cast<std::size_t>(kind)];
  if (!slot) {
    slot = new QWebEngineProfile(QCoreApplication::instance());  // no name: off the record
    refuse_downloads(slot);
  }
  return slot;
}

}  // namespace native::web
