// The private PDF and video caches: their limits at the boundaries, the shared budget under
// parallel loads, page checks that let go of their file, local PDFs, and the per-process folders
// that a later start removes only when their process is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <barrier>
#include <fstream>
#include <thread>

#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/cloud_scene/local_cache.hpp"
#include "desktop/pdf/test_pdf.hpp"
#include "support/pdf_fixture.hpp"

namespace cloud_scene {
namespace {

namespace fs = std::filesystem;

// Checks the file caches for shared PDFs and class videos with real files, threads and locks.
// Loading a shared PDF reserves its size in a PdfBudget, and the reservation lasts as long as the
// returned document, so tests drop a result and read used() to see the bytes come back. Cached
// files lie in a folder private to the process, whose .lock file is held with flock. The cleanup
// takes a folder whose lock it can get as abandoned, and the last tests act out both sides of that
// rule. Counting folder entries shows whether a refused load left a file behind.
std::size_t files_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(LocalCache, SizesAtTheirBoundaries) {
  const std::vector<std::uint8_t> limit(kMaxCachedFileBytes, ' ');
  std::vector<std::uint8_t> over(kMaxCachedFileBytes + 1, ' ');
  PdfBudget budget;
  // Empty input shares the error of oversized input, so callers see one refusal for both ends of
  // the range.
  EXPECT_EQ(cache_shared_pdf("a", {}, budget).error(), kPdfTooBig);
  EXPECT_EQ(cache_shared_pdf("a", over, budget).error(), kPdfTooBig);
  const auto at_limit = cache_shared_pdf("a", limit, budget);  // taken, then refused as no PDF
  ASSERT_FALSE(at_limit.has_value());
  EXPECT_NE(at_limit.error(), kPdfTooBig);
  // Failing as a PDF after the size check must also give the reserved bytes back.
  EXPECT_EQ(budget.used(), 0u);

  EXPECT_EQ(cache_class_video({}).error(), kVideoTooBig);
  // The vector is given away here, so nothing below may read it.
  EXPECT_EQ(cache_class_video(std::move(over)).error(), kVideoTooBig);
  // The same spaces that fail as a PDF pass as a video: the content is not examined at this point.
  const auto video = cache_class_video(limit);
  ASSERT_TRUE(video.has_value()) << video.error();
  EXPECT_EQ(fs::file_size((*video)->path()), kMaxCachedFileBytes);
  EXPECT_TRUE((*video)->path().filename().string().starts_with("wexa-class-video-"));
}

TEST(LocalCache, TheBudgetRefusesWhatDoesNotFitUntilAReleaseAndNeverWraps) {
  PdfBudget nearly_full(kPdfCacheBudget, kPdfCacheBudget - 10);
  // A refused reservation must take nothing: the 10 bytes left still fit on the next line, and
  // after that not even 1 does.
  EXPECT_FALSE(nearly_full.reserve(11));
  EXPECT_TRUE(nearly_full.reserve(10));
  EXPECT_FALSE(nearly_full.reserve(1));
  PdfBudget empty;
  EXPECT_FALSE(empty.reserve(std::numeric_limits<std::uint64_t>::max()));

  const auto bytes = pdf::test_pdf_copy();
  // One byte short of two copies, so the first fits and the second is refused until the first is
  // released.
  PdfBudget two_less_one(2 * bytes.size() - 1);
  auto first = cache_shared_pdf("课本.pdf", bytes, two_less_one);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(cache_shared_pdf("课本.pdf", bytes, two_less_one).error(), kPdfBudgetFull);
  // Assigning an error destroys the held document, and that is what returns its bytes.
  first = std::unexpected(std::string());  // released
  EXPECT_EQ(two_less_one.used(), 0u);
  const auto second = cache_shared_pdf("课本.pdf", bytes, two_less_one);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(two_less_one.used(), bytes.size());
}

TEST(LocalCache, EightThreadsAtOnceNeverPassTheBudget) {
  const auto bytes = pdf::test_pdf_copy();
  // Room for exactly five of the eight equal loads, whichever threads get there first.
  PdfBudget budget(5 * bytes.size());
  // Declared outside the thread scope so the documents outlive the threads and keep their
  // reservations for the counts below. Each thread writes only its own slot, so the vector needs
  // no lock.
  std::vector<std::expected<PdfDocument, std::string>> results(8, std::unexpected(std::string()));
  std::barrier start(8), hold(8);
  std::atomic<std::uint64_t> highest{0};
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = cache_shared_pdf("x.pdf", bytes, budget);
        std::uint64_t used = budget.used(), seen = highest.load();
        // Raises the shared maximum without a lock: a failed exchange reloads seen, so the loop
        // ends once the stored value is at least this thread's reading.
        while (used > seen && !highest.compare_exchange_weak(seen, used)) {
        }
        hold.arrive_and_wait();  // every result still held
      });
    }
  }
  // The jthreads have joined at the end of the block above, so the results can be read without
  // synchronisation.
  EXPECT_LE(highest.load(), 5 * bytes.size());
  EXPECT_EQ(std::ranges::count_if(results, [](const auto& r) { return r.has_value(); }), 5);
  EXPECT_EQ(std::ranges::count_if(results,
                                  [](const auto& r) { return !r && r.error() == kPdfBudgetFull; }),
            3);
  results.clear();
  EXPECT_EQ(budget.used(), 0u);
}

