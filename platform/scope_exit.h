// Runs a function when the scope ends, on every exit path, exceptions
// included: the C++ form of a try/finally block.
//
//   HPALETTE old = SelectPalette(dc, palette, false);
//   host::ScopeExit restore([&] { SelectPalette(dc, old, false); });
#pragma once

#include <utility>

namespace host {

template <typename Fn>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : FFn(std::move(fn)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (FActive) FFn();
  }
  // The function will not run.
  void Release() { FActive = false; }

 private:
  Fn FFn;
  bool FActive = true;
};

}  // namespace host
