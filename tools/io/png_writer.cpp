#include "tools/io/png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace tool {

namespace {

// The deflate level of the picture data, chosen by measurement (README,
// "PNG files"): beyond it the files shrink by little for much more time.
constexpr int kDeflateLevel = 3;

// The largest IDAT chunk written; longer data goes into several.
constexpr size_t kMaxChunkData = size_t(1) << 30;

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct TCompressorFree {
  void operator()(libdeflate_compressor* Compressor) const { libdeflate_free_compressor(Compressor); }
};

// Each thread keeps its compressor for the pictures it encodes.
libdeflate_compressor* thread_compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, TCompressorFree> compressor(
      libdeflate_alloc_compressor(kDeflateLevel));
  return compressor.get();
}

void put_u32(std::vector<uint8_t>& Bytes, uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Bytes.push_back(uint8_t(Value >> shift));
}

void put_chunk(std::vector<uint8_t>& Bytes, const char (&Type)[5], const uint8_t* Data, size_t Size) {
  put_u32(Bytes, uint32_t(Size));
  const size_t type_at = Bytes.size();
  Bytes.insert(Bytes.end(), Type, Type + 4);
  Bytes.insert(Bytes.end(), Data, Data + Size);
  put_u32(Bytes, libdeflate_crc32(0, Bytes.data() + type_at, Size + 4));
}

// The filter cost of a row: the sum of its bytes as signed magnitudes.
// The magnitude of a byte b read as signed is the lesser of b and -b as
// bytes; a row of at most 4 x 65535 bytes sums to less than 2^32.
uint32_t row_cost(const uint8_t* Row, size_t Size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < Size; ++i) {
    const uint8_t byte = Row[i];
    const auto negated = uint8_t(0 - byte);
    sum += byte < negated ? byte : negated;
  }
  return sum;
}

// The Paeth predictor, without branches.
uint8_t paeth(int A, int B, int C) {
  const int pa = std::abs(B - C);
  const int pb = std::abs(A - C);
  const int pc = std::abs(A + B - 2 * C);
  const int b_or_c = pb <= pc ? B : C;
  return uint8_t(pa <= pb && pa <= pc ? A : b_or_c);
}

// Writes the row of Size bytes (Prior: the row above, zeros for the first)
// filtered by Type (1 to 4) into Out.
void filter_into(uint8_t Type, const uint8_t* Row, const uint8_t* Prior, size_t Size, uint8_t* Out) {
  constexpr size_t kPixel = 4;
  // The first pixel has no left neighbour: it and its corner are zero.
  for (size_t i = 0; i < kPixel; ++i)
    Out[i] = uint8_t(Type == 1 ? Row[i] : Type == 3 ? Row[i] - Prior[i] / 2 : Row[i] - Prior[i]);
  switch (Type) {
    case 1:
      for (size_t i = kPixel; i < Size; ++i) Out[i] = uint8_t(Row[i] - Row[i - kPixel]);
      break;
    case 2:
      for (size_t i = kPixel; i < Size; ++i) Out[i] = uint8_t(Row[i] - Prior[i]);
      break;
    case 3:
      for (size_t i = kPixel; i < Size; ++i) Out[i] = uint8_t(Row[i] - (Row[i - kPixel] + Prior[i]) / 2);
      break;
    default:
      for (size_t i = kPixel; i < Size; ++i)
        Out[i] = uint8_t(Row[i] - paeth(Row[i - kPixel], Prior[i], Prior[i - kPixel]));
  }
}

// Filters one row of Size bytes (Prior: the row above, zeros for the
// first) into Out: a filter type byte and the filtered bytes. Of the five
// filters the one of the lowest cost is kept, the first of equal costs; the
// filters are tried in order, and a cost of zero ends the search, as no
// later filter can beat it. Trial holds Size bytes.
void filter_row(const uint8_t* Row, const uint8_t* Prior, size_t Size, uint8_t* Out, uint8_t* Trial) {
  uint8_t best_type = 0;
  uint32_t best_cost = row_cost(Row, Size);
  std::copy(Row, Row + Size, Out + 1);
  for (uint8_t type = 1; type <= 4 && best_cost > 0; ++type) {
    filter_into(type, Row, Prior, Size, Trial);
    const uint32_t cost = row_cost(Trial, Size);
    if (cost < best_cost) {
      best_cost = cost;
      best_type = type;
      std::copy(Trial, Trial + Size, Out + 1);
    }
  }
  Out[0] = best_type;
}

// The buffers of each thread, kept for the pictures it encodes: the
// filtered rows and the compressed data.
struct TEncodeBuffers {
  std::vector<uint8_t> filtered;
  std::vector<uint8_t> trial;
  std::vector<uint8_t> data;
};

TEncodeBuffers& thread_buffers() {
  thread_local TEncodeBuffers buffers;
  return buffers;
}

}  // namespace

std::vector<uint8_t> EncodePNG(const std::string& FileName, const TRGBAImage& Image) {
  if (Image.width < 1 || Image.height < 1 || Image.pixels.size() != size_t(Image.width) * size_t(Image.height) * 4)
    throw TPictureError(FileName + ": cannot encode the PNG: the picture is empty or of the wrong size");
  const size_t row_size = size_t(Image.width) * 4;
  TEncodeBuffers& buffers = thread_buffers();
  std::vector<uint8_t>& filtered = buffers.filtered;
  filtered.resize(size_t(Image.height) * (row_size + 1));
  buffers.trial.resize(row_size);
  const std::vector<uint8_t> zeros(row_size, 0);
  for (size_t y = 0; y < size_t(Image.height); ++y) {
    const uint8_t* row = Image.pixels.data() + y * row_size;
    filter_row(row, y == 0 ? zeros.data() : row - row_size, row_size, filtered.data() + y * (row_size + 1),
               buffers.trial.data());
  }

  libdeflate_compressor* compressor = thread_compressor();
  if (compressor == nullptr) throw TPictureError(FileName + ": cannot encode the PNG: out of memory");
  std::vector<uint8_t>& data = buffers.data;
  data.resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
  const size_t size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), data.data(), data.size());
  if (size == 0) throw TPictureError(FileName + ": cannot encode the PNG: the compressor failed");

  std::vector<uint8_t> bytes(kSignature.begin(), kSignature.end());
  bytes.reserve(bytes.size() + size + 64 + 12 * (size / kMaxChunkData));
  std::vector<uint8_t> header;
  put_u32(header, uint32_t(Image.width));
  put_u32(header, uint32_t(Image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlacing
  put_chunk(bytes, "IHDR", header.data(), header.size());
  const uint8_t perceptual = 0;  // the samples are sRGB
  put_chunk(bytes, "sRGB", &perceptual, 1);
  for (size_t at = 0; at < size; at += kMaxChunkData)
    put_chunk(bytes, "IDAT", data.data() + at, std::min(kMaxChunkData, size - at));
  put_chunk(bytes, "IEND", nullptr, 0);
  return bytes;
}

}  // namespace tool
