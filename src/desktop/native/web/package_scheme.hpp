#pragma once
// A package page's own file server and network gate: the "pelu-courseware" handler serving
// the page's folder, and the interceptor that keeps every other request in.
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <filesystem>

namespace native::web {

class PackageHandler final : public QWebEngineUrlSchemeHandler {
 public:
  PackageHandler(std::filesystem::path folder, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), folder_(std::move(folder)) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  std::filesystem::path folder_;
};

// No http, https, ws or wss request leaves a package page, redirects included; scheme
// requests for another package host stop here too.
class PackageGate final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace native::web
