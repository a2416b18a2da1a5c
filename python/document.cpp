// Document and Frame: loading, saving, the properties, the frame list's
// primitives (the Python package wraps them as a mutable sequence), the
// composed frames and the optimizer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/format/text_extension.h"
#include "gif/optimize/animation_optimizer.h"
#include "gif/optimize/lossy.h"
#include "gif/render/frame_composer.h"
#include "platform/classes.h"
#include "python/binding.h"
#include "tools/encode_names.h"

namespace gifpy {

namespace {

// A Python Frame: the document, kept alive, and the frame's slot, empty once
// the frame has left the document.
struct TFrameView {
  TDocumentPtr document;
  std::shared_ptr<TFrameSlot> slot;
};

// Look the frame up again for each use, with the document's lock held, rather than keeping the
// reference: another thread may empty the slot as soon as the lock is free.
gif::TGIFFrame& frame_of(const TFrameView& View) {
  if (View.slot->frame == nullptr) throw TFrameRemovedError("the frame has left its document");
  return *View.slot->frame;
}

// The frame's pixels, colors or extensions changed: its cached bitmap and
// mask go, and the document and its composers hear of it.
void frame_changed(gif::TGIFFrame& Frame) {
  // The cached pictures go before Changed, so whatever reacts to the change cannot pick up a
  // bitmap or mask drawn from the old pixels.
  Frame.FreeBitmap();
  Frame.FreeMask();
  Frame.Changed();
}

// A color table as a numpy array of N x 3 bytes; None for an empty table.
py::object palette_array(const gif::TGIFColorMap& Map) {
  if (Map.GetCount() == 0) return py::none();
  py::array_t<uint8_t> colors({py::ssize_t(Map.GetCount()), py::ssize_t(3)});
  // The array gets its own copy of the colors, so writing to it in Python leaves the document as
  // it was; a palette changes through its setter.
  std::memcpy(colors.mutable_data(), Map.Data(), size_t(Map.GetCount()) * 3);
  return colors;
}

// Value (an N x 3 array of 1 to 256 colors, or None for none) into Map.
void set_palette(gif::TGIFColorMap& Map, const py::object& Value) {
  if (Value.is_none()) {
    Map.Clear();
    Map.Changed();
    return;
  }
  // ensure gives an empty object instead of throwing when Value cannot become an array, so that
  // case ends in the same TArgumentError as a wrong shape. c_style packs the colors one after
  // another, as the cast below needs.
  const auto colors = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(Value);
  // The number of dimensions is tested before shape(1), which would throw an error of its own for
  // a one-dimensional array.
  if (!colors || colors.ndim() != 2 || colors.shape(1) != 3 || colors.shape(0) < 1 || colors.shape(0) > 256)
    throw TArgumentError("a palette is an array of 1 to 256 colors of 3 bytes (N x 3)");
  // The cast below reads the N x 3 bytes as N colors, which holds only while a color is three
  // bytes without padding.
  static_assert(sizeof(gif::TGIFColor) == 3);
  Map.ImportColorMap(reinterpret_cast<const gif::TGIFColor*>(colors.data()), int32_t(colors.shape(0)));
}

// The pixels of Value, which must be Height x Width of values from 0 to 255.
py::array_t<uint8_t, py::array::c_style> index_array(const py::object& Value, int32_t Width, int32_t Height) {
  const py::array given = py::array::ensure(Value);
  if (!given) throw TArgumentError("indices must be an array");
  // The first axis is the rows: a frame 10 wide and 4 high takes an array of shape (4, 10).
  if (given.ndim() != 2 || given.shape(0) != Height || given.shape(1) != Width)
    throw TArgumentError("indices must have the frame's shape (" + std::to_string(Height) + ", " +
                         std::to_string(Width) + ")");
  // A uint8 array cannot hold a value outside 0 to 255, so it skips the test. Other types are
  // looked at as int64 first, since a cast straight to bytes would turn 256 into 0.
  if (!given.dtype().is(py::dtype::of<uint8_t>())) {
    const auto wide = py::array_t<int64_t, py::array::forcecast>::ensure(given);
    const int64_t* values = wide.data();
    for (py::ssize_t i = 0; i < wide.size(); ++i)
      if (values[i] < 0 || values[i] > 255) throw TArgumentError("indices must be from 0 to 255");
  }
  // The c_style result has its rows back to back, which set_indices counts on when it works out
  // where a row starts.
  return py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(given);
}

// Pixels must already have the frame's shape, as index_array ensures; nothing here checks it
// again.
void set_indices(gif::TGIFFrame& Frame, const py::array_t<uint8_t, py::array::c_style>& Pixels) {
  if (Frame.GetWidth() == 0 || Frame.GetHeight() == 0) return;
  // Row y of Pixels starts at byte y * width, so in a frame 10 wide row 3 starts at byte 30. The
  // frame's side goes through GetScanline and so assumes nothing about how its rows are stored.
  for (int32_t y = 0; y < Frame.GetHeight(); ++y)
    std::memcpy(Frame.GetScanline(y), Pixels.data() + size_t(y) * size_t(Frame.GetWidth()), size_t(Frame.GetWidth()));
  frame_changed(Frame);
}

void set_transparent_index(gif::TGIFFrame& Frame, const py::object& Value) {
  if (Value.is_none()) {
    // None clears just the flag: the index stays stored, and a frame without a control extension
    // is not given one for it.
    if (Frame.GetGraphicControlExtension() != nullptr) Frame.GetGraphicControlExtension()->SetTransparent(false);
  } else {
    gif::TGIFGraphicControlExtension& gce = ControlOf(Frame);
    // The range check throws before the flag is set, so an index of 256 does not make a frame
    // transparent.
    gce.SetTransparentColorIndex(uint8_t(CheckRange(Value.cast<int64_t>(), 0, 255, "transparent_index")));
    gce.SetTransparent(true);
  }
  frame_changed(Frame);
}

void set_disposal(gif::TGIFFrame& Frame, int64_t Value) {
  // Disposal has three bits in the format, hence 0 to 7. The undefined codes 4 to 7 are accepted
  // as well, so a value that the property's getter returned can be set again.
  ControlOf(Frame).SetDisposal(gif::TDisposalMethod(CheckRange(Value, 0, 7, "disposal")));
  frame_changed(Frame);
}

// The screen grows to cover Frame.
void cover(gif::TGIFImage& Image, const gif::TGIFFrame& Frame) {
  // The screen grows and does not shrink: a frame at left 30 with width 50 makes a 60 wide screen
  // 80 wide and leaves a 100 wide one alone. The setters and the Frame constructor cap left and
  // top so that these sums stay within 65535.
  if (Frame.GetLeft() + Frame.GetWidth() > Image.GetWidth()) Image.SetWidth(Frame.GetLeft() + Frame.GetWidth());
  if (Frame.GetTop() + Frame.GetHeight() > Image.GetHeight()) Image.SetHeight(Frame.GetTop() + Frame.GetHeight());
}

// A new frame at the end of Image, a copy of Source (its pixels with its
// active colors as its own table, and its extensions).
gif::TGIFFrame& add_copy(gif::TGIFImage& Image, gif::TGIFFrame& Source) {
  // An empty source has no pixels to copy, so the new frame takes its extensions alone and the
  // screen is left as it is.
  if (Source.GetEmpty())
    return gif::NewItem<gif::TGIFFrame>(
        &Image, [&](gif::TGIFFrame& Copy) { Copy.GetExtensions()->Assign(Source.GetExtensions()); });
  gif::TGIFFrame& copy = *Image.Add(&Source);
  cover(Image, copy);
  return copy;
}

// Turns a Python index into a list position; the caller holds the document's lock, since the count
// must still be right when the position is used. Negative values count from the end: with 5
// frames, -1 is 4 and -6 is out of range.
int32_t list_index(gif::TGIFImage& Image, int64_t Index, bool Insert) {
  const int64_t count = Image.GetImages()->GetCount();
  if (Index < 0) Index += count;
  // Inserting clamps as Python's list.insert does: with 5 frames, 9 becomes 5 (the end) and -9
  // becomes 0.
  if (Insert) return int32_t(std::clamp<int64_t>(Index, 0, count));
  if (Index < 0 || Index >= count) throw py::index_error("frame index out of range");
  return int32_t(Index);
}

// Copies Source into Target's list at Index (replacing the frame there when
// Replace), with both documents locked and the GIL released.
void put_frame(TDocument& Target, int64_t Index, const TFrameView& Source, bool Replace) {
  // Declared outside the block so that the warnings are raised after it, when the locks are free
  // and the GIL is held again; raising them runs Python code.
  std::vector<tool::TWarningRecord> warnings;
  {
    // The GIL goes before the locks are taken. Waiting for a document while holding it would block
    // a thread that has that document and needs the GIL to finish.
    py::gil_scoped_release release;
    std::unique_lock<std::recursive_mutex> target_lock(Target.Mutex(), std::defer_lock);
    std::unique_lock<std::recursive_mutex> source_lock(Source.document->Mutex(), std::defer_lock);
    // Within one document a single lock covers both sides and source_lock stays unused. With two,
    // std::lock takes them without deadlock even if another thread copies the opposite way at the
    // same moment.
    if (&Target == Source.document.get())
      target_lock.lock();
    else
      std::lock(target_lock, source_lock);
    gif::TGIFImage& image = Target.Image();
    try {
      gif::TGIFFrame& source = frame_of(Source);
      // The position is worked out before the copy is added, because the copy raises the count:
      // with 3 frames, -1 means 2 now but would mean 3 afterwards. A bad index also throws here,
      // while the list is still untouched.
      const int32_t at = list_index(image, Index, !Replace);
      add_copy(image, source);
      gif::TGIFImageList& frames = *image.GetImages();
      // The copy moves from the end to its place and pushes the later frames up by one. Replacing
      // frame 1 of 3: the copy is added at 3 and moves to 1, and the old frame, now at 2, is
      // deleted. As the old frame goes last, a frame may replace itself.
      frames.Move(frames.GetCount() - 1, at);
      if (Replace) {
        // The slot must be emptied before Delete, or Python objects of the old frame would go on
        // pointing at freed memory.
        Target.ForgetFrame(frames.GetFrame(at + 1));
        frames.Delete(at + 1);
      }
    } catch (...) {
      // After a failure the pending warnings still join the document's list, so that the next call
      // on it does not raise them as its own. WithDocument does the same.
      Target.TakeNewWarnings();
      throw;
    }
    warnings = Target.TakeNewWarnings();
  }
  EmitWarnings(warnings);
}

// The bytes of every comment, as its data sub-blocks hold them.
std::vector<std::string> comments_of(gif::TGIFImage& Image) {
  std::vector<std::string> comments;
  gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    gif::TGIFExtensionList& list = *frames.GetFrame(i)->GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j) {
      auto* comment = dynamic_cast<gif::TGIFCommentExtension*>(list.GetExtension(j));
      if (comment == nullptr) continue;
      // The comment is written out as it would be in a file and read back from there, which gives
      // its bytes unchanged, with no line splitting or text conversion.
      host::TMemoryStream stream;
      comment->SaveToStream(stream);
      const std::vector<uint8_t>& bytes = stream.Bytes();
      // The introducer and the label, then the sub-blocks up to the empty one.
      std::string text;
      // Each sub-block is a length byte and that many bytes of data. For 21 FE 03 61 62 63 00 the
      // walk starts at 2, appends the three bytes "abc", steps to 6 and stops at the zero. The min
      // keeps a length that runs past the end from reading beyond the buffer.
      for (size_t at = 2; at < bytes.size() && bytes[at] != 0; at += size_t(bytes[at]) + 1)
        text.append(reinterpret_cast<const char*>(&bytes[at + 1]), std::min<size_t>(bytes[at], bytes.size() - at - 1));
      comments.push_back(std::move(text));
    }
  }
  return comments;
}

