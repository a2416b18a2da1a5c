#include "gif/lzw/lzw_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/lzw/internal/little_endian.h"

namespace gif {

// TLZWBitReader

int32_t TLZWBitReader::ReadBits(int32_t Bits) {
  if (FLastBit - FStartBit < Bits) {
    if (FEOF) {
      FSource.TooFewBits();
      return -1;
    }
    // Keep the unread tail of the previous fill (fewer than 16 bits) in bytes
    // 0 and 1 and append up to 254 new bytes.
    FBuffer[0] = FBuffer[size_t(FLastByte - 2)];
    FBuffer[1] = FBuffer[size_t(FLastByte - 1)];
    const int32_t arrived = FSource.Read(FBuffer.data() + 2, 254);
    FLastByte = arrived + 2;
    store_le32(FBuffer.data() + FLastByte, 0);
    FStartBit = FStartBit - FLastBit + 16;
    FLastBit = FLastByte * 8;
    if (FLastBit - FStartBit < Bits) {
      FSource.TooFewBits();
      return -1;
    }
    FEOF = FSource.GetEOF();
  }
  const int32_t code = int32_t((load_le32(FBuffer.data() + (FStartBit >> 3)) >> (FStartBit & 7)) & ((1u << Bits) - 1));
  FStartBit += Bits;
  return code;
}

namespace {

// Progress is due after every 10001 pixels of a sequential frame (a
// countdown from 10000 that is reported when it drops below 0), and after a
// row of an interlaced frame once a countdown from 10000, less the row
// widths, reaches 0.
constexpr int64_t kSequentialReportInterval = 10001;
constexpr int32_t kInterlacedReportCountdown = 10000;

// The length of a string that is not settled: more than the fast path ever
// has room for (its limit is never further ahead).
constexpr uint16_t kUnsettled = 0xFFFF;

// Head, the first (up to) eight pixels of a string of Length, followed by
// Pixel: a 64-bit value with the first pixel in the low byte.
inline uint64_t extend_head(uint64_t Head, uint32_t Length, uint8_t Pixel) {
  return Length < 8 ? Head | uint64_t(Pixel) << (8 * Length) : Head;
}

// Copies Count bytes from Source to Dest in 16-byte chunks, writing up to 15
// bytes more. The bytes copied must be final before the copy starts: they
// lie before Dest, or (a string followed by its own first pixel) the last of
// them is that pixel, already written with the string's head.
inline void copy_chunks(uint8_t* Dest, const uint8_t* Source, int64_t Count) {
  do {
    // Source and Dest may overlap: each chunk is read whole, then written.
    uint8_t chunk[16];
    std::memcpy(chunk, Source, 16);
    std::memcpy(Dest, chunk, 16);
    Dest += 16;
    Source += 16;
    Count -= 16;
  } while (Count > 0);
}

// Copies Count bytes from Source to Dest, which do not overlap. The slow
// path mostly writes a pixel or a few, for which a call costs more than the
// copy: those go byte by byte.
inline void copy_pixels(uint8_t* Dest, const uint8_t* Source, int64_t Count) {
  if (Count > 8) {
    std::memcpy(Dest, Source, size_t(Count));
    return;
  }
  for (int64_t i = 0; i < Count; ++i) Dest[i] = Source[i];
}

// Where row Row of an interlaced frame comes in the file: rows 0, 8, 16,
// ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
int32_t interlaced_index(int32_t Row, int32_t Height) {
  const int32_t pass0 = (Height + 7) / 8, pass1 = (Height + 3) / 8, pass2 = (Height + 1) / 4;
  if (Row % 8 == 0) return Row / 8;
  if (Row % 8 == 4) return pass0 + Row / 8;
  if (Row % 4 == 2) return pass0 + pass1 + Row / 4;
  return pass0 + pass1 + pass2 + Row / 2;
}

// The string of the code read last.
struct TString {
  int32_t code = 0;
  uint32_t length = 0;  // when settled, else 0
  uint32_t start = 0;   // where it was written
  uint64_t head = 0;    // its first eight pixels when settled; its first pixel in the low byte in any case
};

// The width of the codes read: bits, and mask, their bits low bits set.
struct TCodeWidth {
  int32_t bits = 0;
  uint32_t mask = 0;
};

// One decoding run over a frame's pixel buffer.
//
// Pixels are written in the order they are decoded, into one contiguous run:
// a sequential frame's buffer as it is, and an interlaced frame's buffer with
// its rows in file order, which are put in place once decoding ends. So the
// string of every settled code lies in the pixels already written.
//
// Per code the dictionary keeps the length of its string, where the string
// was written (position) and its first eight pixels (head), so a string is
// one 8-byte store, or that and a copy from where it was written before. A
// new entry is the previous string followed by the first pixel of the
// current one: the pixels from where the previous string starts, one longer.
// A string is not settled when its entry was made from a code that was not
// yet assigned (a code far above the next free code, or a code right after
// a clear that is not a literal): it may change meaning as the dictionary
// grows, may loop, or may be its own prefix. Such entries (and the clear and
// end codes) are read through their prefix and suffix, and their strings go
// through the slow path, which follows prefix, suffix and stack literally
// with every check. So does every code while the string decoded last is not
// settled.
//
// Codes are read where the bit reader would read them and refills come when
// it would refill, so the source is where it would be at every progress
// report; a string that reaches a report is written in two parts around it.
class TDecoder {
 public:
  // Scratch holds Height + Width bytes for an interlaced frame.
  TDecoder(TLZWBitReader& Reader, const TLZWFrame& Frame, TLZWOutput& Output, uint8_t* Image, int32_t MinCodeSize,
           uint8_t* Scratch);
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;
  // Also when an exception passes: the pixels not reached get the cleared
  // value, and interlaced rows go to their places.
  ~TDecoder() { Finish(); }

