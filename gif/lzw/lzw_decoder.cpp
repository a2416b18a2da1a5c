#include "gif/lzw/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "gif/format/error.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/byte_order.h"

namespace gif {

using namespace host;

// TGIFBitReader

TGIFBitReader::TGIFBitReader(TStream& AStream) : FStream(AStream, GIFFileBufferSize) {
  FStream.FOnWarning = [this](TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
    Warning(Sender, Severity, Msg);
  };
}

int32_t TGIFBitReader::ReadBits(int32_t Bits) {
  if (FLastBit - FStartBit < Bits) {
    if (FEOF) {
      Warning(this, gsWarning, sDecodeTooFewBits);
      return -1;
    }
    // Keep the unread tail of the previous fill (fewer than 16 bits) in bytes
    // 0 and 1 and append up to 254 new bytes.
    FBuffer[0] = FBuffer[size_t(FLastByte - 2)];
    FBuffer[1] = FBuffer[size_t(FLastByte - 1)];
    const int32_t arrived = FStream.Read(FBuffer.data() + 2, 254);
    FLastByte = arrived + 2;
    FStartBit = FStartBit - FLastBit + 16;
    FLastBit = FLastByte * 8;
    if (FLastBit - FStartBit < Bits) {
      Warning(this, gsWarning, sDecodeTooFewBits);
      return -1;
    }
    FEOF = FStream.GetEOF();
  }
  const size_t index = size_t(FStartBit >> 3);
  const int32_t code = int32_t((GetLE32(FBuffer.data() + index) >> (FStartBit & 7)) & ((1u << Bits) - 1));
  FStartBit += Bits;
  return code;
}

void TGIFBitReader::SkipData() {
  FStream.SkipData();
  FEOF = true;
}

void TGIFBitReader::Warning(TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
  if (FOnWarning) FOnWarning(Sender, Severity, Msg);
}

namespace {

// Progress is due after every 10001 pixels of a sequential frame (a
// countdown from 10000 that is reported when it drops below 0), and after a
// row of an interlaced frame once a countdown from 10000, less the row
// widths, reaches 0.
constexpr int64_t sequential_report_interval = 10001;
constexpr int32_t interlaced_report_countdown = 10000;

// The fast path writes strings in chunks of 8 and 16 bytes, up to 15 bytes
// past their end; it only does so with more room than that left, counting
// the slack the buffer has after the pixels.
constexpr int64_t write_slack = 16;

// The first (up to) eight pixels of a string as a 64-bit value, the first
// pixel in the low byte, stored in that byte order whatever the host's.
inline void store_head(uint8_t* Dest, uint64_t Head) {
  if constexpr (std::endian::native == std::endian::big) Head = __builtin_bswap64(Head);
  std::memcpy(Dest, &Head, 8);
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

// Where row Row of an interlaced frame comes in the file: rows 0, 8, 16,
// ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
int32_t interlaced_index(int32_t Row, int32_t Height) {
  const int32_t pass0 = (Height + 7) / 8, pass1 = (Height + 3) / 8, pass2 = (Height + 1) / 4;
  if (Row % 8 == 0) return Row / 8;
  if (Row % 8 == 4) return pass0 + Row / 8;
  if (Row % 4 == 2) return pass0 + pass1 + Row / 4;
  return pass0 + pass1 + pass2 + Row / 2;
}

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
// end codes) keep prefix and suffix instead, and their strings go through
// the slow path, which follows prefix, suffix and stack literally with every
// check. So does every code while the string decoded last is not settled.
//
// Codes are read where the bit reader would read them and refills come when
// it would refill, so the stream is where it would be at every progress
// report; a string that reaches a report is written in two parts around it.
class lzw_decoder {
 public:
  // Scratch holds Height + Width bytes for an interlaced frame.
  lzw_decoder(TStream& Stream, const TLZWDecodeTarget& Target, TGIFBitReader& Reader, uint8_t* Image,
              int32_t MinCodeSize, uint8_t* Scratch);
  lzw_decoder(const lzw_decoder&) = delete;
  lzw_decoder& operator=(const lzw_decoder&) = delete;
  // Also when an exception passes: the pixels not reached get the cleared
  // value, and interlaced rows go to their places.
  ~lzw_decoder() { finish(); }

  void run();

 private:
  bool restart();
  bool slow_code(int32_t Code);
  bool settle();
  bool put(const uint8_t* Source, int64_t Count);
  void push(uint8_t Pixel) {
    if (stack_count >= StackSize) Error(sInvalidData);
    stack[size_t(stack_count++)] = Pixel;
  }
  void push_settled(int32_t Code);
  const uint8_t* settled_pixels(int32_t Code, uint8_t (&Head)[8]) const;
  void add_entry(uint8_t First);
  void finish() noexcept;

  TStream& stream;
  const TLZWDecodeTarget& target;
  TGIFBitReader& reader;
  uint8_t* const image;
  uint8_t* const end;
  const int32_t width, height;
  const bool interlaced;
  uint8_t* const scratch;

  // Output: the next pixel; the pixel count after which the next report is
  // due; the fast path's limit (no further than that, write_slack before the
  // end of the buffer, and unsettled pixels ahead).
  uint8_t* out;
  int64_t report_at;
  int64_t report_step;
  uint8_t* limit = nullptr;

  // LZW state.
  const int32_t initial_bits, clear_code, eof_code;
  int32_t bits = 0;
  int32_t next = 0;          // the next free code
  int32_t grow_at = 0;       // the next free code at which codes widen
  int32_t prev = 0;          // the code read last
  uint32_t prev_length = 0;  // its string's length when settled, else 0
  uint32_t prev_start = 0;   // where its string was written
  uint64_t prev_head = 0;    // its first eight pixels when settled
  uint8_t first = 0;         // first pixel of the string decoded last
  int32_t stack_count = 0;

  // The length of a string that is not settled: more than the fast path
  // ever has room for (its limit is never further ahead).
  static constexpr uint16_t unsettled = 0xFFFF;

  // Entries of every code below TableSize; the one at TableSize takes the
  // entry a full dictionary drops. Only codes below the next free code are
  // ever read.
  std::array<uint16_t, TableSize + 1> length;
  std::array<uint32_t, TableSize + 1> position;
  std::array<uint64_t, TableSize + 1> head;
  std::array<uint32_t, TableSize + 1> entry;  // not settled: prefix in bits 0-15, suffix in 16-23
  std::array<uint8_t, StackSize> stack;
};

lzw_decoder::lzw_decoder(TStream& Stream, const TLZWDecodeTarget& Target, TGIFBitReader& Reader, uint8_t* Image,
                         int32_t MinCodeSize, uint8_t* Scratch)
    : stream(Stream),
      target(Target),
      reader(Reader),
      image(Image),
      end(Image + int64_t(Target.Width) * Target.Height),
      width(Target.Width),
      height(Target.Height),
      interlaced(Target.Interlaced),
      scratch(Scratch),
      out(Image),
      initial_bits(MinCodeSize),
      clear_code(1 << MinCodeSize),
      eof_code(clear_code + 1) {
  // Literals are settled strings of one pixel, their low 8 bits. The clear
  // and end codes read as a prefix of 0 and a suffix of 0. (A position is
  // only read for strings longer than 8, a head only for settled strings.)
  for (int32_t code = 0; code < clear_code; ++code) {
    length[size_t(code)] = 1;
    head[size_t(code)] = uint8_t(code);
  }
  for (const int32_t code : {clear_code, eof_code}) {
    length[size_t(code)] = unsettled;
    entry[size_t(code)] = 0;
  }
  if (interlaced) {
    report_step = int64_t((interlaced_report_countdown + width - 1) / width) * width;
    std::memset(scratch, 0, size_t(height));
  } else {
    report_step = sequential_report_interval;
  }
  report_at = report_step;
}

void lzw_decoder::finish() noexcept {
  std::memset(out, target.Fill, size_t(end - out));
  if (!interlaced) return;
  // Row r of the image is the interlaced_index(r)-th row written. Each cycle
  // of that permutation is walked once, its first row held aside.
  uint8_t* const placed = scratch;
  uint8_t* const held = scratch + height;
  for (int32_t start = 0; start < height; ++start) {
    if (placed[start]) continue;
    std::memcpy(held, image + int64_t(start) * width, size_t(width));
    for (int32_t row = start;;) {
      placed[row] = 1;
      const int32_t from = interlaced_index(row, height);
      uint8_t* const dest = image + int64_t(row) * width;
      if (from == start) {
        std::memcpy(dest, held, size_t(width));
        break;
      }
      std::memcpy(dest, image + int64_t(from) * width, size_t(width));
      row = from;
    }
  }
}

// Writes what fits of Count pixels from Source (which lies before out),
// reporting progress right after the pixel it is due after; then sets the
// fast path's limit. False once the frame is full.
bool lzw_decoder::put(const uint8_t* Source, int64_t Count) {
  int64_t n = std::min<int64_t>(Count, end - out);
  while (n > 0) {
    const int64_t part = std::min<int64_t>(n, image + report_at - out);
    std::memcpy(out, Source, size_t(part));
    out += part;
    Source += part;
    n -= part;
    if (out - image == report_at) {
      if (target.Progress) target.Progress(PercentOf(stream.GetPosition(), stream.GetSize()));
      report_at += report_step;
    }
  }
  const int64_t done = out - image;
  limit =
      image + std::max<int64_t>(0, std::min({report_at, (end - image) + target.Slack - write_slack, done + unsettled}));
  return out != end;
}

// The pixels of a settled string: Head filled from its head when it is that
// short, else where it was written.
const uint8_t* lzw_decoder::settled_pixels(int32_t Code, uint8_t (&Head)[8]) const {
  if (length[size_t(Code)] > 8) return image + position[size_t(Code)];
  uint64_t h = head[size_t(Code)];
  for (uint8_t& p : Head) {
    p = uint8_t(h);
    h >>= 8;
  }
  return Head;
}

// Pushes the settled string of Code on the stack, last pixel first, with
// the stack check of every push.
void lzw_decoder::push_settled(int32_t Code) {
  const int32_t n = length[size_t(Code)];
  if (stack_count + n > StackSize) Error(sInvalidData);
  uint8_t pixels[8];
  const uint8_t* source = settled_pixels(Code, pixels);
  for (int32_t i = n - 1; i >= 0; --i) stack[size_t(stack_count++)] = source[i];
}

// Adds the entry (previous string, First) while the dictionary has room: a
// settled string when the previous one is, else prefix and suffix. Codes
// widen when the next free code reaches the width's limit, up to 12 bits.
void lzw_decoder::add_entry(uint8_t First) {
  if (next > GIFCodeMax) return;
  const size_t e = size_t(next);
  if (prev_length != 0) {
    length[e] = uint16_t(prev_length + 1);
    position[e] = prev_start;
    head[e] = prev_length < 8 ? prev_head | uint64_t(First) << (8 * prev_length) : prev_head;
  } else {
    length[e] = unsettled;
    entry[e] = uint32_t(prev) | uint32_t(First) << 16;
  }
  if (++next >= grow_at) {
    ++bits;
    grow_at = 2 * grow_at <= GIFCodeMax ? 2 * grow_at : INT32_MAX;
  }
}

// A clear code (or the start of the data): empties the dictionary, skips
// further clear codes and emits the next code as a pixel. That code is taken
// as it is, without a range check; only its low 8 bits become the pixel,
// and unless it is a literal its string is not settled.
bool lzw_decoder::restart() {
  bits = initial_bits + 1;
  grow_at = 2 * clear_code <= GIFCodeMax ? 2 * clear_code : INT32_MAX;
  next = clear_code + 2;
  int32_t code;
  do {
    code = reader.ReadBits(bits);
    if (code < 0) return false;
  } while (code == clear_code);
  first = uint8_t(code);
  prev = code;
  prev_start = uint32_t(out - image);
  prev_length = code < clear_code ? 1 : 0;
  prev_head = first;
  return put(&first, 1);
}

// Everything the fast path leaves: clear and end codes, strings that are not
// settled, codes above the next free code, and strings that reach a
// progress report or the end of the frame. False when the data or the frame
// ends.
bool lzw_decoder::slow_code(int32_t Code) {
  if (Code == clear_code) return restart();
  if (Code == eof_code) return false;
  const uint32_t start = uint32_t(out - image);
  uint8_t current_first;
  uint32_t current_length = 0;  // of the string, when it is settled
  uint64_t current_head = 0;
  if (Code < next && length[size_t(Code)] != unsettled) {
    // A settled string.
    current_length = length[size_t(Code)];
    current_head = head[size_t(Code)];
    current_first = uint8_t(current_head);
    add_entry(current_first);
    uint8_t pixels[8];
    if (!put(settled_pixels(Code, pixels), current_length)) return false;
  } else if (Code >= next && prev_length != 0) {
    // Not yet in the dictionary, after a settled string: that string again,
    // from where it was just written, and its own first pixel.
    current_first = uint8_t(prev_head);
    // The entry made now is this very code unless the code lies further up
    // or the dictionary is full; only then is its string settled.
    if (Code == next && next <= GIFCodeMax) {
      current_length = prev_length + 1;
      current_head = prev_length < 8 ? prev_head | uint64_t(current_first) << (8 * prev_length) : prev_head;
    }
    add_entry(current_first);
    if (!put(image + prev_start, prev_length) || !put(&current_first, 1)) return false;
  } else {
    // The literal steps: the string through prefix and suffix on the stack.
    stack_count = 0;
    int32_t c = Code;
    if (c >= next) {
      push(first);
      c = prev;
    }
    // With a minimum code size of 12 the codes are 13 bits wide and a code
    // taken after a clear may lie beyond the dictionary: that ends the data.
    if (c >= TableSize) {
      if (target.Warning) target.Warning(target.Sender, gsWarning, sInvalidData);
      return false;
    }
    for (;;) {
      if (c < clear_code) {
        current_first = uint8_t(c);
        push(current_first);
        break;
      }
      if (c < next && length[size_t(c)] != unsettled) {
        push_settled(c);
        current_first = uint8_t(head[size_t(c)]);
        break;
      }
      // Codes not assigned since the last clear read as prefix 0, suffix 0.
      const uint32_t e = c < next ? entry[size_t(c)] : 0;
      push(uint8_t(e >> 16));
      const int32_t prefix = int32_t(e & 0xFFFF);
      if (prefix == c) Error(sDecodeCircular);
      c = prefix;
    }
    add_entry(current_first);
    std::reverse(stack.begin(), stack.begin() + stack_count);
    if (!put(stack.data(), stack_count)) return false;
  }
  prev = Code;
  prev_start = start;
  prev_length = current_length;
  prev_head = current_head;
  first = current_first;
  return true;
}

// Takes codes through the slow path until the string decoded last is
// settled, as the fast path needs; false when decoding ends.
bool lzw_decoder::settle() {
  while (prev_length == 0) {
    const int32_t code = reader.ReadBits(bits);
    if (code < 0 || !slow_code(code)) return false;
  }
  return true;
}

void lzw_decoder::run() {
  if (!restart()) return;
  // With a minimum code size of 12 the codes are 13 bits wide, none is added
  // to the dictionary, and every code takes the slow path.
  if (initial_bits == GIFCodeBits) {
    for (;;) {
      const int32_t code = reader.ReadBits(bits);
      if (code < 0 || !slow_code(code)) return;
    }
  }

  if (!settle()) return;
  const uint8_t* const buffer = reader.GetBuffer();
  uint16_t* const lengths = length.data();
  uint32_t* const positions = position.data();
  uint64_t* const heads = head.data();
  // Head, the first pixels of a string of Length, followed by Pixel.
  const auto extend = [](uint64_t Head, uint32_t Length, uint8_t Pixel) {
    return Length < 8 ? Head | uint64_t(Pixel) << (8 * Length) : Head;
  };
  // The string decoded last is settled from here on. The fast path works on
  // local copies of the state and stores them back for the slow path, which
  // takes the code the fast path stops at.
  for (;;) {
    // A code is taken in place while it starts at or before stop_bit; mask
    // keeps its bits. Codes widen when the next free code passes the mask,
    // up to 12 bits.
    int32_t start_bit = reader.GetStartBit();
    int32_t code_bits = bits;
    int32_t stop_bit = reader.GetLastBit() - code_bits;
    uint32_t mask = (1u << code_bits) - 1;
    int32_t free_code = next;
    uint8_t* o = out;
    uint8_t* const lim = limit;
    uint32_t previous_length = prev_length;
    uint32_t previous_start = prev_start;
    uint64_t previous_head = prev_head;
    int32_t code = -1;  // the code for the slow path; -1: to be read
    while (start_bit <= stop_bit) {
      const int32_t c = int32_t((GetLE32(buffer + (start_bit >> 3)) >> (start_bit & 7)) & mask);
      start_bit += code_bits;
      // A settled string, or the previous string followed by its own first
      // pixel (the entry made now; a full dictionary has no such code), with
      // room before the limit; anything else goes to the slow path.
      uint32_t len;
      uint64_t h;
      if (c < free_code) {
        len = lengths[c];
        if (int64_t(len) >= lim - o) {
          code = c;
          break;
        }
        h = heads[c];
        store_head(o, h);
        if (len > 8) copy_chunks(o + 8, image + positions[c] + 8, int64_t(len) - 8);
      } else if (c == free_code) {
        len = previous_length + 1;
        if (int64_t(len) >= lim - o) {
          code = c;
          break;
        }
        h = extend(previous_head, previous_length, uint8_t(previous_head));
        store_head(o, h);
        if (len > 8) copy_chunks(o + 8, image + previous_start + 8, int64_t(len) - 8);
      } else {
        code = c;
        break;
      }
      if (free_code <= GIFCodeMax) {
        const size_t e = size_t(free_code);
        lengths[e] = uint16_t(previous_length + 1);
        positions[e] = previous_start;
        heads[e] = extend(previous_head, previous_length, uint8_t(h));
        if (++free_code > int32_t(mask) && code_bits < GIFCodeBits) {
          ++code_bits;
          --stop_bit;
          mask = 2 * mask + 1;
        }
      }
      prev = c;
      previous_length = len;
      previous_start = uint32_t(o - image);
      previous_head = h;
      o += len;
    }
    reader.SetStartBit(start_bit);
    out = o;
    bits = code_bits;
    next = free_code;
    grow_at = code_bits < GIFCodeBits ? 1 << code_bits : INT32_MAX;
    prev_length = previous_length;
    prev_start = previous_start;
    prev_head = previous_head;
    first = uint8_t(previous_head);
    // The code that lacks bits in the window is read as the bit reader
    // reads it, refilling it.
    if (code < 0) {
      code = reader.ReadBits(bits);
      if (code < 0) return;
    }
    if (!slow_code(code) || !settle()) return;
  }
}

}  // namespace

void DecompressLZW(TStream& Stream, const TLZWDecodeTarget& Target) {
  uint8_t min_code_size = 0;
  if (Stream.Read(&min_code_size, 1) != 1) {
    if (Target.Warning) Target.Warning(Target.Sender, gsWarning, sOutOfData);
    return;
  }
  if (min_code_size > GIFCodeBits) {
    if (Target.Warning) Target.Warning(Target.Sender, gsWarning, sInvalidData);
    return;
  }
  TGIFBitReader reader(Stream);
  reader.FOnWarning = Target.Warning;
  // What could fail before decoding is done before the buffer exists, so a
  // buffer handed out is always filled.
  std::vector<uint8_t> scratch(Target.Interlaced ? size_t(std::max(Target.Width, 0)) + Target.Height : 0);
  uint8_t* const image = Target.Allocate ? Target.Allocate() : nullptr;
  if (image != nullptr && Target.Width > 0 && Target.Height > 0) {
    lzw_decoder decoder(Stream, Target, reader, image, min_code_size, scratch.data());
    decoder.run();
  }
  // Whatever codes or sub-blocks remain (the end code, further codes, more
  // blocks) are skipped without a report.
  reader.SkipData();
}

}  // namespace gif
