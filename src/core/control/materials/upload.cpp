/*
 * Takes a local file into the course's library: checks and hashes it, creates the asset and its
 * upload, transfers the bytes and, if wanted, waits for processing. send does everything up to the
 * completed transfer on one open descriptor, so the hash, the kind detection and the PUT all read
 * the same file. send_and_wait adds polling through get_asset until the asset is ready, the time
 * is up or the user cancels. upload_asset and the board variant wait, while the library variant
 * returns the PendingUpload that get_asset needs.
 */
#include "core/control/materials/upload.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include <fmt/format.h>

#include "core/base/digest.hpp"
#include "core/control/materials/paths.hpp"
#include "core/materials/upload_kind.hpp"
#include "core/materials/upload_name.hpp"

namespace control::materials {
namespace {

constexpr std::string_view kChooseText =
    "请选择不超过 64 MiB 的 PNG、JPEG、PDF、MP4、PPTX 或课件文件夹";
constexpr std::size_t kBlock = 65'536;

// Owns the descriptor for the whole of send, which has many early returns; the reader and the
// transfer only borrow the number and must not close it.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

constexpr std::string_view kWithRestore = "{}；若后台处理已完成，可在素材卡片点击恢复版本";

// For failures after the upload exists on the service, where processing may have finished although
// the client saw an error; the cause comes first.
std::string restore_text(std::string_view cause) {
  return fmt::format(fmt::runtime(kWithRestore), cause);
}

// Steps up to the completed transfer; the file is closed on every way out.
std::expected<PendingUpload, std::string> send(const UploadInput& in,
                                               const ProgressReport& report) {
  if (auto ok = ::materials::check_cancelled(in.cancel); !ok) return std::unexpected(ok.error());
  OpenFile file;
  // No link is followed (it is refused like any other non-file), and a FIFO cannot block the open.
  file.fd = ::open(in.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file.fd < 0) {
    if (errno == ELOOP) return std::unexpected(std::string(kChooseText));
    return std::unexpected(std::string("无法打开所选文件"));
  }
  struct stat info {};
  // Asked of the descriptor and not of the path, so type and size describe the very file read
  // below, even if the path is replaced meanwhile.
  if (::fstat(file.fd, &info) != 0) return std::unexpected(std::string("无法读取文件信息"));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (!S_ISREG(info.st_mode) || size == 0 || size > kMaxUploadBytes)
    return std::unexpected(std::string(kChooseText));
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

  report("正在校验素材…");
  base::Sha256Stream hash;
  std::vector<std::uint8_t> block(kBlock);
  std::vector<std::uint8_t> header;
  std::uint64_t total = 0;
  // Hashes block by block, so memory stays at 64 KiB whatever the file's size, and a cancel is
  // noticed before each read: a 64 MiB file takes at least 1,024 of them.
  for (;;) {
    if (auto ok = ::materials::check_cancelled(in.cancel); !ok) return std::unexpected(ok.error());
    const ssize_t n = ::read(file.fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("读取素材失败"));
    }
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    // Only the first read fills the header, with at most 12 bytes; a 5-byte file gives 5.
    if (total == 0) header.assign(block.begin(), block.begin() + std::min<std::size_t>(got, 12));
    total += got;
    // Stops a file that keeps growing while it is read, instead of hashing on without end.
    if (total > kMaxUploadBytes) return std::unexpected(std::string("文件在读取时发生了变化"));
    hash.update({block.data(), got});
  }
  // The size was taken before reading: 1,000 bytes announced and 990 read means the file changed,
  // and neither size nor digest could be declared for it.
  if (total != size) return std::unexpected(std::string("文件在读取时发生了变化，请重试"));
  in.progress.total.store(size);

  const int fd = file.fd;
  // Fills the whole span or returns false, also when the file ends early. pread takes its own
  // offset, so detection can jump around without moving the descriptor's position.
  const ::materials::ReadAt source = [fd](std::uint64_t offset, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
      const ssize_t n =
          ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  };
  auto kind = ::materials::detect_upload_kind(in.path.string(), header, source, size);
  if (!kind) return std::unexpected(kind.error());
  const auto name = ::materials::upload_asset_name(in.path, kind->kind);
  if (!name) return std::unexpected(std::string("文件名无法读取"));
  std::string file_name = *name;
  // A presentation declares its whole file name to the upload; the asset itself is still created
  // under *name, as for the other kinds.
  if (kind->kind == "presentation")
    if (auto whole = ::materials::file_name_of(in.path)) file_name = *whole;
  const std::string digest = base::hex_lower(hash.finish());

  auto assets_path = asset_path(in.tenant, "assets");
  if (!assets_path) return std::unexpected(assets_path.error());
  Json create = Json::object();
  create["courseId"] = std::string(in.course_id);
  create["name"] = *name;
  create["kind"] = kind->kind;
  // The asset comes first because the upload refers to its id; everything that can be refused
  // locally has been tested by now, so a bad file leaves nothing behind on the service.
  auto asset = in.client.request<Asset>("POST", *assets_path, create);
  if (!asset) return std::unexpected(asset.error());

