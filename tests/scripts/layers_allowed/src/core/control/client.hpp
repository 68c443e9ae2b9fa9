#pragma once
#include "core/base/base.hpp"
namespace control {}
