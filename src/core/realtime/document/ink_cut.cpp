// The ink cut: a stroke replaced by the pieces that the eraser left of it.
#include "core/realtime/document/operation.hpp"

namespace realtime::document {

Reply cut_ink(Edit&, std::string_view, const Json&, const Json&, const std::string&) {
  return failure("未知对象操作");
}

}  // namespace realtime::document
