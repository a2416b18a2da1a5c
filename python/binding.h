// The Python module's shared pieces: the document behind the Python objects,
// what a Python frame refers to, the lock every call takes, and the mapping
// of the library's errors and warnings to Python.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"
#include "tools/warnings.h"

namespace gifpy {

namespace py = pybind11;

// What the Python frame objects of one frame refer to: the frame while it is
// in its document's list, nullptr once it has left it (deleted, dropped by
// the optimizer, cleared with the document).
struct TFrameSlot {
  gif::TGIFFrame* frame = nullptr;
};

// The document behind a Python Document. The Document, each of its Frame
// objects and each composed() iterator hold it through a shared_ptr, so it
// lives as long as any of them. Every use holds Mutex (TDocumentLock, or
// taken with the GIL released), so Python threads that share a document
// take turns while threads with documents of their own run in parallel.
// The lock is recursive: a call that makes Python objects under it may run
// the garbage collector, which may free an iterator of the same document
// (whose end takes the lock) on the same thread. Owns the image, the
// warnings it received and the frame slots.
class TDocument {
 public:
  TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  gif::TGIFImage& Image() { return FImage; }
  std::recursive_mutex& Mutex() { return FMutex; }

  // The one slot of Frame, made on first request.
  std::shared_ptr<TFrameSlot> SlotOf(gif::TGIFFrame* Frame);
  // Empties the slot of a frame about to leave the list.
  void ForgetFrame(const gif::TGIFFrame* Frame);
  // Empties the slots of every frame no longer in the list (after the
  // optimizer, which only ever removes frames).
  void ForgetRemovedFrames();

  // The warnings received since the last call, a few of each kind
  // (tool::TWarningList), which then join Warnings.
  std::vector<tool::TWarningRecord> TakeNewWarnings();
  // Every warning taken so far.
  const std::vector<tool::TWarningRecord>& Warnings() const { return FWarnings; }
  // A warning the binding itself reports, such as an encode option that does
  // nothing.
  void AddWarning(const std::string& Message) { FPending.Add({"", Message, ""}); }

 private:
  gif::TGIFImage FImage;
  std::recursive_mutex FMutex;
  tool::TWarningList FPending;
  std::vector<tool::TWarningRecord> FWarnings;
  std::unordered_map<const gif::TGIFFrame*, std::weak_ptr<TFrameSlot>> FSlots;
};

using TDocumentPtr = std::shared_ptr<TDocument>;

// Holds a document's lock for a short call made with the GIL held; when
// another thread has the lock, waits for it with the GIL released.
class TDocumentLock {
 public:
  explicit TDocumentLock(TDocument& Document);

 private:
  std::unique_lock<std::recursive_mutex> FLock;
};

// A warning as a Python GIFWarning: message, where (the place in the file,
// "frame 3"; empty when none), repeats (how many more of its kind were only
// counted).
py::object WarningObject(const tool::TWarningRecord& Record);
// Raises each warning of Records as a Python warning of class GIFWarning.
void EmitWarnings(const std::vector<tool::TWarningRecord>& Records);

// Runs Work on Document with its lock held and, when ReleaseGil, the GIL
// released; then raises the warnings the work brought as Python warnings.
// An exception leaves the warnings in the document's list unraised.
template <class F>
auto WithDocument(TDocument& Document, bool ReleaseGil, F&& Work) {
  constexpr bool kVoid = std::is_void_v<decltype(Work())>;
  const auto run = [&] {
    if constexpr (kVoid) {
      Work();
      return std::monostate{};
    } else {
      return Work();
    }
  };
  std::optional<decltype(run())> result;
  std::vector<tool::TWarningRecord> warnings;
  {
    std::optional<py::gil_scoped_release> release;
    std::optional<TDocumentLock> short_lock;
    std::unique_lock<std::recursive_mutex> long_lock;
    if (ReleaseGil) {
      release.emplace();
      long_lock = std::unique_lock<std::recursive_mutex>(Document.Mutex());
    } else {
      short_lock.emplace(Document);
    }
    try {
      result.emplace(run());
    } catch (...) {
      Document.TakeNewWarnings();
      throw;
    }
    warnings = Document.TakeNewWarnings();
  }
  EmitWarnings(warnings);
  if constexpr (!kVoid) return std::move(*result);
}

// The errors (errors.cpp). GIFError and its subclasses, made once by
// RegisterErrors, which also installs the translation of the library's and
// the host's exceptions.
void RegisterErrors(py::module_& Module);
// Inside a catch handler of a failed load: raises FormatError (or the
// subclass the message calls for) for a library error; other exceptions
// are translated as everywhere.
[[noreturn]] void RaiseLoadError();
// An argument out of its range or of the wrong shape: ValueError.
class TArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A Python frame whose frame has left its document: FrameRemovedError.
class TFrameRemovedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Value when it lies in Low..High; otherwise throws TArgumentError naming
// What.
int32_t CheckRange(int64_t Value, int64_t Low, int64_t High, const char* What);
// The frame's graphic control extension, made when it has none.
gif::TGIFGraphicControlExtension& ControlOf(gif::TGIFFrame& Frame);

// The parts of the module (document.cpp, encode.cpp).
void RegisterDocument(py::module_& Module);
void RegisterEncode(py::module_& Module);

}  // namespace gifpy
