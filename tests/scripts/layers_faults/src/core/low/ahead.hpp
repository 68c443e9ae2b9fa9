#pragma once
// Types of another folder declared ahead name it without opening it; anything more opens it.
namespace high {
class Later;
template <class T>
struct Handle;
}  // namespace high
namespace beside {
class Ahead;
inline int opened() {
  return 1;
}
}  // namespace beside
