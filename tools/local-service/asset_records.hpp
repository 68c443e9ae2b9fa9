#pragma once
// How the asset routes write their records and check what requests name.
#include <string>

#include <httplib.h>

#include "asset_state.hpp"
#include "state.hpp"

namespace local_service {

// The tenant in any of the UUID text forms the client may send.
bool same_tenant(const std::string& sent, const std::string& tenant);
std::string sha256_hex(const std::string& bytes);
Json asset_record(const ServiceAsset& asset);
Json upload_record(const ServiceUpload& upload);
Json manifest_of(const ServiceAsset& asset);
// One new page id per page object ("/Type /Page") of a PDF's bytes: the processing the service
// does for a PDF's manifest.
std::vector<std::string> pdf_page_ids(const std::string& bytes);
// An MP4's length from its movie header ("moov" / "mvhd"); none when it has no readable one.
std::optional<std::uint64_t> mp4_duration_ms(const std::string& bytes);
ServiceAsset* find_asset(AssetService& service, const std::string& id);
// Logged in and the service's tenant (first path match); answers 401/404 itself otherwise.
bool asset_tenant(State& state, const httplib::Request& req, httplib::Response& res);
// The record's revision against the body's "expectedRevision"; answers 409 itself when stale.
bool fresh_revision(const Json& body, std::uint64_t revision, httplib::Response& res);

}  // namespace local_service
