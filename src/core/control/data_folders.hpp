#pragma once
// The client's local folders, as the service client and the layers above it name them; the rules
// live in the base so that the diagnostics log below the service client finds its folder too.
#include "core/base/data_folders.hpp"

namespace control {

using base::data_folders::courseware_cache_dir;
using base::data_folders::home_dir;
using base::data_folders::join_folder;
using base::data_folders::local_app_data_dir;
using base::data_folders::menus_cache_dir;
using base::data_folders::recordings_dir;
using base::data_folders::recovery_dir;
using base::data_folders::saved_login_dir;

}  // namespace control
