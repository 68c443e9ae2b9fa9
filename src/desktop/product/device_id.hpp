#pragma once
// This installation's device id, kept in the product's data folder.
#include <filesystem>
#include <optional>
#include <string>

namespace product {

// "Wexa Classroom" in the local application-data folder; none when that folder is unknown.
std::optional<std::filesystem::path> data_folder();

// The id in "device-id" of the folder: any form of UUID the file holds is taken, lower-cased and
// hyphenated, and the file is left as it is. Anything else (no folder, no file, not a UUID) gives
// a new random id, written to the file when there is a folder; a failed write still keeps the
// new id for this run.
std::string read_or_create_device_id(const std::optional<std::filesystem::path>& folder);

}  // namespace product
