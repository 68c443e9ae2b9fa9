#pragma once
#include <core/high/high.hpp>

namespace low {}
