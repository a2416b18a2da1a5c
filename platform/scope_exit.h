// Runs a function when the scope ends, on every exit path, exceptions
// included: the C++ form of a try/finally block.
//
//   const TColor old = SetBkColor(dc, color);
//   const host::ScopeExit restore([&] { SetBkColor(dc, old); });
//
// Handles have owners and selection guards of their own
// (platform/gdi/owned_handle.h).
#pragma once

#include <utility>

namespace host {

template <typename TFn>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(TFn Fn) : FFn(std::move(Fn)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (FActive) FFn();
  }
  // The function will not run.
  void Release() { FActive = false; }

 private:
  TFn FFn;
  bool FActive = true;
};

}  // namespace host
