#pragma once
#include "core/a/a.hpp"
namespace b {}
