/*
 * Checks which file names count as media logs and that a new state memory starts without a state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/media_diagnostics/log_files.hpp"

namespace {

TEST(LogFiles, OnlyTheJsonlExtension) {
  const std::filesystem::path folder = "/logs";
  // The path's last extension decides, in lower case only. So a.b.jsonl passes and a.jsonl.gz
  // fails, and .jsonl fails because std::filesystem takes a name with just a leading dot as having
  // no extension.
  const std::pair<const char*, bool> names[] = {
      {"media-20261221T171227Z-4242.jsonl", true},
      {"a.b.jsonl", true},
      {"a.JSONL", false},
      {"a.jsonl.gz", false},
      {"a.json", false},
      {".jsonl", false},
      {"jsonl", false},
  };
  for (const auto& [name, is_log] : names) {
    SCOPED_TRACE(name);
    const std::filesystem::directory_entry entry(folder / name);
    const auto path = media_diagnostics::is_log_file(entry);
    EXPECT_EQ(path.has_value(), is_log);
    if (path) {
      EXPECT_EQ(*path, folder / name);
    }
  }
}

TEST(MediaStateMemory, StartsWithNoState) {
  const auto before = std::chrono::steady_clock::now();
  const auto memory = media_diagnostics::MediaStateMemory::make();
  EXPECT_TRUE(memory.last_state.is_null());
  EXPECT_GE(memory.last_at, before);
}

}  // namespace
