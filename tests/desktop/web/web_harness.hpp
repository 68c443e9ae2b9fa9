#pragma once
// Pages in an offscreen window: the engine is prepared before the application object, each
// case gets a shown parent window, a scratch package folder and waits on page state (never on
// a clock).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/control/temp_folder.hpp"
#include "desktop/native/web/engine.hpp"
#include "desktop/native/web/page.hpp"
#include "desktop/native/wexa.h"

namespace web_testing {

class Engine : public ::testing::Environment {
 public:
  void SetUp() override {
    // The engine refuses to start as root with its sandbox; tests may run as root.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    native::web::prepare_engine();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "test_web_pages";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

struct PageTest : ::testing::Test {
  QWidget window;
  TempFolder dir;
  std::vector<void*> pages;

  void SetUp() override {
    window.resize(1300, 900);
    window.show();
  }
  void TearDown() override {
    for (void* p : pages) wexa_web_close(p);
  }
  std::intptr_t parent() { return static_cast<std::intptr_t>(window.winId()); }
  void write(const std::string& rel, const std::string& bytes) {
    const auto path = dir.path() / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void* open(int kind, const std::string& address, const std::string& html = {},
             double height = 768) {
    void* p =
        wexa_web_create(parent(), address.c_str(), html.c_str(), dir.path().c_str(), kind, height);
    if (p) pages.push_back(p);
    return p;
  }
  void close(void* p) {
    std::erase(pages, p);
    wexa_web_close(p);
  }
  static nlohmann::json status(void* p) { return nlohmann::json::parse(wexa_web_status(p)); }
  static bool wait_for(const std::function<bool()>& done, int ms = 20000) {
    return QTest::qWaitFor(done, ms);
  }
  static bool wait_title(void* p, const std::string& title) {
    return wait_for([&] { return status(p)["title"] == title; });
  }
  static bool wait_ready(void* p) {
    return wait_for([&] { return status(p)["ready"] == true; });
  }
  static std::vector<nlohmann::json> messages(void* p) {
    std::vector<nlohmann::json> out;
    while (const char* m = wexa_web_next_message(p)) out.push_back(nlohmann::json::parse(m));
    return out;
  }
  // The page's value of a script, waited for on the event loop.
  static std::optional<QVariant> eval(void* p, const std::string& script) {
    std::optional<QVariant> result;
    static_cast<native::web::Page*>(p)->view()->page()->runJavaScript(
        QString::fromStdString(script), [&](const QVariant& v) { result = v; });
    if (!wait_for([&] { return result.has_value(); })) return std::nullopt;
    return result;
  }
};

}  // namespace web_testing
