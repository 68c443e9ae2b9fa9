#include "desktop/native/web/package_scheme.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>
#include <memory>

#include "desktop/native/web/package_files.hpp"
#include "desktop/native/web/rules.hpp"

namespace native::web {

namespace {

QByteArray range_header(const QWebEngineUrlRequestJob* job, bool* present) {
  const auto headers = job->requestHeaders();
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
    if (it.key().compare("range", Qt::CaseInsensitive) == 0) {
      *present = true;
      return it.value().trimmed();
    }
  }
  *present = false;
  return {};
}

// Answers with `device` (already open) as the range rule says. The engine applies the Range
// header itself; where it would go wrong the job fails instead (see engine_range_fault).
void answer(QWebEngineUrlRequestJob* job, const QByteArray& type, QIODevice* device) {
  bool has_range = false;
  const QByteArray header = range_header(job, &has_range);
  const std::string text = header.toStdString();
  const RangePlan plan =
      plan_range(has_range ? std::optional<std::string_view>(text) : std::nullopt,
                 static_cast<std::uint64_t>(device->size()));
  const auto size = static_cast<std::uint64_t>(device->size());
  if (has_range && engine_range_fault(text, size)) {
    delete device;
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  if (std::holds_alternative<Whole>(plan)) {
    job->reply(type, device);  // a range the engine does not read: it sends the whole file
    return;
  }
  if (!engine_reads_range(text)) {
    delete device;
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The engine seeks to a given start itself, but reads a suffix range from where the device
  // stands.
  if (text.size() > 6 && text[6] == '-')
    device->seek(static_cast<qint64>(std::get<Partial>(plan).first));
  job->reply(type, device);
}

bool from_package(const QUrl& initiator) {
  if (initiator.isEmpty() || !initiator.isValid()) return true;  // the host's own navigation
  return initiator.scheme() == "pelu-courseware" && initiator.host() == "pkg";
}

}  // namespace

void PackageHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // Another page that embeds this scheme must not read the package.
  if (!from_package(job->initiator())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const std::string address = job->requestUrl().toString(QUrl::FullyEncoded).toStdString();
  auto found = resolve(folder_, address);
  if (auto* lookup = std::get_if<Lookup>(&found)) {
    job->fail(*lookup == Lookup::Forbidden ? QWebEngineUrlRequestJob::RequestDenied
                                           : QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const std::filesystem::path path = std::get<std::filesystem::path>(found);
  const std::string mime(mime_type_for(path.filename().string()));
  // The canonical path holds no link; O_NOFOLLOW keeps a link swapped in since then out.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (fd < 0) {  // a file that cannot be opened reads as empty
    auto* empty = new QBuffer(job);
    empty->open(QIODevice::ReadOnly);
    answer(job, QByteArray::fromStdString(mime), empty);
    return;
  }
  if (!is_text_type(mime)) {
    // The engine reads the file on its own thread; only the open ran here.
    auto* file = new QFile(job);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      delete file;
      file = nullptr;
    }
    QIODevice* device = file;
    if (!device) {
      auto* empty = new QBuffer(job);
      empty->open(QIODevice::ReadOnly);
      device = empty;
    }
    answer(job, QByteArray::fromStdString(mime), device);
    return;
  }
  // Text is read off the UI thread: its charset depends on the bytes, and HTML gets the policy.
  QPointer<QWebEngineUrlRequestJob> guard(job);
  const bool html = mime == "text/html";
  QThreadPool::globalInstance()->start([guard, fd, mime, html] {
    QFile file;
    QByteArray bytes;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
      bytes = file.readAll();
    else
      ::close(fd);
    std::string body = bytes.toStdString();
    if (html) body = with_policy(body);
    const std::string type = content_type(mime, body);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, body = std::move(body), type] {
          if (!guard) return;  // the page went away: the job is gone
          auto* buffer = new QBuffer(guard);
          buffer->setData(QByteArray::fromStdString(body));
          buffer->open(QIODevice::ReadOnly);
          answer(guard, QByteArray::fromStdString(type), buffer);
        },
        Qt::QueuedConnection);
  });
}

void PackageGate::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  const QString scheme = url.scheme();
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss") {
    info.block(true);
    return;
  }
  if (scheme == "pelu-courseware" && url.host() != "pkg") info.block(true);
}

}  // namespace native::web
