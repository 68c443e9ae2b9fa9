#pragma once
// A PDF asset's page list as its manifest carries it: one entry per page of the file served,
// each with a "pageId" that stays the same for every read of that manifest.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace local_service {

// The page objects ("/Type /Page", not "/Pages") of a PDF whose objects are written plainly,
// as the client's test files and the usual writers make them. 0 for anything else.
std::size_t pdf_page_count(std::string_view bytes);

// [{"pageId": …}, …] for `count` pages of the manifest `manifest_id`.
nlohmann::ordered_json pdf_page_list(const std::string& manifest_id, std::size_t count);

}  // namespace local_service
