#pragma once
// Boards host real page windows: the browser engine is prepared before the program's one
// application object.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "desktop/native/web/engine.hpp"

namespace scene::testing {

class Engine : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // tests may run as root
    native::web::prepare_engine();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace scene::testing
