/*
 * Runs one upload per path on its own thread and gathers the results after all started threads
 * have been joined. Each thread writes only the result slot of its own index, so the slots need no
 * lock. The threads borrow the locals and arguments by reference, which is why the join comes
 * before any return.
 */
#include "core/checks/upload_together.hpp"

#include <memory>
#include <optional>
#include <thread>

namespace checks {
using namespace control;

std::expected<control::materials::Asset, std::string> upload_quietly(
    const control::materials::UploadInput& input) {
  return control::materials::upload_asset(input, [](std::string_view) {});
}

std::expected<std::vector<control::materials::Asset>, std::string> upload_together(
    const ControlClient& client, std::string_view tenant, std::string_view course_id,
    std::span<const std::filesystem::path> paths, const control::materials::CancelFlag& cancel,
    const Uploader& upload) {
  using Result = std::expected<control::materials::Asset, std::string>;
  const std::size_t count = paths.size();
  // An empty slot means that no result was stored; the vector is never resized while threads hold
  // references to it.
  std::vector<std::optional<Result>> results(count);
  std::vector<std::unique_ptr<control::materials::TransferProgress>> progress;
  for (std::size_t i = 0; i < count; ++i)
    progress.push_back(std::make_unique<control::materials::TransferProgress>());
  bool started_all = true;
  {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      try {
        // The index is captured by value because the loop changes it while the thread runs.
        threads.emplace_back([&, i] {
          try {
            results[i].emplace(upload(control::materials::UploadInput{.client = client,
                                                                      .tenant = tenant,
                                                                      .course_id = course_id,
                                                                      .path = paths[i],
                                                                      .cancel = cancel,
                                                                      .progress = *progress[i]}));
          } catch (...) {
            // An exception leaving a thread would end the process, so it is turned into an empty
            // slot.
            results[i].reset();
          }
        });
      } catch (const std::system_error&) {
        // Threads already started still run to their end, but their results are then dropped.
        started_all = false;
        break;
      }
    }
    for (auto& thread : threads) thread.join();
  }
  if (!started_all) return std::unexpected(std::string("cannot start upload thread"));
  std::vector<control::materials::Asset> assets;
  // Goes by path order, not finishing order: if path 2 fails first and path 1 fails later, the
  // error of path 1 is returned.
  for (auto& result : results) {
    if (!result) return std::unexpected(std::string(kSendPanickedText));
    if (!*result) return std::unexpected(result->error());
    assets.push_back(std::move(**result));
  }
  return assets;
}

}  // namespace checks
