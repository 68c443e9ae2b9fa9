#pragma once

namespace low::under {}