void set_loop(gif::TGIFImage& Image, const py::object& Value) {
  gif::TGIFImageList& frames = *Image.GetImages();
  const auto is_loop = [](const gif::TGIFItem& Item) {
    return dynamic_cast<const gif::TGIFAppExtNSLoop*>(&Item) != nullptr;
  };
  if (Value.is_none()) {
    // The loop extensions of every frame are deleted, not just the first one: a second one left
    // behind would be what FirstLoopExtension finds next, and the document would still loop.
    for (int32_t i = 0; i < frames.GetCount(); ++i) frames.GetFrame(i)->GetExtensions()->DeleteWhere(is_loop);
  } else {
    const int32_t loops = CheckRange(Value.cast<int64_t>(), 0, 65535, "loop");
    // The loop count is stored in an extension, and extensions belong to frames, so there is
    // nowhere to put it without one. Setting None on such a document is fine and does nothing to
    // the list.
    if (frames.GetCount() == 0) throw TArgumentError("a document without frames has no loop count");
    // The search returns a pointer to const, but Image itself is not const here, so writing
    // through it is allowed.
    auto* given = const_cast<gif::TGIFAppExtNSLoop*>(gif::FirstLoopExtension(Image));
    if (given == nullptr) {
      gif::TGIFFrame& first = *frames.GetFrame(0);
      given = &gif::NewItem<gif::TGIFAppExtNSLoop>(&first);
      // A new loop extension goes to the front of the first frame's list, ahead of that frame's
      // other extensions such as its graphic control extension.
      first.GetExtensions()->Move(first.GetExtensions()->IndexOf(given), 0);
    }
    given->SetLoops(uint16_t(loops));
  }
  Image.FramesChanged();
}

