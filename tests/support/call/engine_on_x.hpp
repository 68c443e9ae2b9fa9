#pragma once
// The browser engine takes one application object for the program: the private X server, then the
// engine, then the application, once, as a test environment. Include it last: Xlib's macros would
// reach the headers after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <optional>

#include "desktop/native/web/engine.hpp"
#include "support/call/x_screen.hpp"

namespace testing_support {

class EngineOnX : public ::testing::Environment {
 public:
  explicit EngineOnX(const char* geometry = "1840x720x24") : geometry_(geometry) {}
  void SetUp() override {
    on_x_.emplace(geometry_);
    // The page views draw through Qt Quick's software renderer: the server has no GL (and the GLX
    // integration plugin only adds an allocation it never frees once unloaded).
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // tests may run as root
    native::web::prepare_engine();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    on_x_.reset();
  }
  static bool ready() { return on_x_ && on_x_->x.ready(); }
  static Display* display() { return on_x_ ? on_x_->x.display() : nullptr; }

 private:
  static inline std::optional<OnX> on_x_;
  const char* geometry_;
  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace testing_support
