#pragma once
#include "core/b/b.hpp"
namespace a {}
