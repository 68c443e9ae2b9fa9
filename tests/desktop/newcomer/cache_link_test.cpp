// A downloaded PDF or video is cached under a name where a symbolic link already stands: the
// link's target is neither written nor truncated, the link stays as it was, and the material is
// either cached under another name or refused with the cache's own error.
//
// The names are random, so a forked child draws them first: it shares this thread's generator
// state, caches as many videos as there are names to learn and reports them; the parent then
// plants its links at exactly those names before its own cache call draws the same ones.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/cloud_scene/local_cache.hpp"
#include "desktop/pdf/test_pdf.hpp"

namespace cloud_scene {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kVideoPrefix = "wexa-class-video-";
constexpr std::string_view kVideoSuffix = ".mp4";
constexpr std::string_view kPdfPrefix = "wexa-shared-pdf-";
constexpr int kAttempts = 64;  // the cache's tries at a fresh name

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The random parts of the next `count` cache names this thread would draw.
std::vector<std::string> next_names(int count) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string out;
    for (int i = 0; i < count; ++i) {
      auto video = cache_class_video({'v'});
      if (!video) ::_exit(1);
      std::string name = (*video)->path().filename().string();
      out += name.substr(kVideoPrefix.size(),
                         name.size() - kVideoPrefix.size() - kVideoSuffix.size()) +
             "\n";
    }  // each file goes with its holder, so the parent finds the names free
    const bool sent =
        ::write(pipe_fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::vector<std::string> names;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    names.push_back(text.substr(at, end - at));
  return names;
}

struct Planted {
  const char* what;
  bool pdf;
  int links;           // at the first names the call will try
  bool victim_exists;  // a dangling link must not make its target either
};

class CacheLink : public ::testing::TestWithParam<Planted> {};

TEST_P(CacheLink, TheLinkIsNeverFollowedAndTheMaterialCachedElsewhereOrRefused) {
  const Planted c = GetParam();
  const auto folder = private_cache_folder();
  ASSERT_TRUE(folder.has_value()) << folder.error();
  // Drawn once here first, so that the child copies a generator already seeded.
  ASSERT_TRUE(cache_class_video({'w'}).has_value());
  const auto names = next_names(c.links);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(c.links));

  TempFolder elsewhere;
  const fs::path victim = elsewhere.path() / "victim.txt";
  const std::string victim_text = "the user's own notes, not a cache file\n";
  if (c.victim_exists) std::ofstream(victim, std::ios::binary) << victim_text;
  std::vector<fs::path> links;
  for (const auto& part : names) {
    links.push_back(*folder / (std::string(c.pdf ? kPdfPrefix : kVideoPrefix) + part +
                               std::string(c.pdf ? "" : kVideoSuffix)));
    ASSERT_FALSE(fs::exists(fs::symlink_status(links.back())));
    fs::create_symlink(victim, links.back());
  }
  const auto links_stand = [&] {
    for (const auto& link : links) {
      if (!fs::is_symlink(fs::symlink_status(link)) || fs::read_symlink(link) != victim)
        return false;
    }
    return true;
  };
  const auto victim_untouched = [&] {
    if (!c.victim_exists) return !fs::exists(fs::symlink_status(victim));
    return fs::is_regular_file(fs::symlink_status(victim)) && read_whole(victim) == victim_text;
  };

  const std::vector<std::uint8_t> bytes =
      c.pdf ? pdf::test_pdf_copy() : std::vector<std::uint8_t>(4096, 'm');
  PdfBudget budget;
  std::optional<fs::path> cached;
  std::string error;
  std::shared_ptr<const void> holder;
  if (c.pdf) {
    auto document = cache_shared_pdf("课本.pdf", bytes, budget);
    if (document) {
      const auto* file = std::get_if<pdf::CachedFile>(&document->source);
      ASSERT_NE(file, nullptr);
      cached = *file->path;
      EXPECT_EQ(document->pages.size(), 4u);
      holder = file->path;
    } else {
      error = document.error();
    }
  } else {
    auto video = cache_class_video(bytes);
    if (video) {
      cached = (*video)->path();
      holder = *video;
    } else {
      error = video.error();
    }
  }

  EXPECT_TRUE(victim_untouched()) << c.what;
  EXPECT_TRUE(links_stand()) << c.what;
  if (c.links < kAttempts) {
    ASSERT_TRUE(cached.has_value()) << c.what << ": " << error;
    EXPECT_EQ(cached->parent_path(), *folder);
    EXPECT_EQ(std::ranges::find(links, *cached), links.end()) << c.what;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*cached)));
    EXPECT_EQ(read_whole(*cached), std::string(bytes.begin(), bytes.end()));
  } else {
    EXPECT_FALSE(cached.has_value()) << c.what;
    EXPECT_EQ(error, c.pdf ? kPdfCacheCreate : kVideoCacheCreate) << c.what;
  }
  EXPECT_EQ(budget.used(), c.pdf && cached ? bytes.size() : 0u);

  // Letting go removes the cache file alone, never the link's target.
  holder.reset();
  if (cached) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(*cached)));
  }
  EXPECT_EQ(budget.used(), 0u);
  EXPECT_TRUE(victim_untouched()) << c.what;
  for (const auto& link : links) fs::remove(link);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CacheLink,
    ::testing::Values(Planted{"a PDF's first name", true, 1, true},
                      Planted{"a video's first name", false, 1, true},
                      Planted{"a dangling link at a PDF's first name", true, 1, false},
                      Planted{"every name a PDF tries", true, kAttempts, true},
                      Planted{"every name a video tries", false, kAttempts, false}));

}  // namespace
}  // namespace cloud_scene
