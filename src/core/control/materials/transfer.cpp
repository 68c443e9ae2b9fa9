/*
 * Moves one open file to the file store and has the service confirm it. upload_part asks for a
 * ticket, checks the ticket's URL and headers, streams the file in a single PUT on an agent of its
 * own, then reads back the confirmed parts and posts them as the completion. The descriptor and
 * the progress counter belong to the caller and are shared through TransferInput. The two wrappers
 * run the same transfer and differ only in how progress text is stored.
 */
#include "core/control/materials/transfer.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include "core/materials/manifest.hpp"
#include "core/materials/request_headers.hpp"
#include "core/materials/size_text.hpp"
#include "core/materials/transfer_url.hpp"
#include "core/model/assets.hpp"

namespace control::materials {
namespace {

using base::json::member;

// Header names ignore case, so ASCII capitals are lowered before comparing; the length test first
// keeps the index within kName.
bool is_content_length(std::string_view name) {
  constexpr std::string_view kName = "content-length";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> upload_part(const TransferInput& in,
                                             const ProgressReport& report) {
  if (auto ok = ::materials::check_cancelled(in.cancel); !ok) return ok;
  report("正在上传素材…");
  Json ticket_body = Json::object();
  // The whole file travels as one part, number 1, so only the first ticket is used.
  ticket_body["partNumbers"] = Json::array({1});
  auto tickets =
      in.client.request<Json>("POST", std::string(in.upload_path) + "/tickets", ticket_body);
  if (!tickets) return std::unexpected(tickets.error());
  const Json* items = member(*tickets, "items");
  if (items == nullptr || !items->is_array() || items->empty())
    return std::unexpected(std::string("上传凭证格式错误"));
  const Json& ticket = items->front();
  auto url_text = ::materials::string_field(ticket, "url");
  if (!url_text) return std::unexpected(url_text.error());
  auto url = ::materials::check_transfer_url(in.client.base_address(), *url_text);
  if (!url) return std::unexpected(url.error());
  auto required = ::materials::request_headers(ticket, "requiredHeaders");
  if (!required) return std::unexpected(required.error());

  HttpRequest put;
  put.method = "PUT";
  put.url = url->href();
  bool declared = false;
  for (const auto& [name, value] : *required) {
    if (!is_content_length(name)) continue;
    // The body is the file: a store that wants another length would get a body that does not
    // match what was declared, so the transfer ends before anything is sent.
    const auto length = ::materials::parse_size(value);
    if (!length || *length != in.size) return std::unexpected(std::string(kTransferBrokenText));
    declared = true;
  }
  // Added only when the ticket did not name the header itself; a length from the ticket has
  // already been compared and goes out with the other required headers.
  if (!declared) put.headers.emplace_back("content-length", std::to_string(in.size));
  for (auto& header : *required) put.headers.push_back(std::move(header));

  // The caller has read this descriptor to its end while hashing; without the rewind the first
  // read below would return nothing.
  if (::lseek(in.fd, 0, SEEK_SET) != 0) return std::unexpected(std::string("无法重新读取文件"));
  in.progress.sent.store(0);
  bool read_failed = false;
  const int fd = in.fd;
  TransferProgress& progress = in.progress;
  // The agent pulls the body in pieces, so the file is never held in memory whole. A read that
  // yields nothing, whether from an error or an early end of the file, sets read_failed.
  put.pulled =
      PulledBody{[fd, &progress, &read_failed](char* into, std::size_t room) -> std::size_t {
                   const ssize_t n = ::read(fd, into, room);
                   if (n <= 0) {
                     read_failed = true;
                     return 0;
                   }
                   progress.sent.fetch_add(static_cast<std::uint64_t>(n));
                   return static_cast<std::size_t>(n);
                 },
                 in.size};
  HttpAgent agent(HttpAgent::Settings{.timeout_ms = kTransferTimeoutMs});
  auto answer = agent.send(put, kErrorBodyLimit);
  // read_failed counts even when an answer came, since the store may have answered a body that was
  // cut short.
  if (!answer || read_failed) return std::unexpected(std::string(kTransferBrokenText));
  if (answer->status < 200 || answer->status > 299)
    return std::unexpected(fmt::format("文件上传失败（HTTP {}）", answer->status));

  // A cancel during the PUT takes effect here, the last point before the completion is requested.
  if (auto ok = ::materials::check_cancelled(in.cancel); !ok) return ok;
  report("正在确认上传…");
  auto confirmed = in.client.request<Json>("GET", std::string(in.upload_path) + "/progress");
  if (!confirmed) return std::unexpected(confirmed.error());
  Json complete = Json::object();
  complete["expectedRevision"] = std::string(in.revision);
  const Json* parts = member(*confirmed, "confirmedParts");
  // The parts are echoed as the service confirmed them, not built here; an answer without them
  // sends null.
  complete["parts"] = parts != nullptr ? *parts : Json(nullptr);
  auto done = in.client.request<model::assets::Upload>(
      "POST", std::string(in.upload_path) + "/complete", complete);
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<void, std::string> upload_part_from_board(const TransferInput& input,
                                                        ProgressText& text) {
  return upload_part(input, [&text](std::string_view t) { ::materials::report_progress(text, t); });
}

// The prefix is put in front of each text. It is captured as a view, which is enough because the
// callback is used only while upload_part runs.
std::expected<void, std::string> upload_part_from_library(const TransferInput& input,
                                                          ProgressText& text,
                                                          std::string_view prefix) {
  return upload_part(input, [&text, prefix](std::string_view t) {
    ::materials::store_progress_text(text, std::string(prefix) + std::string(t));
  });
}

}  // namespace control::materials
