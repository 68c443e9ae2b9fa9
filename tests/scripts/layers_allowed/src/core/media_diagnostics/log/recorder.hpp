#pragma once
#include "core/control/client.hpp"
namespace media_diagnostics::log {}
