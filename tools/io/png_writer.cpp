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
constexpr int kDeflateLevel = 4;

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
uint64_t row_cost(const uint8_t* Row, size_t Size) {
  uint64_t sum = 0;
  for (size_t i = 0; i < Size; ++i) sum += uint32_t(std::abs(int(int8_t(Row[i]))));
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

// Filters one row of Size bytes (Prior: the row above, zeros for the
// first) into Out: a filter type byte and the filtered bytes. Each of the
// five filters is tried and the one of the lowest cost kept, the first of
// equal costs.
void filter_row(const uint8_t* Row, const uint8_t* Prior, size_t Size, uint8_t* Out,
                std::array<std::vector<uint8_t>, 4>& Trials) {
  constexpr size_t kPixel = 4;
  uint8_t* sub = Trials[0].data();
  uint8_t* up = Trials[1].data();
  uint8_t* average = Trials[2].data();
  uint8_t* paeth_row = Trials[3].data();
  // The first pixel has no left neighbour: it and its corner are zero.
  for (size_t i = 0; i < kPixel; ++i) {
    sub[i] = Row[i];
    up[i] = uint8_t(Row[i] - Prior[i]);
    average[i] = uint8_t(Row[i] - Prior[i] / 2);
    paeth_row[i] = uint8_t(Row[i] - Prior[i]);
  }
  for (size_t i = kPixel; i < Size; ++i) sub[i] = uint8_t(Row[i] - Row[i - kPixel]);
  for (size_t i = kPixel; i < Size; ++i) up[i] = uint8_t(Row[i] - Prior[i]);
  for (size_t i = kPixel; i < Size; ++i) average[i] = uint8_t(Row[i] - (Row[i - kPixel] + Prior[i]) / 2);
  for (size_t i = kPixel; i < Size; ++i)
    paeth_row[i] = uint8_t(Row[i] - paeth(Row[i - kPixel], Prior[i], Prior[i - kPixel]));
  const uint8_t* best = Row;
  uint8_t best_type = 0;
  uint64_t best_cost = row_cost(Row, Size);
  for (uint8_t type = 1; type <= 4; ++type) {
    const uint64_t cost = row_cost(Trials[type - 1].data(), Size);
    if (cost < best_cost) {
      best_cost = cost;
      best = Trials[type - 1].data();
      best_type = type;
    }
  }
  Out[0] = best_type;
  std::copy(best, best + Size, Out + 1);
}

}  // namespace

std::vector<uint8_t> EncodePNG(const std::string& FileName, const TRGBAImage& Image) {
  if (Image.width < 1 || Image.height < 1 || Image.pixels.size() != size_t(Image.width) * size_t(Image.height) * 4)
    throw TPictureError(FileName + ": cannot encode the PNG: the picture is empty or of the wrong size");
  const size_t row_size = size_t(Image.width) * 4;
  std::vector<uint8_t> filtered(size_t(Image.height) * (row_size + 1));
  const std::vector<uint8_t> zeros(row_size, 0);
  std::array<std::vector<uint8_t>, 4> trials;
  for (std::vector<uint8_t>& trial : trials) trial.resize(row_size);
  for (size_t y = 0; y < size_t(Image.height); ++y) {
    const uint8_t* row = Image.pixels.data() + y * row_size;
    filter_row(row, y == 0 ? zeros.data() : row - row_size, row_size, filtered.data() + y * (row_size + 1), trials);
  }

  libdeflate_compressor* compressor = thread_compressor();
  if (compressor == nullptr) throw TPictureError(FileName + ": cannot encode the PNG: out of memory");
  std::vector<uint8_t> data(libdeflate_zlib_compress_bound(compressor, filtered.size()));
  data.resize(libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), data.data(), data.size()));
  if (data.empty()) throw TPictureError(FileName + ": cannot encode the PNG: the compressor failed");

  std::vector<uint8_t> bytes(kSignature.begin(), kSignature.end());
  bytes.reserve(bytes.size() + data.size() + 64 + 12 * (data.size() / kMaxChunkData));
  std::vector<uint8_t> header;
  put_u32(header, uint32_t(Image.width));
  put_u32(header, uint32_t(Image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlacing
  put_chunk(bytes, "IHDR", header.data(), header.size());
  const uint8_t perceptual = 0;  // the samples are sRGB
  put_chunk(bytes, "sRGB", &perceptual, 1);
  for (size_t at = 0; at < data.size(); at += kMaxChunkData)
    put_chunk(bytes, "IDAT", data.data() + at, std::min(kMaxChunkData, data.size() - at));
  put_chunk(bytes, "IEND", nullptr, 0);
  return bytes;
}

}  // namespace tool