// Loads Data (bytes, bytearray, memoryview) into a new document.
TDocumentPtr load(const py::buffer& Data) {
  const py::buffer_info info = Data.request();
  // An empty buffer passes whatever its number of dimensions. size counts elements, so the length
  // in bytes is size * itemsize: 10 elements of 2 bytes make 20.
  if (info.ndim != 1 && info.size * info.itemsize != 0)
    throw TArgumentError("load takes bytes or a one-dimensional buffer");
  // The bytes are copied while the GIL is held, because the load below runs without it and other
  // Python threads could change a bytearray meanwhile.
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(info.ptr),
                             static_cast<const uint8_t*>(info.ptr) + info.size * info.itemsize);
  auto document = std::make_shared<TDocument>();
  try {
    py::gil_scoped_release release;
    const std::lock_guard<std::recursive_mutex> lock(document->Mutex());
    host::TMemoryStream stream(std::move(bytes));
    document->Image().LoadFromStream(stream);
  } catch (...) {
    // Leaving the try block has already freed the lock and taken the GIL back, so Python errors
    // can be raised here.
    RaiseLoadError();
  }
  EmitWarnings(document->TakeNewWarnings());
  return document;
}

// Every frame one pass shows, composed into RGBA arrays; a change of the
// document's frames starts the pass again.
class TComposedFrames {
 public:
  explicit TComposedFrames(TDocumentPtr Document) : FDocument(std::move(Document)) {
    // The composer joins the document's observers when it is made, so that happens under the lock,
    // as its removal does in the destructor.
    WithDocument(*FDocument, false, [&] {
      FComposer = std::make_unique<gif::TGIFFrameComposer>(FDocument->Image(), gif::poRGBA);
      // Four bytes for each pixel of the screen: 320 x 200 takes 256000. The buffer starts as
      // transparent black and is kept from one frame to the next.
      FBuffer.assign(size_t(FComposer->GetWidth()) * size_t(FComposer->GetHeight()) * 4, 0);
    });
  }
  TComposedFrames(const TComposedFrames&) = delete;
  TComposedFrames& operator=(const TComposedFrames&) = delete;
  // The composer leaves its document's observers under the document's lock.
  ~TComposedFrames() {
    const TDocumentLock lock(*FDocument);
    // Reset by hand, because members are destroyed after this body ends, when the lock is already
    // free.
    FComposer.reset();
  }

