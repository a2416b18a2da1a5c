#include "support/reference_lzw.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "gif/format/error.h"
#include "gif/format/messages.h"

namespace gif_test {

using namespace gif;
using namespace host;

namespace {

struct reference_decoder {
  TGIFBitReader& Reader;
  const TLZWDecodeTarget& Target;
  int32_t InitialBitsPerCode = 0, BitsPerCode = 0, ClearCode = 0, EOFCode = 0;
  int32_t MaxCode = 0, MaxCodeSize = 0, FirstCode = 0, OldCode = 0;
  bool DoClear = true;
  std::array<int32_t, TableSize> Prefix{}, Suffix{};
  std::array<int32_t, StackSize> Stack{};
  int32_t Source = 0;  // stack height

  void Push(int32_t Value) {
    if (Source >= StackSize) Error(sInvalidData);
    Stack[size_t(Source++)] = Value;
  }

  int32_t NextLZW() {
    int32_t Code;
    if (DoClear) {
      DoClear = false;
      Code = ClearCode;
    } else {
      Code = Reader.ReadBits(BitsPerCode);
    }
    if (Code < 0) return Code;
    if (Code == ClearCode) {
      for (int32_t i = 0; i < TableSize; ++i) {
        Prefix[size_t(i)] = 0;
        Suffix[size_t(i)] = i < ClearCode ? i : 0;
      }
      BitsPerCode = InitialBitsPerCode + 1;
      MaxCodeSize = 2 * ClearCode;
      MaxCode = ClearCode + 2;
      Source = 0;
      do {
        FirstCode = Reader.ReadBits(BitsPerCode);
      } while (FirstCode == ClearCode);
      OldCode = FirstCode;
      return FirstCode;
    }
    if (Code == EOFCode) return -1;
    const int32_t InCode = Code;
    if (Code >= MaxCode) {
      Push(FirstCode);
      Code = OldCode;
    }
    if (Code >= TableSize) {
      if (Target.warning) Target.warning(Target.sender, gsWarning, sInvalidData);
      return -1;
    }
    while (Code >= ClearCode) {
      Push(Suffix[size_t(Code)]);
      if (Prefix[size_t(Code)] == Code) Error(sDecodeCircular);
      Code = Prefix[size_t(Code)];
    }
    FirstCode = Suffix[size_t(Code)];
    Push(FirstCode);
    if (MaxCode <= GIFCodeMax) {
      Prefix[size_t(MaxCode)] = OldCode;
      Suffix[size_t(MaxCode)] = FirstCode;
      ++MaxCode;
      if (MaxCode >= MaxCodeSize && MaxCodeSize <= GIFCodeMax) {
        MaxCodeSize *= 2;
        ++BitsPerCode;
      }
    }
    OldCode = InCode;
    return Stack[size_t(--Source)];
  }

  int32_t ReadLZW() { return Source > 0 ? Stack[size_t(--Source)] : NextLZW(); }
};

uint8_t percent(TStream& Stream) {
  const int64_t size = Stream.GetSize();
  return uint8_t((Stream.GetPosition() * 100 + size / 2) / size);
}

}  // namespace

void ReferenceDecompressLZW(TStream& Stream, const TLZWDecodeTarget& Target) {
  uint8_t size = 0;
  if (Stream.Read(&size, 1) != 1) {
    Target.warning(Target.sender, gsWarning, sOutOfData);
    return;
  }
  if (size > GIFCodeBits) {
    Target.warning(Target.sender, gsWarning, sInvalidData);
    return;
  }
  uint8_t* const data = Target.allocate();
  const int64_t width = Target.width, height = Target.height;
  if (data != nullptr) std::memset(data, Target.fill, size_t(width * height));
  TGIFBitReader reader(Stream);
  reader.FOnWarning = Target.warning;
  reference_decoder dec{reader, Target};
  dec.InitialBitsPerCode = size;
  dec.BitsPerCode = size + 1;
  dec.ClearCode = 1 << size;
  dec.EOFCode = dec.ClearCode + 1;
  dec.MaxCodeSize = 2 * dec.ClearCode;
  dec.MaxCode = dec.ClearCode + 2;
  const auto progress = [&] {
    if (Target.progress) Target.progress(percent(Stream));
  };
  if (data != nullptr) {
    int32_t PixelCount = 10000;
    if (!Target.interlaced) {
      for (int64_t i = 0; i < width * height; ++i) {
        const int32_t pixel = dec.ReadLZW();
        if (pixel < 0) break;
        data[i] = uint8_t(pixel);
        if (--PixelCount < 0) {
          progress();
          PixelCount = 10000;
        }
      }
    } else {
      int64_t YPos = 0, Pass = 0, Step = 8;
      bool ended = false;
      for (int64_t row = 0; row < height && !ended; ++row) {
        for (int64_t x = 0; x < width; ++x) {
          const int32_t pixel = dec.ReadLZW();
          if (pixel < 0) {
            ended = true;
            break;
          }
          data[YPos * width + x] = uint8_t(pixel);
        }
        if (ended) break;
        YPos += Step;
        while (YPos >= height) {
          if (Pass > 0) Step /= 2;
          ++Pass;
          YPos = Step / 2;
        }
        PixelCount -= int32_t(width);
        if (PixelCount <= 0) {
          progress();
          PixelCount = 10000;
        }
      }
    }
  }
  reader.SkipData();
}

}  // namespace gif_test
