#pragma once
// The materials library's plain operations on the asset service: a course's assets and
// preparations, the newest assets across courses, preparations read, created, saved and
// published, assets deleted and renamed, and a preparation item made from an asset. Each is
// one blocking call that keeps nothing between calls.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/model/assets.hpp"
#include "core/model/preparation.hpp"
#include "core/model/service/preparation.hpp"

namespace control::materials {

using model::assets::Asset;
using model::service::Preparation;
using model::service::Summary;

struct CourseLibrary {
  std::vector<Asset> assets;          // in the service's order
  std::vector<Summary> preparations;  // in the service's order
};

struct CourseAsset {
  std::string course_id;
  Asset asset;
};

std::expected<CourseLibrary, std::string> list_course_library(const ControlClient& client,
                                                              std::string_view tenant,
                                                              std::string_view course_id);
// Every asset of the courses, newest first by createdAt as an instant (undated ones last, ties
// in course order), cut to `limit`.
std::expected<std::vector<CourseAsset>, std::string> list_course_assets(
    const ControlClient& client, std::string_view tenant,
    const std::vector<std::string>& course_ids, std::size_t limit);
// Sorts newest first as list_course_assets does; stable.
void sort_newest_first(std::vector<CourseAsset>& assets);

std::expected<Preparation, std::string> get_preparation(const ControlClient& client,
                                                        std::string_view tenant,
                                                        std::string_view preparation_id);
std::expected<Preparation, std::string> create_preparation(const ControlClient& client,
                                                           std::string_view tenant,
                                                           std::string_view course_id,
                                                           std::string_view title);
std::expected<Preparation, std::string> save_preparation(const ControlClient& client,
                                                         std::string_view tenant,
                                                         const Preparation& preparation);
// The published snapshot's id.
std::expected<std::string, std::string> publish_preparation(const ControlClient& client,
                                                            std::string_view tenant,
                                                            const Preparation& preparation);
std::expected<void, std::string> delete_asset(const ControlClient& client, std::string_view tenant,
                                              const Asset& asset);
std::expected<void, std::string> rename_asset(const ControlClient& client, std::string_view tenant,
                                              const Asset& asset, std::string_view name);
// A new "teach" item showing the asset's current version.
std::expected<model::preparation::Item, std::string> get_manifest(const ControlClient& client,
                                                                  std::string_view tenant,
                                                                  const Asset& asset);

// "assets/{id}/versions/{version}/manifest" of the asset's current version (which it must have).
std::string manifest_path(const Asset& asset);

}  // namespace control::materials
