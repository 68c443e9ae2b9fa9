#include "core/base/log.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace log = base::log;

struct Captured {
  log::Level level;
  std::string target;
  std::string message;
};

// Installs a capturing sink for one test and restores the defaults afterwards.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_sink([this](const log::Record& r) {
      std::lock_guard lock(mutex_);
      records_.push_back({r.level, std::string(r.target), std::string(r.message)});
    });
  }
  void TearDown() override {
    log::set_sink(nullptr);
    log::reset_levels();
  }
  std::vector<Captured> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }

  std::mutex mutex_;
  std::vector<Captured> records_;
};

TEST_F(LogTest, FormatsAndDeliversRecordsAtInfoAndAboveByDefault) {
  log::warn("core::control::auth", "renewal failed: {} ({})", "timeout", 408);
  log::info("core::realtime", "joined");
  log::debug("core::realtime", "not shown {}", 1);
  log::trace("core::realtime", "not shown");
  log::write(log::Level::error, "core::credentials", "cannot save");
  const auto got = records();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].level, log::Level::warn);
  EXPECT_EQ(got[0].target, "core::control::auth");
  EXPECT_EQ(got[0].message, "renewal failed: timeout (408)");
  EXPECT_EQ(got[1].message, "joined");
  EXPECT_EQ(got[2].level, log::Level::error);
}

TEST_F(LogTest, LongestModulePrefixSetsTheThreshold) {
  log::set_level("core::control", log::Level::warn);
  log::set_level("core::control::auth", log::Level::trace);
  log::set_level("", log::Level::error);
  struct Case {
    log::Level level;
    const char* target;
    bool shown;
  };
  const Case cases[] = {
      {log::Level::trace, "core::control::auth", true},
      {log::Level::trace, "core::control::auth::oidc", true},
      {log::Level::info, "core::control", false},
      {log::Level::info, "core::control::room", false},
      {log::Level::warn, "core::control::room", true},
      {log::Level::info, "core::controller", false},  // not a module below core::control
      {log::Level::warn, "core::controller", false},  // falls to the catch-all error threshold
      {log::Level::error, "core::realtime", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log::enabled(c.level, c.target), c.shown) << c.target;
    log::write(c.level, c.target, "x");
  }
  std::size_t shown = 0;
  for (const auto& c : cases) shown += c.shown;
  EXPECT_EQ(records().size(), shown);
}

TEST_F(LogTest, ManyThreadsLogAtOnceAndTheSinkCanLog) {
  log::set_sink([this](const log::Record& r) {
    if (r.target == "relay") log::info("sink", "seen {}", r.message);
    std::lock_guard lock(mutex_);
    records_.push_back({r.level, std::string(r.target), std::string(r.message)});
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) log::info("relay", "{}:{}", t, i);
    });
  }
  // Replacing the sink and levels while others write must be safe.
  for (int i = 0; i < 50; ++i) log::set_level("other", log::Level::debug);
  for (auto& thread : threads) thread.join();
  std::size_t relayed = 0;
  std::size_t from_sink = 0;
  for (const auto& r : records()) {
    relayed += r.target == "relay";
    from_sink += r.target == "sink";
  }
  EXPECT_EQ(relayed, 800u);
  EXPECT_EQ(from_sink, 800u);
}

TEST(LogDefaultSink, WritesOnlyWarningsAndErrorsToStandardError) {
  testing::internal::CaptureStderr();
  log::warn("core::test", "first {}", 1);
  log::info("core::test", "hidden");
  log::error("core::test", "second");
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("WARN core::test: first 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ERROR core::test: second\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
}

}  // namespace
