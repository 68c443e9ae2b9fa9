#pragma once
// Runs its closure when the scope ends, however it ends (state restored after a throw).
namespace base {

template <class F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;

}  // namespace base
