#pragma once

namespace stray {}
