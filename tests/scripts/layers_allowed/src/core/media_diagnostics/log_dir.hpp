#pragma once
#include "core/base/base.hpp"
#include "core/control/client.hpp"
namespace media_diagnostics {}
