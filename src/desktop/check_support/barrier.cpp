/*
 * Lets two processes meet through files in a shared folder. Markers and data go through
 * write_whole, which fails the check on any error; publish_data adds a rename so that the final
 * name appears only once the content is complete. The waiting side polls with file_present through
 * Waits, which counts the paused time, until the files exist or the point's limit ends the check.
 */
#include "desktop/check_support/barrier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "desktop/check_support/failure.hpp"

namespace check_support {

namespace {

// Takes the error as a value because a later call, such as close, may overwrite errno.
[[noreturn]] void failed_write(const std::filesystem::path& path, int error) {
  fail(std::string(kErrUnwrapped) + ": " + path.string() + ": " + std::strerror(error));
}

void write_whole(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) failed_write(path, errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in for it.
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      failed_write(path, error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) failed_write(path, errno);
}

}  // namespace

void write_marker(const std::filesystem::path& path, std::string_view content) {
  write_whole(path, content);
}

// Only the last extension is replaced: "a.b.json" gives "a.b.part". A leading dot is no extension,
// so ".env" gives ".env.part".
std::string part_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + ".part";
  return std::string(name.substr(0, dot)) + ".part";
}

void publish_data(const std::filesystem::path& folder, std::string_view name,
                  std::string_view bytes) {
  const auto part = folder / part_name(name);
  const auto final_path = folder / std::string(name);
  write_whole(part, bytes);
  // Both names are in one folder, so the rename replaces the final name in a single step.
  if (std::rename(part.c_str(), final_path.c_str()) != 0) failed_write(final_path, errno);
}

bool file_present(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

gui::Task<void> wait_for_file(gui::App& app, Waits& waits, std::filesystem::path path,
                              BarrierPoint point) {
  // The task owns its path and point but only refers to `app` and `waits`, which must outlive it.
  return app.foreground().spawn(
      [&app, &waits, path = std::move(path), point = std::move(point)]() -> gui::Task<void> {
        const gui::TimePoint start = app.foreground().now();
        for (;;) {
          // Tested before the limit, so a file that is there at the last poll still counts.
          if (file_present(path)) co_return;
          if (limit_reached(start, app.foreground().now(), point.limit)) fail(point.message);
          co_await waits.pause(point.interval);
        }
      });
}

gui::Task<void> rendezvous(gui::App& app, Waits& waits, std::filesystem::path folder,
                           std::string step, std::string own_role, BarrierPoint point,
                           std::string_view content) {
  // Written before the task is spawned: a failed write throws from this call itself, and `content`
  // need not live as long as the task.
  write_marker(folder / (step + "-" + own_role), content);
  return app.foreground().spawn([&app, &waits, folder = std::move(folder), step = std::move(step),
                                 point = std::move(point)]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      const bool teacher = file_present(folder / (step + "-teacher"));
      const bool student = file_present(folder / (step + "-student"));
      if (teacher && student) co_return;
      if (limit_reached(start, app.foreground().now(), point.limit)) fail(point.message);
      co_await waits.pause(point.interval);
    }
  });
}

std::filesystem::path barrier_folder() {
  const char* folder = std::getenv("WEXA_MEDIA_INK_BARRIER");
  if (!folder) fail(std::string(kNoneUnwrapped));
  return folder;
}

}  // namespace check_support
