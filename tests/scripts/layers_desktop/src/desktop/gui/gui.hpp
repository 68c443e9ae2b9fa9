#pragma once
namespace gui {
struct Window {};
}  // namespace gui