  void Run();

 private:
  bool Restart();
  bool SlowCode(int32_t Code);
  bool Settle();
  bool Put(const uint8_t* Source, int64_t Count);
  void Push(uint8_t Pixel) {
    if (FStackCount >= StackSize) throw TLZWError(lmInvalidData);
    FStack[size_t(FStackCount++)] = Pixel;
  }
  void PushSettled(int32_t Code);
  const uint8_t* SettledPixels(int32_t Code, uint8_t (&Head)[8]) const;
  bool AddEntry(int32_t& Next, TCodeWidth& Width, const TString& Prev, uint8_t First);
  bool AddSettledEntry(int32_t& Next, TCodeWidth& Width, const TString& Prev, uint8_t First);
  void Finish() noexcept;

  TLZWBitReader& FReader;
  const TLZWFrame& FFrame;
  TLZWOutput& FOutput;
  uint8_t* const FImage;
  uint8_t* const FEnd;
  const int32_t FWidth, FHeight;
  const bool FInterlaced;
  uint8_t* const FScratch;

  // Output: the next pixel; the pixel count after which the next report is
  // due; the fast path's limit (no further than that, kLZWWriteSlack before
  // the end of the buffer, and unsettled pixels ahead).
  uint8_t* FOut;
  int64_t FReportAt;
  int64_t FReportStep;
  uint8_t* FLimit = nullptr;

  // LZW state.
  const int32_t FInitialBits, FClearCode, FEOFCode;
  TCodeWidth FCodeWidth;
  int32_t FNext = 0;  // the next free code
  TString FPrev;
  int32_t FStackCount = 0;