  // The next frame, or None at the end of the pass.
  py::object Next() {
    // The array is made and its pointer taken before WithDocument releases the GIL; the work below
    // touches plain memory and no Python object.
    py::array_t<uint8_t> frame(
        {py::ssize_t(FComposer->GetHeight()), py::ssize_t(FComposer->GetWidth()), py::ssize_t(4)});
    uint8_t* out = frame.mutable_data();
    const bool composed = WithDocument(*FDocument, true, [&] {
      // The second argument is the distance between rows in bytes, 1280 for a screen 320 wide.
      if (!FComposer->ComposeNextFrame(FBuffer.data(), ptrdiff_t(FComposer->GetWidth()) * 4)) return false;
      // The caller gets a copy in an array of its own, so a frame kept from an earlier step does
      // not change when the next one is composed.
      std::memcpy(out, FBuffer.data(), FBuffer.size());
      return true;
    });
    if (!composed) return py::none();
    return frame;
  }

 private:
  TDocumentPtr FDocument;
  std::unique_ptr<gif::TGIFFrameComposer> FComposer;
  std::vector<uint8_t> FBuffer;
};

py::object composed_frame(const TDocumentPtr& Document, int64_t Index) {
  TDocument& document = *Document;
  if (Index < 0) {
    const int64_t shown = WithDocument(document, false, [&] {
      int64_t count = 0;
      const gif::TGIFImageList& frames = *document.Image().GetImages();
      // Empty frames are not shown by a pass, so they do not count for a negative index: with 5
      // frames of which one is empty, -1 becomes 3 and -5 is out of range.
      for (int32_t i = 0; i < frames.GetCount(); ++i) count += frames.GetFrame(i)->GetEmpty() ? 0 : 1;
      return count;
    });
    Index += shown;
    if (Index < 0) throw py::index_error("composed frame index out of range");
  }
  TComposedFrames frames(Document);
  py::object frame = py::none();
  // A frame can build on the ones before it, so the pass runs from the start: asking for frame 20
  // composes 21. A loop over composed() is much cheaper than calling this for each index.
  for (int64_t i = 0; i <= Index; ++i) {
    frame = frames.Next();
    if (frame.is_none()) throw py::index_error("composed frame index out of range");
  }
  return frame;
}

// Document.optimize: the phases named (a True or False for any of them), or
// the animation optimizer.
py::object optimize(TDocument& Self, const py::object& Crop, const py::object& Merge, const py::object& Cleanup,
                    const py::object& Colormap, bool KeepMetadata, int64_t Lossy, int64_t Colors,
                    const std::string& Dither) {
  gif::TGIFAnimationOptimizeSettings settings;
  settings.keep_metadata = KeepMetadata;
  // The settings are checked before the document is touched, so a bad argument leaves it as it
  // was.
  settings.lossy = CheckRange(Lossy, 0, gif::GIFMaxLossy, "lossy");
  // 0 stands for no color limit and passes by the range check; 1 is refused, as the smallest limit
  // is 2.
  settings.colors = Colors == 0 ? 0 : CheckRange(Colors, 2, 256, "colors");
  const auto* dither = tool::FindNamed(tool::kDitherModes, Dither);
  // auto chooses for pictures that encode reduces, not for an animation.
  if (dither == nullptr || !dither->has_value())
    throw TArgumentError("invalid dither '" + Dither +
                         "' (one of nearest, floyd-steinberg, stucki, sierra, jajuni, steve-arche, burkes)");
  // The first star reaches the table's entry and the second its mode; the test above has made sure
  // that both exist.
  settings.dither = **dither;

  gif::TGIFOptimizeOptions phases;
  bool named = false;
  for (const auto& [given, phase] : {std::pair{&Crop, gif::ooCrop}, std::pair{&Merge, gif::ooMerge},
                                     std::pair{&Cleanup, gif::ooCleanup}, std::pair{&Colormap, gif::ooColorMap}}) {
    // None and False differ: None leaves the phase unnamed, while False names it without running
    // it. So crop=False alone takes the path of named phases with none included, and the animation
    // optimizer does not run.
    if (given->is_none()) continue;
    named = true;
    if (given->cast<bool>()) phases.Include(phase);
  }
  if (named) {
    if (settings.lossy != 0 || settings.colors != 0)
      throw TArgumentError("lossy and colors need the animation optimizer: name no phase with them");
    if (KeepMetadata) phases.Include(gif::ooKeepMetadata);
    WithDocument(Self, true, [&] {
      Self.Image().Optimize(phases, gif::rmNone, gif::dmNearest, 8);
      // Done under the same lock as the optimizer, so no other thread can reach a deleted frame
      // through a slot that is still filled.
      Self.ForgetRemovedFrames();
    });
    return py::none();
  }
  const gif::TGIFAnimationOptimizeResult result = WithDocument(Self, true, [&] {
    const gif::TGIFAnimationOptimizeResult done = gif::OptimizeAnimation(Self.Image(), settings);
    Self.ForgetRemovedFrames();
    return done;
  });
  // The dict is built out here because making Python objects needs the GIL, which the optimizer
  // ran without.
  py::dict outcome;
  outcome["changed"] = result.changed;
  outcome["bytes_before"] = result.bytes_before;
  outcome["bytes_after"] = result.bytes_after;
  return outcome;
}

}  // namespace

