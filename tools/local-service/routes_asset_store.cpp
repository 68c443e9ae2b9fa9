// The asset store behind grants and tickets: granted GETs of an asset's original or thumbnail
// (with the granted header) and ticket PUTs of an upload's whole file, which must carry the
// ticket's required headers and exactly the declared length (header names kept lower-cased). Its
// switches make it answer a status, break a body off, go slow, redirect or send more than the file.
#include <algorithm>
#include <chrono>
#include <thread>

#include "asset_records.hpp"
#include "routes.hpp"
#include "server.hpp"

namespace local_service {
namespace {

// Makes room in the store for a PUT that announced `bytes`, forgetting the oldest uploads'
// bytes; false when it cannot fit beside the PUTs under way.
bool reserve_store_bytes(AssetService& service, std::size_t bytes) {
  if (bytes > limits::kAssetStoreBytes) return false;
  while (service.store_bytes + bytes > limits::kAssetStoreBytes && !service.stored_order.empty()) {
    const std::string oldest = service.stored_order.front();
    service.stored_order.pop_front();
    if (auto found = service.uploads.find(oldest); found != service.uploads.end()) {
      if (found->second.received) {
        service.store_bytes -=
            std::min<std::size_t>(service.store_bytes, found->second.received->size);
        remove_stored(*found->second.received);
      }
      found->second.received.reset();
      found->second.stored = false;
    }
  }
  if (service.store_bytes + bytes > limits::kAssetStoreBytes) return false;
  service.store_bytes += bytes;
  return true;
}

// The upload now holds `file` (in place of what an earlier PUT stored), newest in the order.
void keep_store_bytes(AssetService& service, ServiceUpload& upload, StoredFile file) {
  if (upload.stored) {
    if (upload.received) {
      service.store_bytes -= std::min<std::size_t>(service.store_bytes, upload.received->size);
      remove_stored(*upload.received);
    }
    std::erase(service.stored_order, upload.id);
  }
  service.store_bytes += file.size;
  upload.received = std::move(file);
  upload.stored = true;
  service.stored_order.push_back(upload.id);
}

}  // namespace

void add_asset_store_routes(Routes& routes, State& state) {
  routes.get(R"(/store/assets/([^/]+)/(original|thumbnail))",
             [&state](const httplib::Request& req, httplib::Response& res) {
               std::unique_lock lock(state.mutex);
               AssetService& service = state.asset_service;
               ++service.store_gets;
               if (service.switches.redirect) {
                 res.status = 307;
                 res.set_header("Location", service_origin() + "/store/elsewhere");
                 return;
               }
               if (service.switches.store_status != 0)
                 return send_message(res, service.switches.store_status, "存储拒绝");
               if (req.get_header_value("x-oss-date").empty())
                 return send_message(res, 403, "缺少签名");
               ServiceAsset* asset = find_asset(service, req.matches[1]);
               if (!asset) return send_message(res, 404, "文件不存在");
               std::string bytes = asset->thumbnail;
               // A stored original is read without the lock, from a second name of its own
               // that a removal of the asset meanwhile leaves readable.
               std::optional<StoredFile> file;
               if (req.matches[2] == "original") {
                 if (asset->original_file) {
                   file = share_stored(*asset->original_file);
                   if (!file) return send_message(res, 500, "文件读取失败");
                 } else {
                   bytes = asset->original;
                 }
               }
               const auto extra = service.switches.extra_bytes;
               lock.unlock();
               if (file) {
                 auto stored = read_stored(*file);
                 remove_stored(*file);
                 if (!stored) return send_message(res, 500, "文件读取失败");
                 bytes = std::move(*stored);
               }
               bytes.append(extra, 'x');
               res.set_content(bytes, "application/octet-stream");
             });
  routes.put_streamed(
      R"(/store/uploads/([^/]+))",
      [&state](const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader) {
        const std::string id = req.matches[1];
        AssetSwitches switches;
        std::uint64_t declared = 0;
        {
          std::lock_guard lock(state.mutex);
          AssetService& service = state.asset_service;
          ++service.store_puts;
          switches = service.switches;
          Json headers = Json::object();
          for (const auto& [name, value] : req.headers) {
            std::string lower = name;
            for (char& c : lower)
              c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            headers[lower] = value;
          }
          service.last_put_headers = headers;
          // All the head can tell is checked before a byte of the body is read.
          if (!req.has_header("Content-Length"))
            return send_message(res, 411, "缺少 Content-Length");
          declared = std::stoull(req.get_header_value("Content-Length"));
          if (!service.uploads.contains(id)) return send_message(res, 404, "上传不存在");
          for (const auto& header : switches.required_headers)
            if (req.get_header_value(header["name"].get<std::string>()) != header["value"])
              return send_message(res, 403, "请求头不符");
          if (!reserve_store_bytes(service, declared))
            return send_message(res, 507, "存储空间不足");
        }
        const auto release = [&state, declared] {
          std::lock_guard lock(state.mutex);
          AssetService& service = state.asset_service;
          service.store_bytes -= std::min<std::size_t>(service.store_bytes, declared);
        };
        const auto fail_upload = [&state, &switches, &id] {
          if (!switches.state_after_store_failure) return;
          std::lock_guard lock(state.mutex);
          if (auto found = state.asset_service.uploads.find(id);
              found != state.asset_service.uploads.end())
            found->second.state = *switches.state_after_store_failure;
        };
        // Straight to the store's file: no more of the body is held than the connection's window.
        StoreWriter received;
        bool dropped = false;
        bool written = received.ok();
        reader([&](const char* data, std::size_t length) {
          if (switches.store_delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(switches.store_delay_ms));
          if (switches.reset_after && received.size() + length >= *switches.reset_after) {
            dropped = true;
            return false;
          }
          // The reservation bounds what a body may bring (the head's length).
          if (received.size() + length > declared) return false;
          written = written && received.append(data, length);
          return written;
        });
        release();
        if (dropped) {
          fail_upload();
          return drop_connection();
        }
        if (switches.redirect) {
          fail_upload();
          res.status = 307;
          res.set_header("Location", service_origin() + "/store/elsewhere");
          return;
        }
        if (switches.store_status != 0) {
          fail_upload();
          return send_message(res, switches.store_status, "存储拒绝");
        }
        if (!written) return send_message(res, 507, "存储写入失败");
        if (received.size() != declared)
          return send_message(res, 400, "长度与 Content-Length 不符");
        auto file = received.finish();
        if (!file) return send_message(res, 507, "存储写入失败");
        std::lock_guard lock(state.mutex);
        AssetService& service = state.asset_service;
        auto found = service.uploads.find(id);
        if (found == service.uploads.end()) return send_message(res, 404, "上传不存在");
        keep_store_bytes(service, found->second, std::move(*file));
        res.status = 200;
      },
      limits::kStoreBody, limits::kStoreTime);
}

}  // namespace local_service