  // The entries of every code; only codes below the next free code are ever
  // read. Prefix and suffix are kept in FEntry (prefix in bits 0-15, suffix
  // in 16-23); the rest for settled strings, with a spare entry after the
  // last that the fast path writes to once the dictionary is full. Each
  // table starts on a cache line, as it would without the spare entries
  // (the decoding of large images measurably slows otherwise).
  alignas(64) std::array<uint16_t, TableSize + 1> FLength;
  alignas(64) std::array<uint32_t, TableSize + 1> FPosition;
  alignas(64) std::array<uint64_t, TableSize + 1> FHead;
  std::array<uint32_t, TableSize> FEntry;
  std::array<uint8_t, StackSize> FStack;
};

TDecoder::TDecoder(TLZWBitReader& Reader, const TLZWFrame& Frame, TLZWOutput& Output, uint8_t* Image,
                   int32_t MinCodeSize, uint8_t* Scratch)
    : FReader(Reader),
      FFrame(Frame),
      FOutput(Output),
      FImage(Image),
      FEnd(Image + int64_t(Frame.width) * Frame.height),
      FWidth(Frame.width),
      FHeight(Frame.height),
      FInterlaced(Frame.interlaced),
      FScratch(Scratch),
      FOut(Image),
      FInitialBits(MinCodeSize),
      FClearCode(1 << MinCodeSize),
      FEOFCode(FClearCode + 1) {
  // Literals are settled strings of one pixel, their low 8 bits (their
  // head: a position is only read for strings longer than 8). The clear and
  // end codes read as a prefix of 0 and a suffix of 0; with a minimum code
  // size of GIFCodeBits they lie beyond the dictionary and are never looked
  // up.
  for (int32_t code = 0; code < std::min(FClearCode, TableSize); ++code) {
    FLength[size_t(code)] = 1;
    FHead[size_t(code)] = uint8_t(code);
  }
  for (const int32_t code : {FClearCode, FEOFCode}) {
    if (code >= TableSize) continue;
    FLength[size_t(code)] = kUnsettled;
    FEntry[size_t(code)] = 0;
  }
  if (FInterlaced) {
    FReportStep = int64_t((kInterlacedReportCountdown + FWidth - 1) / FWidth) * FWidth;
    std::memset(FScratch, 0, size_t(FHeight));
  } else {
    FReportStep = kSequentialReportInterval;
  }
  FReportAt = FReportStep;
}

void TDecoder::Finish() noexcept {
  if (FOut != FEnd) std::memset(FOut, FFrame.fill, size_t(FEnd - FOut));
  if (!FInterlaced) return;
  // Row r of the image is the interlaced_index(r)-th row written. Each cycle
  // of that permutation is walked once, its first row held aside.
  uint8_t* const placed = FScratch;
  uint8_t* const held = FScratch + FHeight;
  for (int32_t start = 0; start < FHeight; ++start) {
    if (placed[start]) continue;
    std::memcpy(held, FImage + int64_t(start) * FWidth, size_t(FWidth));
    for (int32_t row = start;;) {
      placed[row] = 1;
      const int32_t from = interlaced_index(row, FHeight);
      uint8_t* const dest = FImage + int64_t(row) * FWidth;
      if (from == start) {
        std::memcpy(dest, held, size_t(FWidth));
        break;
      }
      std::memcpy(dest, FImage + int64_t(from) * FWidth, size_t(FWidth));
      row = from;
    }
  }
}

// Writes what fits of Count pixels from Source (which lies before FOut),
// reporting progress right after the pixel it is due after; then sets the
// fast path's limit. False once the frame is full.
bool TDecoder::Put(const uint8_t* Source, int64_t Count) {
  int64_t n = std::min<int64_t>(Count, FEnd - FOut);
  while (n > 0) {
    const int64_t part = std::min<int64_t>(n, FImage + FReportAt - FOut);
    copy_pixels(FOut, Source, part);
    FOut += part;
    Source += part;
    n -= part;
    if (FOut - FImage == FReportAt) {
      FOutput.Progress();
      FReportAt += FReportStep;
    }
  }
  const int64_t done = FOut - FImage;
  FLimit = FImage + std::max<int64_t>(
                        0, std::min({FReportAt, (FEnd - FImage) + FFrame.slack - kLZWWriteSlack, done + kUnsettled}));
  return FOut != FEnd;
}

// The pixels of a settled string: Head filled from its head when it is that
// short, else where it was written.
const uint8_t* TDecoder::SettledPixels(int32_t Code, uint8_t (&Head)[8]) const {
  if (FLength[size_t(Code)] > 8) return FImage + FPosition[size_t(Code)];
  uint64_t h = FHead[size_t(Code)];
  for (uint8_t& p : Head) {
    p = uint8_t(h);
    h >>= 8;
  }
  return Head;
}

// Pushes the settled string of Code on the stack, last pixel first, with
// the stack check of every push.
void TDecoder::PushSettled(int32_t Code) {
  const int32_t n = FLength[size_t(Code)];
  if (FStackCount + n > StackSize) throw TLZWError(lmInvalidData);
  uint8_t pixels[8];
  const uint8_t* source = SettledPixels(Code, pixels);
  for (int32_t i = n - 1; i >= 0; --i) FStack[size_t(FStackCount++)] = source[i];
}

// Enters Prev followed by First as the code Next while the dictionary has
// room: a settled string when Prev is. Codes widen when Next passes the
// width's mask, up to GIFCodeBits; true when they did.
[[gnu::always_inline]] inline bool TDecoder::AddEntry(int32_t& Next, TCodeWidth& Width, const TString& Prev,
                                                      uint8_t First) {
  if (Next > GIFCodeMax) return false;
  const size_t e = size_t(Next);
  if (Prev.length != 0) {
    FLength[e] = uint16_t(Prev.length + 1);
    FPosition[e] = Prev.start;
    FHead[e] = extend_head(Prev.head, Prev.length, First);
  } else {
    FLength[e] = kUnsettled;
    FEntry[e] = uint32_t(Prev.code) | uint32_t(First) << 16;
  }
  if (uint32_t(++Next) <= Width.mask) [[likely]]
    return false;
  if (Width.bits >= GIFCodeBits) return false;
  ++Width.bits;
  Width.mask = 2 * Width.mask + 1;
  return true;
}

// AddEntry for the fast path, which passes its own copies of Next and
// Width, Prev settled and Next at most TableSize: with the dictionary full
// the entry goes to the spare one and Next stays, which spares a check of
// every other entry.
[[gnu::always_inline]] inline bool TDecoder::AddSettledEntry(int32_t& Next, TCodeWidth& Width, const TString& Prev,
                                                             uint8_t First) {
  const size_t e = size_t(Next);
  FLength[e] = uint16_t(Prev.length + 1);
  FPosition[e] = Prev.start;
  FHead[e] = extend_head(Prev.head, Prev.length, First);
  if (uint32_t(++Next) <= Width.mask) [[likely]]
    return false;
  if (Width.bits >= GIFCodeBits) {
    Next = TableSize;
    return false;
  }
  ++Width.bits;
  Width.mask = 2 * Width.mask + 1;
  return true;
}

// A clear code (or the start of the data): empties the dictionary, skips
// further clear codes and emits the next code as a pixel. That code is taken
// as it is, without a range check; only its low 8 bits become the pixel,
// and unless it is a literal its string is not settled.
bool TDecoder::Restart() {
  FCodeWidth = {FInitialBits + 1, (2u << FInitialBits) - 1};
  FNext = FClearCode + 2;
  int32_t code;
  do {
    code = FReader.ReadBits(FCodeWidth.bits);
    if (code < 0) return false;
  } while (code == FClearCode);
  const uint8_t first = uint8_t(code);
  FPrev = {code, code < FClearCode ? 1u : 0u, uint32_t(FOut - FImage), first};
  return Put(&first, 1);
}

// Everything the fast path leaves: clear and end codes, strings that are not
// settled, codes above the next free code, and strings that reach a
// progress report or the end of the frame. False when the data or the frame
// ends.
bool TDecoder::SlowCode(int32_t Code) {
  if (Code == FClearCode) return Restart();
  if (Code == FEOFCode) return false;
  TString current{Code, 0, uint32_t(FOut - FImage), 0};
  if (Code < FNext && FLength[size_t(Code)] != kUnsettled) {
    // A settled string.
    current.length = FLength[size_t(Code)];
    current.head = FHead[size_t(Code)];
    AddEntry(FNext, FCodeWidth, FPrev, uint8_t(current.head));
    uint8_t pixels[8];
    if (!Put(SettledPixels(Code, pixels), current.length)) return false;
  } else if (Code >= FNext && FPrev.length != 0) {
    // Not yet in the dictionary, after a settled string: that string again,
    // from where it was just written, and its own first pixel. The entry
    // made now is this very code unless the code lies further up or the
    // dictionary is full; only then is its string settled.
    const uint8_t first = uint8_t(FPrev.head);
    const int32_t made = FNext;
    AddEntry(FNext, FCodeWidth, FPrev, first);
    if (Code == made && made < FNext) {
      current.length = FLength[size_t(Code)];
      current.head = FHead[size_t(Code)];
    } else {
      current.head = first;
    }
    if (!Put(FImage + FPrev.start, FPrev.length) || !Put(&first, 1)) return false;
  } else {
    // The literal steps: the string through prefix and suffix on the stack.
    FStackCount = 0;
    int32_t c = Code;
    if (c >= FNext) {
      Push(uint8_t(FPrev.head));
      c = FPrev.code;
    }
    // With a minimum code size of GIFCodeBits the codes are one bit wider
    // and a code taken after a clear may lie beyond the dictionary: that ends
    // the data.
    if (c >= TableSize) {
      FOutput.Warning(lmInvalidData);
      return false;
    }
    uint8_t first;
    for (;;) {
      if (c < FClearCode) {
        first = uint8_t(c);
        Push(first);
        break;
      }
      if (c < FNext && FLength[size_t(c)] != kUnsettled) {
        PushSettled(c);
        first = uint8_t(FHead[size_t(c)]);
        break;
      }
      // Codes not assigned since the last clear read as prefix 0, suffix 0.
      const uint32_t e = c < FNext ? FEntry[size_t(c)] : 0;
      Push(uint8_t(e >> 16));
      const int32_t prefix = int32_t(e & 0xFFFF);
      if (prefix == c) throw TLZWError(lmCircular);
      c = prefix;
    }
    current.head = first;
    AddEntry(FNext, FCodeWidth, FPrev, first);
    std::reverse(FStack.begin(), FStack.begin() + FStackCount);
    if (!Put(FStack.data(), FStackCount)) return false;
  }
  FPrev = current;
  return true;
}

// Takes codes through the slow path until the string decoded last is
// settled, as the fast path needs; false when decoding ends.
bool TDecoder::Settle() {
  while (FPrev.length == 0) {
    const int32_t code = FReader.ReadBits(FCodeWidth.bits);
    if (code < 0 || !SlowCode(code)) return false;
  }
  return true;
}

void TDecoder::Run() {
  if (!Restart()) return;
  // With a minimum code size of GIFCodeBits none is added to the dictionary,
  // and every code takes the slow path.
  if (FInitialBits == GIFCodeBits) {
    for (;;) {
      const int32_t code = FReader.ReadBits(FCodeWidth.bits);
      if (code < 0 || !SlowCode(code)) return;
    }
  }

  if (!Settle()) return;
  const uint8_t* const buffer = FReader.GetBuffer();
  // The string decoded last is settled from here on. The fast path works on
  // local copies of the state and stores them back for the slow path, which
  // takes the code the fast path stops at.
  for (;;) {
    // A code is taken in place while it starts at or before stop_bit.
    // (In 64 bits and the code unsigned, which spares sign extensions.)
    int64_t start_bit = FReader.GetStartBit();
    const int64_t last_bit = FReader.GetLastBit();
    TCodeWidth width = FCodeWidth;
    int32_t next = FNext;
    int64_t stop_bit = last_bit - width.bits;
    uint8_t* out = FOut;
    uint8_t* const limit = FLimit;
    TString prev = FPrev;
    int32_t code = -1;  // the code for the slow path; -1: to be read
    while (start_bit <= stop_bit) {
      const uint32_t c = (load_le32(buffer + (start_bit >> 3)) >> (start_bit & 7)) & width.mask;
      start_bit += width.bits;
      // A settled string, or the previous string followed by its own first
      // pixel (the entry made now; a full dictionary has no such code), with
      // room before the limit; anything else goes to the slow path.
      uint32_t length;
      uint64_t head;
      if (c < uint32_t(next)) {
        length = FLength[c];
        if (int64_t(length) >= limit - out) {
          code = int32_t(c);
          break;
        }
        head = FHead[c];
      } else if (c == uint32_t(next)) {
        length = prev.length + 1;
        if (int64_t(length) >= limit - out) {
          code = int32_t(c);
          break;
        }
        head = extend_head(prev.head, prev.length, uint8_t(prev.head));
      } else {
        code = int32_t(c);
        break;
      }
      store_le64(out, head);
      if (length > 8) {
        const uint32_t from = c < uint32_t(next) ? FPosition[c] : prev.start;
        copy_chunks(out + 8, FImage + from + 8, int64_t(length) - 8);
      }
      if (AddSettledEntry(next, width, prev, uint8_t(head))) stop_bit = last_bit - width.bits;
      prev = {int32_t(c), length, uint32_t(out - FImage), head};
      out += length;
    }
    FReader.SetStartBit(int32_t(start_bit));
    FOut = out;
    FCodeWidth = width;
    FNext = next;
    FPrev = prev;
    // The code that lacks bits in the window is read as the bit reader
    // reads it, refilling it.
    if (code < 0) {
      code = FReader.ReadBits(FCodeWidth.bits);
      if (code < 0) return;
    }
    if (!SlowCode(code) || !Settle()) return;
  }
}

}  // namespace

void DecodeLZW(TLZWBitReader& Reader, int32_t MinCodeSize, const TLZWFrame& Frame, TLZWOutput& Output) {
  // What could fail before decoding is done before the buffer exists, so a
  // buffer handed out is always filled.
  std::vector<uint8_t> scratch(Frame.interlaced ? size_t(std::max(Frame.width, 0)) + Frame.height : 0);
  uint8_t* const image = Output.Allocate();
  if (image == nullptr || Frame.width <= 0 || Frame.height <= 0) return;
  TDecoder decoder(Reader, Frame, Output, image, MinCodeSize, scratch.data());
  decoder.Run();
}

}  // namespace gif