// Setters use this, and so may add an extension to a frame. The property getters ask the frame
// directly and report a default instead, so reading a property does not change what is saved.
gif::TGIFGraphicControlExtension& ControlOf(gif::TGIFFrame& Frame) {
  gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension();
  return gce != nullptr ? *gce : gif::NewItem<gif::TGIFGraphicControlExtension>(&Frame);
}

TDocument::TDocument() {
  // The handler may run while the GIL is released, so it just queues the warning and leaves
  // raising it to WithDocument or put_frame. It keeps a pointer to this object, which is sound
  // because a TDocument cannot be copied.
  FImage.OnWarning = [this](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    FPending.Add({Sender != nullptr ? Sender->ClassName() : "", Message, tool::WarningPlace(FImage, Sender)});
  };
}

std::shared_ptr<TFrameSlot> TDocument::SlotOf(gif::TGIFFrame* Frame) {
  // The map holds weak pointers, so a slot goes away with the last Python object that uses it. A
  // new entry and an expired one both lock to null and get a fresh slot; otherwise the existing
  // one is shared, which is what makes two Frame objects of one frame equal.
  std::weak_ptr<TFrameSlot>& entry = FSlots[Frame];
  std::shared_ptr<TFrameSlot> slot = entry.lock();
  if (!slot) {
    slot = std::make_shared<TFrameSlot>(TFrameSlot{Frame});
    entry = slot;
  }
  return slot;
}

void TDocument::ForgetFrame(const gif::TGIFFrame* Frame) {
  const auto found = FSlots.find(Frame);
  if (found == FSlots.end()) return;
  if (const std::shared_ptr<TFrameSlot> slot = found->second.lock()) slot->frame = nullptr;
  // The entry must go too: a frame made later may get the same address, and would otherwise be
  // handed the emptied slot.
  FSlots.erase(found);
}

void TDocument::ForgetRemovedFrames() {
  std::unordered_set<const gif::TGIFFrame*> present;
  const gif::TGIFImageList& frames = *FImage.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) present.insert(frames.GetFrame(i));
  // The stored pointers may belong to frames already freed, so they are compared by address and
  // not followed.
  std::erase_if(FSlots, [&](const auto& Entry) {
    if (present.contains(Entry.first)) return false;
    if (const std::shared_ptr<TFrameSlot> slot = Entry.second.lock()) slot->frame = nullptr;
    return true;
  });
}

std::vector<tool::TWarningRecord> TDocument::TakeNewWarnings() {
  std::vector<tool::TWarningRecord> records = FPending.Records();
  // A fresh list also restarts the count of repeats, so what a later call reports covers its own
  // warnings alone.
  FPending = tool::TWarningList();
  FWarnings.insert(FWarnings.end(), records.begin(), records.end());
  return records;
}

TDocumentLock::TDocumentLock(TDocument& Document) : FLock(Document.Mutex(), std::defer_lock) {
  // A free lock is taken at once without giving up the GIL, which is the usual case for these
  // short calls.
  if (FLock.try_lock()) return;
  // The thread that holds the lock may need the GIL before it can let go, so waiting with it held
  // could block both for good. The GIL comes back when this function returns.
  const py::gil_scoped_release release;
  FLock.lock();
}

