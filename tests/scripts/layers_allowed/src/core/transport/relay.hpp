#pragma once
#include "core/control/client.hpp"
#include "core/media_diagnostics/log_dir.hpp"
namespace transport {}