TEST(LocalCache, RefusedPagesLetGoOfTheFileAndTheBudget) {
  const auto folder = private_cache_folder();
  ASSERT_TRUE(folder.has_value());
  // The folder also holds the .lock file and perhaps earlier entries, so the test compares counts
  // instead of expecting zero.
  const std::size_t before = files_in(*folder);
  // (The PDF reader gives a page of width 0 its default size, so only the count is reachable.)
  for (const auto& bytes : {test_pdf::make(2001, 100, 100), std::vector<std::uint8_t>(40, '%')}) {
    PdfBudget budget;
    const auto cached = cache_shared_pdf("x.pdf", bytes, budget);
    ASSERT_FALSE(cached.has_value());
    // Size tells the two inputs apart: the 2001-page document must fail on its page count, while
    // the 40 percent signs are no PDF and just have to fail.
    if (bytes.size() > 40) {
      EXPECT_EQ(cached.error(), kPdfPageCount);
    }
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(files_in(*folder), before);
  }
}

TEST(LocalCache, PagesFitTheirBoxAndTheTestDocumentHasFour) {
  const auto upright = pdf_from_bytes("a", test_pdf::make(1, 600, 760));
  ASSERT_TRUE(upright.has_value()) << upright.error();
  // The box is 620 by 720 and the tighter side sets the scale: 720/760 is smaller than 620/600, so
  // the width becomes 600 * 720/760 = 568.42.
  EXPECT_NEAR(upright->pages[0].width, 568.42, 0.01);
  EXPECT_FLOAT_EQ(upright->pages[0].height, 720);
  const auto landscape = pdf_from_bytes("b", test_pdf::make(1, 820, 560));
  ASSERT_TRUE(landscape.has_value());
  EXPECT_FLOAT_EQ(landscape->pages[0].width, 620);
  // Here the width is the tighter side: 560 * 620/820 = 423.41.
  EXPECT_NEAR(landscape->pages[0].height, 423.41, 0.01);
  const auto test = pdf_from_bytes("课堂测试.pdf", pdf::test_pdf_copy());
  ASSERT_TRUE(test.has_value());
  ASSERT_EQ(test->pages.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(test->pages[i].width, 568.42, 0.01);
  EXPECT_NEAR(test->pages[3].height, 423.41, 0.01);
}

TEST(LocalCache, ALocalPdfOverItsLimitIsRefusedUnread) {
  TempFolder dir;
  const fs::path big = dir.path() / "big.pdf";
  { std::ofstream(big) << "%PDF"; }
  fs::resize_file(big, kMaxLocalPdfBytes + 1);  // sparse: nothing to read would fit anyway
  EXPECT_EQ(check_pdf_size(big).error(), kLocalPdfTooBig);
  // Only the start is compared, leaving room for a detail after the fixed text.
  EXPECT_TRUE(check_pdf_size(dir.path() / "none.pdf").error().starts_with(kFileUnreadable));
  // The bytes FF and FE can't occur in UTF-8. The file must be opened by its raw path, since the
  // repaired display name no longer matches the name on disk.
  const fs::path odd = dir.path() / std::string("\xff\xfe讲义.pdf");
  {
    const auto bytes = test_pdf::make(2, 600, 760);
    std::ofstream(odd, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  const auto opened = check_pdf_size(odd);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(opened->pages.size(), 2u);
  EXPECT_EQ(opened->name, "\xEF\xBF\xBD\xEF\xBF\xBD讲义.pdf");  // each bad byte replaced
  EXPECT_TRUE(std::holds_alternative<pdf::Bytes>(opened->source));
}

TEST(LocalCache, OnlyFoldersOfProcessesThatAreGoneAreRemoved) {
  TempFolder parent;
  // Builds a folder with one cached file and, if asked, a .lock that nobody holds, which is how an
  // ended process leaves it.
  const auto make = [&](const std::string& name, bool lock_file) {
    fs::create_directory(parent.path() / name);
    std::ofstream(parent.path() / name / "wexa-shared-pdf-abcdef") << "x";
    if (lock_file) std::ofstream(parent.path() / name / ".lock");
  };
  make("p-1-dead", true);
  make("p-2-live", true);
  make("p-3-starting", false);  // no lock yet, just made
  // Its lock is free too, so only the name, which lacks the "p-" start, can spare it.
  make("other", true);
  TempFolder elsewhere;
  std::ofstream(elsewhere.path() / "keep") << "x";
  // Named like a cache folder but pointing outside the parent: the cleanup must not delete through
  // the link.
  fs::create_directory_symlink(elsewhere.path(), parent.path() / "p-4-link");
  // An flock belongs to the open file description, not the process, so this descriptor blocks the
  // cleanup's own open of the file just as another process would.
  const int held = ::open((parent.path() / "p-2-live" / ".lock").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  EXPECT_EQ(remove_dead_cache_folders(parent.path()), 1u);
  EXPECT_FALSE(fs::exists(parent.path() / "p-1-dead"));
  EXPECT_TRUE(fs::exists(parent.path() / "p-2-live" / "wexa-shared-pdf-abcdef"));
  EXPECT_TRUE(fs::exists(parent.path() / "p-3-starting"));
  EXPECT_TRUE(fs::exists(parent.path() / "other"));
  EXPECT_TRUE(fs::exists(elsewhere.path() / "keep"));
  ::close(held);
  // Closing the descriptor dropped the lock. The count is 1 again because the folders spared for
  // other reasons are still spared.
  EXPECT_EQ(remove_dead_cache_folders(parent.path()), 1u);  // its process has gone now
  EXPECT_FALSE(fs::exists(parent.path() / "p-2-live"));
}

TEST(LocalCache, ThisProcessHoldsItsOwnPrivateFolder) {
  const auto folder = private_cache_folder();
  ASSERT_TRUE(folder.has_value());
  // Masking with perms::all leaves the nine access bits, so a special bit on the folder would not
  // upset the comparison with 0700.
  EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder->parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  // A second open gets its own description, so its flock conflicts with the one this process
  // already holds.
  const int probe = ::open((*folder / ".lock").c_str(), O_RDONLY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);  // held: another start leaves it alone
  ::close(probe);
  // A sweep of the real parent must spare the caller's own folder as well.
  remove_dead_cache_folders(folder->parent_path());
  EXPECT_TRUE(fs::exists(*folder));
}

}  // namespace
}  // namespace cloud_scene
