/*
 * Runs a set of replaceable probes for the call layer, PDF rendering, executable path and video
 * decoding, and returns the text of the first failure. The path probe comes before the video probe
 * because the test video is looked up beside the executable. The PDF probe alone runs on a worker
 * thread, which has ended before its result is read.
 */
#include "desktop/app/runtime_check.hpp"

#include <QThread>
#include <memory>

#include "desktop/native/call/wexa_call.h"
#include "desktop/native/wexa.h"
#include "desktop/pdf/pdf.hpp"
#include "desktop/pdf/test_pdf.hpp"

namespace app {

RuntimeProbes installed_probes() {
  return {
      [] { return wexa_rtc_probe_sdk(); },
      []() -> std::expected<std::uint32_t, std::string> {
        const auto source = pdf::from_bytes(pdf::test_pdf_copy());
        const auto sizes = pdf::open_checked(source);
        if (!sizes) return std::unexpected(sizes.error());
        const auto size = pdf::display_size(sizes->front());
        const auto raster = pdf::render_page_bgra(source, 0, size.width, size.height);
        if (!raster) return std::unexpected(raster.error());
        return raster->width;
      },
      []() -> std::optional<std::filesystem::path> {
        std::error_code ec;
        // The error-code overload reports an unreadable link through ec instead of throwing, so
        // the caller gets an empty path.
        auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::nullopt;
        return path;
      },
      [](const std::string& path) { return wexa_video_probe(path.c_str()); },
  };
}

std::expected<void, std::string> runtime_self_check(const RuntimeProbes& probes) {
  if (probes.call_sdk() != 1) return std::unexpected("Tencent SDK initialization failed");

  // Three states are kept apart: empty when the worker stored nothing, an error from the renderer,
  // or a width.
  std::optional<std::expected<std::uint32_t, std::string>> rendered;
  bool worker_failed = false;
  // A thread of Qt's own: Qt PDF runs Qt code, and the first thread Qt meets becomes its main
  // thread, so a plain thread here (before any application object) would take that place and
  // leave the real main thread's Qt state unowned.
  const std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      rendered = probes.render_test_pdf_page();
    } catch (...) {
      // An exception must not leave the thread's function, so it becomes a flag for the waiting
      // thread.
      worker_failed = true;
    }
  }));
  worker->start();
  // The worker writes to locals of this function by reference, so it must end before they are read
  // or destroyed.
  worker->wait();
  if (worker_failed || !rendered) return std::unexpected("PDF worker failed");
  if (!*rendered) return std::unexpected(rendered->error());
  if (**rendered == 0) return std::unexpected("PDF renderer failed");

  const auto executable = probes.executable_path();
  if (!executable) return std::unexpected("Application path unavailable");
  if (!executable->has_parent_path()) return std::unexpected("Application directory unavailable");
  // An executable at /opt/demo/app gives /opt/demo/assets/video-test.mp4.
  const auto video = executable->parent_path() / "assets" / "video-test.mp4";
  if (!std::filesystem::exists(video)) return std::unexpected("Packaged video fixture missing");
  if (probes.video(video.string()) != 1) return std::unexpected("Video decoder failed");
  return {};
}

}  // namespace app