  auto uploads_path = asset_path(in.tenant, "uploads");
  if (!uploads_path) return std::unexpected(uploads_path.error());
  Json start = Json::object();
  start["assetId"] = asset->id;
  start["fileName"] = file_name;
  start["bytes"] = std::to_string(size);
  start["declaredMime"] = kind->mime;
  start["sha256"] = digest;
  auto upload = in.client.request<model::assets::Upload>("POST", *uploads_path, start);
  if (!upload) {
    // The asset has no version and never will: take it back, keeping the failure's own text.
    if (auto remove = asset_path(in.tenant, "assets/" + segment(asset->id) + "/delete")) {
      Json body = Json::object();
      body["expectedRevision"] = asset->revision;
      (void)in.client.request<Json>("POST", *remove, body);
    }
    return std::unexpected(upload.error());
  }

  auto upload_path = asset_path(in.tenant, "uploads/" + segment(upload->id));
  if (!upload_path) return std::unexpected(upload_path.error());
  // Path and revision are passed as views, so upload_path and upload must stay unchanged until
  // upload_part returns.
  const TransferInput transfer{in.cancel, in.client,   *upload_path,    size,
                               file.fd,   in.progress, upload->revision};
  if (auto sent = upload_part(transfer, report); !sent) {
    // The error alone does not tell how far the transfer got: the completion may have reached the
    // service although its answer was lost. So the state is asked again, and only "uploading" is
    // aborted, with the revision from this fresh answer.
    auto now = in.client.request<model::assets::Upload>("GET", *upload_path);
    if (now && now->state == "uploading") {
      Json body = Json::object();
      body["expectedRevision"] = now->revision;
      if (in.client.request<model::assets::Upload>("POST", *upload_path + "/abort", body))
        return std::unexpected(sent.error() + "；未提交的上传已取消，可重新上传");
    }
    return std::unexpected(restore_text(sent.error()));
  }
  return PendingUpload{std::move(*asset), std::move(*upload_path), kind->kind};
}

// The file is already closed when the polling starts; from then on nothing here depends on the
// local copy.
std::expected<Asset, std::string> send_and_wait(const UploadInput& in,
                                                const ProgressReport& report) {
  auto pending = send(in, report);
  if (!pending) return std::unexpected(pending.error());
  const bool presentation = pending->kind == "presentation";
  report(presentation ? "上传完成，正在转换 PPT…" : "上传完成，服务器正在处理…");
  const base::Clock& clock = in.client.clock();
  // A steady clock, so changing the system time neither shortens nor stretches the wait. Whole
  // seconds are counted: 2,999 ms show as 2.
  const std::int64_t start = clock.steady_ms();
  for (;;) {
    const std::int64_t waited = (clock.steady_ms() - start) / 1000;
    if (waited >= kProcessingWaitSeconds)
      return std::unexpected(std::string("处理仍在后台进行，稍后刷新素材库即可看到"));
    // At this stage a cancel ends only the waiting; nothing is aborted, and the service goes on
    // processing the upload.
    if (in.cancel.load())
      return std::unexpected(std::string("已取消等待，文件仍在后台处理，稍后刷新素材库即可看到"));
    auto progress = get_asset(in.client, in.tenant, *pending);
    // A failed poll request ends the wait just as a failed processing does, and both get the hint
    // about restoring the version.
    if (!progress) return std::unexpected(restore_text(progress.error()));
    if (auto* ready = std::get_if<Ready>(&*progress)) {
      report(presentation ? "PPT 已转换并保存到课程素材库" : "素材已保存到课程素材库");
      return std::move(ready->asset);
    }
    // Other kinds get no new text while processing, so the last one reported stays in place.
    if (std::holds_alternative<Queued>(*progress))
      report(fmt::format("排队等待服务器处理…（已等待 {} 秒）", waited));
    else if (presentation)
      report(fmt::format("正在转换 PPT…（已等待 {} 秒）", waited));
    // A pause supplied by the caller replaces the one-second sleep between polls.
    if (in.pause) {
      in.pause();
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

}  // namespace

std::expected<Asset, std::string> upload_asset(const UploadInput& input,
                                               const ProgressReport& report) {
  // Calling an empty std::function throws, so a missing report is replaced by one that does
  // nothing.
  return send_and_wait(input, report ? report : ProgressReport([](std::string_view) {}));
}

std::expected<Asset, std::string> upload_asset_from_board(const UploadInput& input,
                                                          ProgressText& text) {
  return send_and_wait(input,
                       [&text](std::string_view t) { ::materials::report_progress(text, t); });
}

// Returns once the transfer is complete, without waiting for processing; the caller follows up
// with get_asset.
std::expected<PendingUpload, std::string> upload_asset_from_library(const UploadInput& input,
                                                                    ProgressText& text,
                                                                    std::string_view prefix) {
  return send(input, [&text, prefix](std::string_view t) {
    ::materials::store_progress_text(text, std::string(prefix) + std::string(t));
  });
}

}  // namespace control::materials
