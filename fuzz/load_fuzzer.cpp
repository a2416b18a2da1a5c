// Loads a document (within the work budget of fuzz_support.h, or at the
// library's own limits as load_limits_fuzzer), renders every frame (exactly,
// or dithered when the input has an odd length), saves whatever loaded, and
// loads the saved bytes again: the second load must succeed and give no more
// frames.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gif/format/document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fuzz::TInputDeadline deadline;
  gif::TGIFImage image;
  fuzz::LimitWork(image);
  image.OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
  host::TMemoryStream input(std::vector<uint8_t>(Data, Data + Size));
  try {
    image.LoadFromStream(input);
  } catch (const host::Exception&) {
  }
  if (image.GetEmpty()) return 0;

  image.FDithering = Size % 2 == 1 ? gif::gdEnabled : gif::gdDisabled;
  for (int32_t i = 0; i < image.GetImages()->GetCount(); ++i) {
    gif::TGIFFrame* frame = image.GetImages()->GetFrame(i);
    try {
      frame->GetBitmap();
      frame->HasMask();
    } catch (const host::Exception&) {
      // A frame without any colors has no palette to render with.
    }
  }

  host::TMemoryStream saved;
  try {
    image.SaveToStream(saved);
  } catch (const host::Exception&) {
    // A frame whose pixels lie outside its color table cannot be written.
    return 0;
  }
  saved.SetPosition(0);
  gif::TGIFImage reloaded;
  reloaded.OnWarning = image.OnWarning;
  fuzz::LimitWork(reloaded);
  try {
    reloaded.LoadFromStream(saved);
  } catch (const host::EAbort&) {
    // As many frames as the first load kept: the budget ends this one too.
  }
  FUZZ_CHECK(reloaded.GetImages()->GetCount() <= image.GetImages()->GetCount());
  return 0;
}
