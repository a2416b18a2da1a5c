#include "gif/lzw/lzw_decoder.h"

#include <algorithm>

#include "gif/format/error.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/byte_order.h"

namespace gif {

using namespace host;

// TGIFBitReader

TGIFBitReader::TGIFBitReader(TStream& AStream) : FStream(std::make_unique<TGIFReader>(AStream, GIFFileBufferSize)) {
  FStream->FOnWarning = [this](TObject* Sender, TGIFSeverity Severity, const TGIFMessage& Msg) {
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
    const int32_t arrived = FStream->Read(FBuffer.data() + 2, 254);
    FLastByte = arrived + 2;
    FStartBit = FStartBit - FLastBit + 16;
    FLastBit = FLastByte * 8;
    if (FLastBit - FStartBit < Bits) {
      Warning(this, gsWarning, sDecodeTooFewBits);
      return -1;
    }
    FEOF = FStream->GetEOF();
  }
  const size_t index = size_t(FStartBit >> 3);
  const int32_t code = int32_t((GetLE32(FBuffer.data() + index) >> (FStartBit & 7)) & ((1u << Bits) - 1));
  FStartBit += Bits;
  return code;
}

void TGIFBitReader::SkipData() {
  FStream->SkipData();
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
constexpr int32_t sequential_report_interval = 10001;
constexpr int32_t interlaced_report_interval = 10000;

uint8_t load_percent(TStream& Stream) {
  const int64_t size = Stream.GetSize();
  if (size <= 0) return 0;
  const int64_t position = std::clamp<int64_t>(Stream.GetPosition(), 0, size);
  return uint8_t((position * 100 + size / 2) / size);
}

// Writes the string of Code, Length pixels long, back to front at Dest,
// following the entries' prefixes.
inline void write_string(uint8_t* Dest, const uint32_t* Entries, uint32_t Code, int32_t Length) {
  uint8_t* p = Dest + Length;
  do {
    const uint32_t e = Entries[Code];
    *--p = uint8_t(e >> 16);
    Code = e & 0xFFFF;
  } while (p != Dest);
}

// One decoding run over a cleared pixel buffer.
//
// The dictionary keeps, for every code, its prefix code and suffix pixel
// (entry: prefix in bits 0-15, suffix in bits 16-23) and the length of its
// string. A length of 0 marks a string that is not settled: an entry whose
// prefix was not yet assigned when it was made (a code far above the next
// free code, or a code right after a clear that is not a literal) may change
// meaning as the dictionary grows, may loop, or may be its own prefix. Such
// strings, and strings that cross the end of an output segment, take the
// slow path, which follows prefix, suffix and stack literally with every
// check; settled strings are written back to front straight into the row.
//
// Output runs in segments: rows of an interlaced frame, and stretches of a
// sequential frame that end where a progress report is due, so that reports
// come after exactly the pixels they follow.
class lzw_decoder {
 public:
  lzw_decoder(TStream& Stream, const TLZWDecodeTarget& Target, TGIFBitReader& Reader, uint8_t* Image,
              int32_t MinCodeSize)
      : stream(Stream),
        target(Target),
        reader(Reader),
        image(Image),
        width(Target.Width),
        height(Target.Height),
        interlaced(Target.Interlaced),
        initial_bits(MinCodeSize),
        clear_code(1 << MinCodeSize),
        eof_code(clear_code + 1) {
    for (int32_t code = 0; code < TableSize; ++code) {
      if (code < clear_code) {
        entry[code] = uint32_t(code & 0xFF) << 16;
        length[code] = 1;
      } else {
        // The clear and end codes read as a prefix of 0 and a suffix of 0.
        entry[code] = 0;
        length[code] = code <= eof_code ? 2 : 0;
      }
    }
    max_code = clear_code + 2;
    begin_output();
  }

  void run();

 private:
  void begin_output();
  bool next_segment();
  bool drain_stack();
  bool restart();
  bool push_string(int32_t Code);
  void push(uint8_t Pixel) {
    if (stack_count >= StackSize) Error(sInvalidData);
    stack[size_t(stack_count++)] = Pixel;
  }
  void report() {
    if (target.Progress) target.Progress(load_percent(stream));
  }

  TStream& stream;
  const TLZWDecodeTarget& target;
  TGIFBitReader& reader;
  uint8_t* const image;
  const int32_t width, height;
  const bool interlaced;

  // Output position: the next pixel and the pixels left in the segment.
  uint8_t* dest = nullptr;
  int32_t room = 0;
  int64_t pixels_left = 0;  // sequential: pixels after the current segment
  int32_t countdown = 0;    // sequential: pixels until a report; interlaced: the row countdown
  int32_t rows_done = 0, ypos = 0, pass = 0, step = 8;

  // LZW state.
  const int32_t initial_bits, clear_code, eof_code;
  int32_t bits = 0, max_code = 0, max_code_size = 0, old_code = 0;
  uint8_t first = 0;  // first pixel of the string decoded last
  int32_t stack_count = 0;

  std::array<uint32_t, TableSize> entry;
  std::array<uint16_t, TableSize> length;
  std::array<uint8_t, StackSize> stack;
};

void lzw_decoder::begin_output() {
  dest = image;
  if (interlaced) {
    room = width;
    countdown = interlaced_report_interval;
  } else {
    pixels_left = int64_t(width) * height;
    countdown = sequential_report_interval;
    room = int32_t(std::min<int64_t>(pixels_left, countdown));
    pixels_left -= room;
    countdown -= room;
  }
}

// Called when the segment is full: reports progress when due and moves to
// the next segment; false once every pixel is done.
bool lzw_decoder::next_segment() {
  if (interlaced) {
    countdown -= width;
    if (countdown <= 0) {
      report();
      countdown = interlaced_report_interval;
    }
    if (++rows_done == height) return false;
    // Rows 0, 8, 16, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
    ypos += step;
    while (ypos >= height) {
      if (pass > 0) step /= 2;
      ++pass;
      ypos = step / 2;
    }
    dest = image + int64_t(ypos) * width;
    room = width;
    return true;
  }
  if (countdown == 0) {
    report();
    countdown = sequential_report_interval;
  }
  if (pixels_left == 0) return false;
  room = int32_t(std::min<int64_t>(pixels_left, countdown));
  pixels_left -= room;
  countdown -= room;
  return true;
}

bool lzw_decoder::drain_stack() {
  while (stack_count > 0) {
    *dest++ = stack[size_t(--stack_count)];
    if (--room == 0 && !next_segment()) return false;
  }
  return true;
}

// A clear code (or the start of the data): empties the dictionary, skips
// further clear codes and emits the next code as a pixel. That code is taken
// as it is, without a range check; only its low 8 bits become the pixel.
bool lzw_decoder::restart() {
  for (int32_t code = clear_code + 2; code < std::min(max_code, TableSize); ++code) {
    entry[size_t(code)] = 0;
    length[size_t(code)] = 0;
  }
  bits = initial_bits + 1;
  max_code_size = 2 * clear_code;
  max_code = clear_code + 2;
  stack_count = 0;
  int32_t code;
  do {
    code = reader.ReadBits(bits);
    if (code < 0) return false;
  } while (code == clear_code);
  first = uint8_t(code);
  old_code = code;
  push(first);
  return drain_stack();
}

// Pushes the string of one code (neither clear nor end) on the stack,
// following prefixes and suffixes exactly, and sets first; false when the
// code ends the data.
bool lzw_decoder::push_string(int32_t Code) {
  if (Code >= max_code) {
    // Not yet in the dictionary: the previous string and its first pixel.
    push(first);
    Code = old_code;
  }
  // With a minimum code size of 12 the codes are 13 bits wide and a code
  // taken after a clear may lie beyond the dictionary: that ends the data.
  if (Code >= TableSize) {
    if (target.Warning) target.Warning(target.Sender, gsWarning, sInvalidData);
    return false;
  }
  // Entries are only added while codes are at most 12 bits wide, so every
  // stored prefix is below TableSize.
  while (Code >= clear_code) {
    const uint32_t e = entry[size_t(Code)];
    push(uint8_t(e >> 16));
    const int32_t prefix = int32_t(e & 0xFFFF);
    if (prefix == Code) Error(sDecodeCircular);
    Code = prefix;
  }
  first = uint8_t(entry[size_t(Code)] >> 16);
  push(first);
  return true;
}

void lzw_decoder::run() {
  if (!restart()) return;

  const uint8_t* const buffer = reader.GetBuffer();
  int32_t start_bit = reader.GetStartBit();
  int32_t last_bit = reader.GetLastBit();
  uint8_t* d = dest;
  int32_t left = room;
  int32_t code_bits = bits;
  int32_t code_mask = (1 << bits) - 1;
  int32_t next_code = max_code;
  int32_t previous = old_code;
  uint8_t first_pixel = first;
  uint32_t* const table = entry.data();
  uint16_t* const lengths = length.data();

  // The slow paths work on the members; these move the state there and back.
  const auto save = [&] {
    reader.SetStartBit(start_bit);
    dest = d;
    room = left;
    bits = code_bits;
    max_code_size = code_mask + 1;
    max_code = next_code;
    old_code = previous;
    first = first_pixel;
  };
  const auto load = [&] {
    start_bit = reader.GetStartBit();
    last_bit = reader.GetLastBit();
    d = dest;
    left = room;
    code_bits = bits;
    code_mask = (1 << bits) - 1;
    next_code = max_code;
    previous = old_code;
    first_pixel = first;
  };
  // Adds the entry (previous string, first pixel of the current one).
  const auto add = [&] {
    if (next_code > GIFCodeMax) return;
    table[next_code] = uint32_t(previous) | uint32_t(first_pixel) << 16;
    // Entries are only added while codes are at most 12 bits wide, so
    // previous is below TableSize; when it is not assigned yet (previous >=
    // next_code) its length is 0.
    const uint16_t prefix_length = lengths[previous];
    lengths[next_code] = prefix_length != 0 ? uint16_t(prefix_length + 1) : uint16_t(0);
    ++next_code;
    if (next_code > code_mask && code_mask < GIFCodeMax) {
      ++code_bits;
      code_mask = (1 << code_bits) - 1;
    }
  };

  for (;;) {
    int32_t code;
    if (last_bit - start_bit >= code_bits) {
      code = int32_t((GetLE32(buffer + (start_bit >> 3)) >> (start_bit & 7)) & uint32_t(code_mask));
      start_bit += code_bits;
    } else {
      save();
      code = reader.ReadBits(code_bits);
      load();
      if (code < 0) return;
    }

    if (code < next_code) {
      if (code >= clear_code) {
        if (code == eof_code) return;
        if (code == clear_code) {
          save();
          if (!restart()) return;
          load();
          continue;
        }
      }
      const int32_t len = lengths[code];
      if (len != 0 && len <= left) {
        write_string(d, table, uint32_t(code), len);
        first_pixel = *d;
        d += len;
        left -= len;
        add();
        previous = code;
        if (left == 0) {
          save();
          if (!next_segment()) return;
          load();
        }
        continue;
      }
    } else if (previous < TableSize) {
      // A code not yet in the dictionary: the previous string followed by
      // its own first pixel.
      const int32_t len = lengths[previous];
      if (len != 0 && len < left) {
        write_string(d, table, uint32_t(previous), len);
        d[len] = first_pixel;
        first_pixel = *d;
        d += len + 1;
        left -= len + 1;
        add();
        previous = code;
        if (left == 0) {
          save();
          if (!next_segment()) return;
          load();
        }
        continue;
      }
    }
    save();
    if (!push_string(code)) return;
    load();
    add();
    previous = code;
    save();
    if (!drain_stack()) return;
    load();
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
  uint8_t* const image = Target.Allocate ? Target.Allocate() : nullptr;
  TGIFBitReader reader(Stream);
  reader.FOnWarning = Target.Warning;
  if (image != nullptr && Target.Width > 0 && Target.Height > 0) {
    lzw_decoder decoder(Stream, Target, reader, image, min_code_size);
    decoder.run();
  }
  // Whatever codes or sub-blocks remain (the end code, further codes, more
  // blocks) are skipped without a report.
  reader.SkipData();
}

}  // namespace gif
