// The asset store behind grants and tickets: granted GETs of an asset's original or thumbnail
// (with the granted header) and ticket PUTs of an upload's whole file, which must carry the
// ticket's required headers and exactly the declared length (header names kept lower-cased). Its switches make it answer a
// status, break a body off, go slow, redirect or send more than the file.
#include <chrono>
#include <thread>

#include "asset_records.hpp"
#include "routes.hpp"
#include "server.hpp"

namespace local_service {

void add_asset_store_routes(Routes& routes, State& state) {
  routes.get(R"(/store/assets/([^/]+)/(original|thumbnail))",
             [&state](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(state.mutex);
               AssetService& service = state.asset_service;
               ++service.store_gets;
               if (service.switches.redirect) {
                 res.status = 307;
                 res.set_header("Location", service_origin() + "/store/elsewhere");
                 return;
               }
               if (service.switches.store_status != 0)
                 return send_message(res, service.switches.store_status, "存储拒绝");
               if (req.get_header_value("x-oss-date").empty()) return send_message(res, 403, "缺少签名");
               ServiceAsset* asset = find_asset(service, req.matches[1]);
               if (!asset) return send_message(res, 404, "文件不存在");
               std::string bytes = req.matches[2] == "original" ? asset->original : asset->thumbnail;
               bytes.append(service.switches.extra_bytes, 'x');
               res.set_content(bytes, "application/octet-stream");
             });
  routes.put_streamed(R"(/store/uploads/([^/]+))", [&state](const httplib::Request& req,
                                                             httplib::Response& res,
                                                             const httplib::ContentReader& reader) {
    const std::string id = req.matches[1];
    AssetSwitches switches;
    {
      std::lock_guard lock(state.mutex);
      AssetService& service = state.asset_service;
      ++service.store_puts;
      switches = service.switches;
      Json headers = Json::object();
      for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        headers[lower] = value;
      }
      service.last_put_headers = headers;
    }
    const auto fail_upload = [&state, &switches, &id] {
      if (!switches.state_after_store_failure) return;
      std::lock_guard lock(state.mutex);
      if (auto found = state.asset_service.uploads.find(id); found != state.asset_service.uploads.end())
        found->second.state = *switches.state_after_store_failure;
    };
    if (!req.has_header("Content-Length")) return send_message(res, 411, "缺少 Content-Length");
    const std::uint64_t declared = std::stoull(req.get_header_value("Content-Length"));
    std::string received;
    bool dropped = false;
    reader([&](const char* data, std::size_t length) {
      if (switches.store_delay_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(switches.store_delay_ms));
      if (switches.reset_after && received.size() + length >= *switches.reset_after) {
        dropped = true;
        return false;
      }
      received.append(data, length);
      return true;
    });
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
    for (const auto& header : switches.required_headers)
      if (req.get_header_value(header["name"].get<std::string>()) != header["value"])
        return send_message(res, 403, "请求头不符");
    if (received.size() != declared) return send_message(res, 400, "长度与 Content-Length 不符");
    std::lock_guard lock(state.mutex);
    auto found = state.asset_service.uploads.find(id);
    if (found == state.asset_service.uploads.end()) return send_message(res, 404, "上传不存在");
    found->second.received = std::move(received);
    found->second.stored = true;
    res.status = 200;
  }, limits::kStoreBody, limits::kStoreTime);
}

}  // namespace local_service