void RegisterDocument(py::module_& Module) {
  Module.def(
      "lossy_bound", [](int64_t Lossy) { return gif::LossyBound(CheckRange(Lossy, 0, gif::GIFMaxLossy, "lossy")); },
      py::arg("lossy"),
      "The largest distance (Euclidean over red, green and blue, rounded up) that optimize(lossy=...) lets a "
      "composed pixel move from the original's.");
  py::enum_<gif::TDisposalMethod>(Module, "Disposal", "What happens to a frame's area before the next frame")
      .value("NONE", gif::dmNone, "unspecified: the frame stays")
      .value("KEEP", gif::dmNoDisposal, "the frame stays")
      .value("BACKGROUND", gif::dmBackground, "the frame's area is cleared")
      .value("PREVIOUS", gif::dmPrevious, "the picture from before the frame comes back");

  // Document and Frame are both declared before their methods, since the methods of each return
  // the other, and pybind11 writes the Python type names into a signature when the method is
  // defined.
  py::class_<TDocument, TDocumentPtr> document(Module, "Document", "A GIF document: its screen, colors and frames.");
  py::class_<TFrameView> frame(Module, "Frame", "One frame of a document (or of a frame made on its own).");
  py::class_<TComposedFrames>(Module, "ComposedFrames", "An iterator over the frames one pass shows, as RGBA arrays")
      .def("__iter__", [](py::object Self) { return Self; })
      .def("__next__", [](TComposedFrames& Self) {
        py::object next = Self.Next();
        if (next.is_none()) throw py::stop_iteration();
        return next;
      });

  // For short calls, whose work may make Python objects and so keeps the GIL. Long work such as
  // saving and optimizing calls WithDocument with true instead and must not touch Python objects.
  const auto with = [](TDocument& Document, auto Work) { return WithDocument(Document, false, Work); };

  document
      .def(py::init([](int64_t Width, int64_t Height) {
             // No lock is needed yet: nothing else can refer to the document before it is
             // returned.
             auto made = std::make_shared<TDocument>();
             made->Image().SetWidth(CheckRange(Width, 0, 65535, "width"));
             made->Image().SetHeight(CheckRange(Height, 0, 65535, "height"));
             return made;
           }),
           py::arg("width") = 0, py::arg("height") = 0)
      .def_static("_load", &load, py::arg("data"))
      .def("to_bytes",
           [](TDocument& Self) {
             const std::vector<uint8_t> bytes = WithDocument(Self, true, [&] {
               host::TMemoryStream stream;
               Self.Image().SaveToStream(stream);
               return stream.Bytes();
             });
             // The Python object is made after the GIL is back, from bytes that belong to this
             // call and need no lock.
             return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
           })
      .def("_save_file",
           [](TDocument& Self, const std::string& Path) {
             WithDocument(Self, true, [&] { Self.Image().SaveToFile(Path); });
           })
      .def_property(
          "width", [with](TDocument& Self) { return with(Self, [&] { return Self.Image().GetWidth(); }); },
          [with](TDocument& Self, int64_t Value) {
            with(Self, [&] { Self.Image().SetWidth(CheckRange(Value, 0, 65535, "width")); });
          })
      .def_property(
          "height", [with](TDocument& Self) { return with(Self, [&] { return Self.Image().GetHeight(); }); },
          [with](TDocument& Self, int64_t Value) {
            with(Self, [&] { Self.Image().SetHeight(CheckRange(Value, 0, 65535, "height")); });
          })
      .def_property(
          "loop",
          [with](TDocument& Self) {
            return with(Self, [&]() -> py::object {
              const gif::TGIFAppExtNSLoop* loop = gif::FirstLoopExtension(Self.Image());
              if (loop == nullptr) return py::none();
              return py::int_(loop->GetLoops());
            });
          },
          [with](TDocument& Self, const py::object& Value) { with(Self, [&] { set_loop(Self.Image(), Value); }); })
      .def_property(
          "background_index",
          [with](TDocument& Self) {
            return with(Self, [&] { return int(Self.Image().GetHeader()->GetBackgroundColorIndex()); });
          },
          [with](TDocument& Self, int64_t Value) {
            with(Self, [&] {
              Self.Image().GetHeader()->SetBackgroundColorIndex(uint8_t(CheckRange(Value, 0, 255, "background_index")));
              Self.Image().FramesChanged();
            });
          })
      .def_property(
          "global_palette",
          [with](TDocument& Self) { return with(Self, [&] { return palette_array(*Self.Image().GetColorMap()); }); },
          [with](TDocument& Self, const py::object& Value) {
            with(Self, [&] { set_palette(*Self.Image().GetColorMap(), Value); });
          })
      .def_property_readonly(
          "version",
          [with](TDocument& Self) {
            return with(Self, [&] { return std::string(Self.Image().GetVersion() == gif::gv87a ? "87a" : "89a"); });
          })
      .def_property_readonly("comments",
                             [with](TDocument& Self) {
                               const std::vector<std::string> texts =
                                   with(Self, [&] { return comments_of(Self.Image()); });
                               py::list comments;
                               // Comments come as bytes, not str, because nothing here knows their
                               // encoding.
                               for (const std::string& text : texts) comments.append(py::bytes(text));
                               return comments;
                             })
      .def_property_readonly("warnings",
                             [with](TDocument& Self) {
                               py::list warnings;
                               // The list is copied under the lock, since another thread may add
                               // to it while the Python objects are being made.
                               const std::vector<tool::TWarningRecord> records =
                                   with(Self, [&] { return Self.Warnings(); });
                               for (const tool::TWarningRecord& record : records)
                                 warnings.append(WarningObject(record));
                               return warnings;
                             })
      .def("__len__",
           [with](TDocument& Self) { return with(Self, [&] { return Self.Image().GetImages()->GetCount(); }); })
      .def("_frame",
           [with](const TDocumentPtr& Self, int64_t Index) {
             return with(*Self, [&] {
               gif::TGIFImage& image = Self->Image();
               // The view takes a share of the document, so a Frame keeps its document alive even
               // after the Python Document is gone.
               return TFrameView{Self, Self->SlotOf(image.GetImages()->GetFrame(list_index(image, Index, false)))};
             });
           })
      .def("_delete",
           [with](TDocument& Self, int64_t Index) {
             with(Self, [&] {
               gif::TGIFImageList& frames = *Self.Image().GetImages();
               const int32_t at = list_index(Self.Image(), Index, false);
               // As in put_frame, the slot is emptied while the frame still exists.
               Self.ForgetFrame(frames.GetFrame(at));
               frames.Delete(at);
             });
           })
      .def("_move",
           [with](TDocument& Self, int64_t From, int64_t To) {
             with(Self, [&] {
               gif::TGIFImage& image = Self.Image();
               // Both positions refer to the list before the move: with 4 frames, moving -1 to 0
               // takes frame 3 to the front. Slots go by the frame's address, so Frame objects
               // follow it.
               image.GetImages()->Move(list_index(image, From, false), list_index(image, To, false));
             });
           })
      .def("_insert",
           [](TDocument& Self, int64_t Index, const TFrameView& Source) { put_frame(Self, Index, Source, false); })
      .def("_replace",
           [](TDocument& Self, int64_t Index, const TFrameView& Source) { put_frame(Self, Index, Source, true); })
      .def(
          "composed", [](const TDocumentPtr& Self) { return std::make_unique<TComposedFrames>(Self); },
          "The frames one pass of the animation shows, each an H x W x 4 RGBA array of the logical screen.")
      .def("composed_frame", &composed_frame, py::arg("n"),
           "The n-th frame composed() gives (composing the ones before it too).")
      .def("optimize", &optimize, py::kw_only(), py::arg("crop") = py::none(), py::arg("merge") = py::none(),
           py::arg("cleanup") = py::none(), py::arg("colormap") = py::none(), py::arg("keep_metadata") = false,
           py::arg("lossy") = 0, py::arg("colors") = 0, py::arg("dither") = "nearest",
           "Rewrites the document so that it saves smaller and shows the same animation (with lossy or colors, "
           "one close to it). Without a phase named, every frame is rebuilt from what the animation shows, as "
           "`gifsmith optimize` does, and a dict of changed, bytes_before and bytes_after comes back; naming "
           "crop, merge, cleanup or colormap runs those phases alone, and returns None.")
      .def(
          "close",
          [](TDocument& Self) {
            WithDocument(Self, true, [&] {
              Self.Image().NewImage();
              // The frames are gone from the list by now, so this empties their slots.
              Self.ForgetRemovedFrames();
            });
          },
          "Frees the frames; Frame objects of them raise FrameRemovedError from then on.");

  const auto on_frame = [](const TFrameView& View, auto Work) {
    // The frame is looked up inside the locked work, so it cannot leave the document between the
    // check and the use.
    return WithDocument(*View.document, false, [&] { return Work(frame_of(View)); });
  };
  frame
      .def(py::init([](const py::object& Indices, const py::object& Palette, int64_t Left, int64_t Top, int64_t DelayCs,
                       int64_t Disposal, const py::object& TransparentIndex, bool Interlaced) {
             const py::array given = py::array::ensure(Indices);
             if (!given || given.ndim() != 2) throw TArgumentError("indices must be a two-dimensional array");
             const int32_t height = CheckRange(given.shape(0), 1, 65535, "the height");
             const int32_t width = CheckRange(given.shape(1), 1, 65535, "the width");
             // The right edge must fit in 16 bits: a frame 100 wide can start at 65435 at most.
             const int32_t left = CheckRange(Left, 0, 65535 - width, "left");
             const int32_t top = CheckRange(Top, 0, 65535 - height, "top");
             const auto pixels = index_array(Indices, width, height);
             // A frame made in Python lives in a small document of its own, and inserting it
             // elsewhere copies it. So a Frame has the same shape behind it wherever it came from.
             auto document = std::make_shared<TDocument>();
             return WithDocument(*document, false, [&] {
               gif::TGIFImage& image = document->Image();
               gif::TGIFFrame& made = gif::NewItem<gif::TGIFFrame>(&image);
               // The bounds come before the pixels, because set_indices copies as many rows and
               // columns as the frame has.
               made.DoSetBounds(left, top, width, height);
               cover(image, made);
               set_palette(*made.GetColorMap(), Palette);
               set_indices(made, pixels);
               // This adds the control extension, so disposal and transparency below find it and a
               // frame made here has one even with default values.
               ControlOf(made).SetDelay(uint16_t(CheckRange(DelayCs, 0, 65535, "delay_cs")));
               set_disposal(made, Disposal);
               set_transparent_index(made, TransparentIndex);
               made.SetInterlaced(Interlaced);
               return TFrameView{document, document->SlotOf(&made)};
             });
           }),
           py::arg("indices"), py::kw_only(), py::arg("palette") = py::none(), py::arg("left") = 0, py::arg("top") = 0,
           py::arg("delay_cs") = 0, py::arg("disposal") = int64_t(gif::dmNone),
           py::arg("transparent_index") = py::none(), py::arg("interlaced") = false)
      .def(
          "copy",
          [](const TFrameView& Self) {
            auto document = std::make_shared<TDocument>();
            // The source is the one locked; the new document is not yet known to another thread.
            // The work makes no Python object, so it can run without the GIL.
            return WithDocument(*Self.document, true, [&] {
              gif::TGIFFrame& copy = add_copy(document->Image(), frame_of(Self));
              // Warnings from the copying go to the new document's list now, so that its first use
              // does not raise them.
              document->TakeNewWarnings();
              return TFrameView{document, document->SlotOf(&copy)};
            });
          },
          "A frame of its own with this one's pixels, the colors it draws with and its extensions.")
      .def_property_readonly("document", [](const TFrameView& Self) { return Self.document; })
      .def_property_readonly(
          "index",
          [on_frame](const TFrameView& Self) {
            // Searched for at each read, so the index stays right after frames are inserted, moved
            // or deleted.
            return on_frame(Self, [&](gif::TGIFFrame& F) { return Self.document->Image().GetImages()->IndexOf(&F); });
          })
      .def_property(
          "left",
          [on_frame](const TFrameView& Self) { return on_frame(Self, [](gif::TGIFFrame& F) { return F.GetLeft(); }); },
          [on_frame](const TFrameView& Self, int64_t Value) {
            on_frame(Self, [&](gif::TGIFFrame& F) {
              F.SetLeft(CheckRange(Value, 0, 65535 - F.GetWidth(), "left"));
              cover(Self.document->Image(), F);
            });
          })
      .def_property(
          "top",
          [on_frame](const TFrameView& Self) { return on_frame(Self, [](gif::TGIFFrame& F) { return F.GetTop(); }); },
          [on_frame](const TFrameView& Self, int64_t Value) {
            on_frame(Self, [&](gif::TGIFFrame& F) {
              F.SetTop(CheckRange(Value, 0, 65535 - F.GetHeight(), "top"));
              cover(Self.document->Image(), F);
            });
          })
      .def_property_readonly(
          "width",
          [on_frame](const TFrameView& Self) { return on_frame(Self, [](gif::TGIFFrame& F) { return F.GetWidth(); }); })
      .def_property_readonly("height",
                             [on_frame](const TFrameView& Self) {
                               return on_frame(Self, [](gif::TGIFFrame& F) { return F.GetHeight(); });
                             })
      .def_property(
          "delay_cs",
          [on_frame](const TFrameView& Self) {
            return on_frame(Self, [](gif::TGIFFrame& F) {
              const gif::TGIFGraphicControlExtension* gce = F.GetGraphicControlExtension();
              return gce != nullptr ? int(gce->GetDelay()) : 0;
            });
          },
          [on_frame](const TFrameView& Self, int64_t Value) {
            on_frame(Self, [&](gif::TGIFFrame& F) {
              ControlOf(F).SetDelay(uint16_t(CheckRange(Value, 0, 65535, "delay_cs")));
              frame_changed(F);
            });
          })
      .def_property(
          "disposal",
          [on_frame](const TFrameView& Self) {
            const int disposal = on_frame(Self, [](gif::TGIFFrame& F) {
              const gif::TGIFGraphicControlExtension* gce = F.GetGraphicControlExtension();
              return gce != nullptr ? int(gce->GetDisposal()) : 0;
            });
            // The codes the format leaves undefined (4 to 7) come as numbers.
            if (disposal > gif::dmPrevious) return py::object(py::int_(disposal));
            // The defined codes come as Disposal members, and a frame without a control extension
            // gives 0, which is Disposal.NONE.
            return py::cast(gif::TDisposalMethod(disposal));
          },
          [on_frame](const TFrameView& Self, int64_t Value) {
            on_frame(Self, [&](gif::TGIFFrame& F) { set_disposal(F, Value); });
          })
      .def_property(
          "transparent_index",
          [on_frame](const TFrameView& Self) {
            return on_frame(Self, [](gif::TGIFFrame& F) -> py::object {
              const gif::TGIFGraphicControlExtension* gce = F.GetGraphicControlExtension();
              // An index that is stored while the flag is off has no effect, so it reads as None.
              if (gce == nullptr || !gce->GetTransparent()) return py::none();
              return py::int_(gce->GetTransparentColorIndex());
            });
          },
          [on_frame](const TFrameView& Self, const py::object& Value) {
            on_frame(Self, [&](gif::TGIFFrame& F) { set_transparent_index(F, Value); });
          })
      .def_property(
          "palette",
          [on_frame](const TFrameView& Self) {
            return on_frame(Self, [](gif::TGIFFrame& F) { return palette_array(*F.GetColorMap()); });
          },
          [on_frame](const TFrameView& Self, const py::object& Value) {
            on_frame(Self, [&](gif::TGIFFrame& F) {
              set_palette(*F.GetColorMap(), Value);
              // The frame's cached bitmap was drawn with the old colors, so it must go even though
              // the pixels are the same.
              frame_changed(F);
            });
          })
      .def_property_readonly("active_palette",
                             [on_frame](const TFrameView& Self) {
                               return on_frame(Self,
                                               [](gif::TGIFFrame& F) { return palette_array(*F.GetActiveColorMap()); });
                             })
      .def_property(
          "interlaced",
          [on_frame](const TFrameView& Self) {
            return on_frame(Self, [](gif::TGIFFrame& F) { return F.GetInterlaced(); });
          },
          [on_frame](const TFrameView& Self, bool Value) {
            on_frame(Self, [&](gif::TGIFFrame& F) { F.SetInterlaced(Value); });
          })
      .def_property(
          "indices",
          [on_frame](const TFrameView& Self) {
            return on_frame(Self, [](gif::TGIFFrame& F) {
              py::array_t<uint8_t> pixels({py::ssize_t(F.GetHeight()), py::ssize_t(F.GetWidth())});
              const size_t size = size_t(F.GetWidth()) * size_t(F.GetHeight());
              // A new numpy array is not cleared, so an empty frame fills it with zeros and its
              // data pointer is not read.
              if (F.GetEmpty())
                std::memset(pixels.mutable_data(), 0, size);
              else
                std::memcpy(pixels.mutable_data(), F.GetData(), size);
              return pixels;
            });
          },
          [on_frame](const TFrameView& Self, const py::object& Value) {
            // The shape is read under the same lock as the copy, so the frame cannot change size
            // between the check and the writing.
            on_frame(Self, [&](gif::TGIFFrame& F) { set_indices(F, index_array(Value, F.GetWidth(), F.GetHeight())); });
          })
      .def("__eq__",
           [](const TFrameView& Self, const py::object& Other) {
             // Two Frame objects are equal when they share a slot. Removing the frame empties the
             // slot but keeps its address, so equality and the hash stay the same, and a Frame
             // used as a dict key can still be found.
             return py::isinstance<TFrameView>(Other) && Other.cast<const TFrameView&>().slot == Self.slot;
           })
      .def("__hash__", [](const TFrameView& Self) { return std::hash<const void*>()(Self.slot.get()); });
}

}  // namespace gifpy
