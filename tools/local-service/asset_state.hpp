#pragma once
// The asset service's part of the state: a course's assets with their stored files, the
// preparations it creates, uploads and their scripted processing, and the switches tests set
// through /_control/assets.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store_files.hpp"

namespace local_service {

struct ServiceAsset {
  std::string id;
  std::string course;
  std::string name;
  std::string kind;
  std::string created_at;
  std::uint64_t revision = 1;
  std::optional<std::string> version;  // the current version's id
  std::string manifest_id;
  std::string original;                     // the original's bytes, when no file holds them
  std::optional<StoredFile> original_file;  // an uploaded original, in the store's folder
  std::optional<std::string> link_url;      // a web link's address, "content"."url" of its manifest
  std::vector<std::string> page_ids;        // a PDF's pages, "pages" of its manifest
  std::optional<std::uint64_t> duration_ms;  // a video's length, from its file
  std::optional<std::size_t> deck_pages;     // a converted presentation's pages
  std::string thumbnail;                     // the stored thumbnail's bytes
  std::optional<std::string> thumbnail_sha;  // sent in place of the real digest
  bool deleted = false;
};

struct ServiceUpload {
  std::string id;
  std::string asset;
  std::string state = "uploading";
  std::uint64_t revision = 1;
  std::uint64_t bytes = 0;
  std::string sha256;
  std::optional<StoredFile> received;  // what the store took
  bool stored = false;
  std::size_t step = 0;  // the next scripted state after completion
};

struct AssetSwitches {
  bool repeat_cursor = false;                   // every page names the same next cursor
  std::vector<std::string> states = {"ready"};  // one per status read after completion
  // The same, for the uploads into assets of one name (in place of `states`).
  std::map<std::string, std::vector<std::string>> states_by_name;
  std::optional<std::string> failure_code;
  std::optional<std::string> failure_message;
  nlohmann::ordered_json required_headers = nlohmann::ordered_json::array();
  std::optional<std::string> ticket_url;                 // in place of the store's own
  std::optional<std::string> state_after_store_failure;  // the upload's state once a PUT fails
  int store_status = 0;                                  // the store answers GETs and PUTs with it
  std::optional<std::uint64_t> reset_after;              // a PUT's connection closes after N bytes
  std::int64_t store_delay_ms = 0;                       // per piece of a PUT body
  bool redirect = false;                                 // the store answers 307 elsewhere
  std::uint64_t extra_bytes = 0;  // granted GETs send this much more than the file
};

struct AssetService {
  std::vector<ServiceAsset> assets;
  std::map<std::string, ServiceUpload> uploads;
  std::map<std::string, nlohmann::ordered_json> preparations;  // created or saved, by id
  std::vector<std::pair<std::string, std::string>>
      preparation_courses;  // created: (id, course), oldest first
  AssetSwitches switches;
  std::size_t page_size = 50;
  std::uint64_t store_puts = 0;
  std::uint64_t store_gets = 0;
  // The store's bytes: what uploads hold, and what PUTs under way announced; the uploads that
  // hold bytes, oldest first.
  std::size_t store_bytes = 0;
  std::deque<std::string> stored_order;
  nlohmann::ordered_json last_put_headers = nlohmann::ordered_json::array();
};

}  // namespace local_service
