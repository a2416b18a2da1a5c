// Runs a function when the scope ends, on every exit path, exceptions
// included: the C++ form of a try/finally block.
//
//   const TColor old = SetBkColor(dc, color);
//   const host::TScopeExit restore([&] { SetBkColor(dc, old); });
//
// Handles have owners and selection guards of their own
// (platform/gdi/owned_handle.h).
#pragma once

#include <utility>

namespace host {

template <typename TFn>
class [[nodiscard]] TScopeExit {
 public:
  explicit TScopeExit(TFn Fn) : FFn(std::move(Fn)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (FActive) FFn();
  }
  // The function will not run.
  void Release() { FActive = false; }

 private:
  TFn FFn;
  bool FActive = true;
};

}  // namespace host
