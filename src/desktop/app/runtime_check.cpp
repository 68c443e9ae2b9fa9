#include "desktop/app/runtime_check.hpp"

#include <QThread>
#include <memory>

#include "desktop/native/call/wexa_call.h"
#include "desktop/native/wexa.h"
#include "desktop/pdf/pdf.hpp"

namespace app {
namespace {

// A one-page A4 document with a grey square, its cross-reference table laid out at start-up.
std::vector<std::uint8_t> test_pdf() {
  const char* objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
      "<< /Length 22 >>\nstream\n0.5 g 10 10 50 50 re f\nendstream",
  };
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (const char* body : objects) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 5\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string digits = std::to_string(offset);
    out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return {out.begin(), out.end()};
}

}  // namespace

RuntimeProbes installed_probes() {
  return {
      [] { return wexa_rtc_probe_sdk(); },
      []() -> std::expected<std::uint32_t, std::string> {
        const auto source = pdf::from_bytes(test_pdf());
        const auto sizes = pdf::open_checked(source);
        if (!sizes) return std::unexpected(sizes.error());
        const auto size = pdf::display_size(sizes->front());
        const auto raster = pdf::render_page_bgra(source, 0, size.width, size.height);
        if (!raster) return std::unexpected(raster.error());
        return raster->width;
      },
      []() -> std::optional<std::filesystem::path> {
        std::error_code ec;
        auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::nullopt;
        return path;
      },
      [](const std::string& path) { return wexa_video_probe(path.c_str()); },
  };
}

std::expected<void, std::string> runtime_self_check(const RuntimeProbes& probes) {
  if (probes.call_sdk() != 1) return std::unexpected("Tencent SDK initialization failed");

  std::optional<std::expected<std::uint32_t, std::string>> rendered;
  bool worker_failed = false;
  // A thread of Qt's own: Qt PDF runs Qt code, and the first thread Qt meets becomes its main
  // thread, so a plain thread here (before any application object) would take that place and
  // leave the real main thread's Qt state unowned.
  const std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      rendered = probes.render_test_pdf_page();
    } catch (...) {
      worker_failed = true;
    }
  }));
  worker->start();
  worker->wait();
  if (worker_failed || !rendered) return std::unexpected("PDF worker failed");
  if (!*rendered) return std::unexpected(rendered->error());
  if (**rendered == 0) return std::unexpected("PDF renderer failed");

  const auto executable = probes.executable_path();
  if (!executable) return std::unexpected("Application path unavailable");
  if (!executable->has_parent_path()) return std::unexpected("Application directory unavailable");
  const auto video = executable->parent_path() / "assets" / "video-test.mp4";
  if (!std::filesystem::exists(video)) return std::unexpected("Packaged video fixture missing");
  if (probes.video(video.string()) != 1) return std::unexpected("Video decoder failed");
  return {};
}

}  // namespace app
