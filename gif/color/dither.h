// Dither engines: turn 24-bit pixels, fed one at a time and row by row in
// serpentine order, into palette indices through a color lookup, diffusing
// each pixel's quantization error onto pixels not yet visited.
//
// Caller protocol: create; Reset; for each row start at GetColumn() and,
// while 0 <= GetColumn() < GetWidth(), call Dither (or NextColumn to leave a
// pixel out) for the pixel at GetColumn(), stepping source and destination by
// GetDirection(); then NextLine.
//
// Dither is virtual for callers that hold a TDitherEngine. Each engine also
// has a non-virtual DitherWith, templated on the lookup's type: a row loop
// that knows both final types (the engine's and a final lookup's) calls it so
// that the whole per-pixel step inlines. DitherWith must be called on the
// engine's exact type; the base's is the plain nearest-color step.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "gif/color/color_lookup.h"

namespace gif {

// The weights of an error-diffusion kernel and the divisor that they sum to:
// Rows rows, row 0 the pixel's own, of 2 * Margin + 1 terms centred on the
// pixel, the offsets in the direction of travel.
template <int Rows, int Margin>
struct TKernel {
  int32_t divisor;
  int32_t weights[Rows][2 * Margin + 1];
};

// The error rows of the diffusing engines: Rows rows per channel of Width +
// 2 * Margin terms, allocated in one block. Column x of the image is term
// x + Margin of every row in both directions, so every cursor of every row
// stands on one common term; a kernel reaches at most Margin terms either side.
template <int Rows, int Margin>
class TKernelErrorRows {
 public:
  explicit TKernelErrorRows(int32_t Width)
      : FLength(size_t(Width) + 2 * Margin), FStorage(std::make_unique_for_overwrite<int32_t[]>(3 * Rows * FLength)) {
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < Rows; ++j) FRow[c][j] = FStorage.get() + (c * Rows + j) * FLength;
  }
  void Clear() { std::fill_n(FStorage.get(), 3 * Rows * FLength, 0); }
  // Clears row 0 of each channel and moves it behind the others.
  void Rotate() {
    for (int c = 0; c < 3; ++c) {
      int32_t* old = FRow[c][0];
      std::fill_n(old, FLength, 0);
      for (int j = 0; j + 1 < Rows; ++j) FRow[c][j] = FRow[c][j + 1];
      FRow[c][Rows - 1] = old;
    }
  }
  void Place(int32_t Column) { FTerm = Column + Margin; }
  void Step(int32_t Direction) { FTerm += Direction; }
  int32_t* Cursor(int Channel, int Row) { return FRow[Channel][Row] + FTerm; }
  // Adds Error times each nonzero weight of Kernel to its term of Channel,
  // the offsets taken in Direction (+1 or -1, known at compile time, so every
  // offset is a constant). The cursors are read once, before the terms are
  // written.
  template <TKernel<Rows, Margin> Kernel, int Direction>
  void Spread(int Channel, int32_t Error) {
    int32_t* row[Rows];
    for (int j = 0; j < Rows; ++j) row[j] = Cursor(Channel, j);
    [&]<int... Term>(std::integer_sequence<int, Term...>) {
      (Add<Kernel.weights[Term / kSide][Term % kSide], (Term % kSide - Margin) * Direction>(row[Term / kSide], Error),
       ...);
    }
    (std::make_integer_sequence<int, Rows * kSide>{});
  }

 private:
  static constexpr int kSide = 2 * Margin + 1;
  template <int32_t Weight, int Offset>
  static void Add(int32_t* Row, int32_t Error) {
    if constexpr (Weight != 0) Row[Offset] += Weight * Error;
  }

  size_t FLength;
  std::unique_ptr<int32_t[]> FStorage;  // owned, 3 * Rows rows
  int32_t* FRow[3][Rows];               // channel red, green, blue; row 0 is the current pixel row
  int32_t FTerm = Margin;
};

// Base of all engines, and the engine of dmNearest (no diffusion).
class TDitherEngine : public host::TObject {
 public:
  HOST_CLASS_NAME(TDitherEngine)
  // A width below 0 counts as 0. The lookup is borrowed and must outlive the
  // engine. The direction is 0 until Reset.
  TDitherEngine(int32_t AWidth, TColorLookup* Lookup);
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  virtual void Reset();
  virtual uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  virtual void NextLine();
  void NextColumn() { FColumn += FDirection; }

  int32_t GetDirection() const { return FDirection; }
  int32_t GetColumn() const { return FColumn; }
  int32_t GetWidth() const { return FWidth; }
  TColorLookup* GetLookup() const { return FLookup; }
  // The error actually added to a pixel for a raw error of -255..255.
  int32_t ErrorLimit(int32_t Error) const { return FErrorLimit[Error + 255]; }

  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    const uint8_t index = Lookup.Lookup(Red, Green, Blue, R, G, B);
    NextColumn();
    return index;
  }

 protected:
  // Identity below Knee1, one step for every two units up to Knee2, flat
  // ((Knee1 + Knee2) / 2) from there on; odd-symmetric.
  void SetErrorLimits(int32_t Knee1, int32_t Knee2);
  static uint8_t Clamp(int32_t Value) { return Value < 0 ? 0 : Value > 255 ? 255 : uint8_t(Value); }

  int32_t FDirection = 0;  // +1 left to right, -1 right to left
  int32_t FColumn = 0;     // column of the next pixel
  TColorLookup* FLookup;   // not owned
  int32_t FWidth;

 private:
  int32_t FErrorLimit[511];  // entry e + 255 for e in -255..255
};

// Floyd-Steinberg with one error row per channel of FWidth + 2 terms and the
// pending shares of the pixels below carried in three terms per channel.
// The row term read for a pixel is the one that receives its 3/16 share: the
// term of the column behind it.
class TFloydSteinbergDitherer final : public TDitherEngine {
 public:
  HOST_CLASS_NAME(TFloydSteinbergDitherer)
  TFloydSteinbergDitherer(int32_t AWidth, TColorLookup* Lookup);
  void Reset() override;
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  void NextLine() override;

  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    const uint8_t color[3] = {Adjust(0, Red), Adjust(1, Green), Adjust(2, Blue)};
    const uint8_t index = TDitherEngine::DitherWith(Lookup, color[0], color[1], color[2], R, G, B);
    const uint8_t chosen[3] = {R, G, B};
    for (int c = 0; c < 3; ++c) Spread(c, chosen[c]);
    FRows.Step(FDirection);
    return index;
  }

 private:
  // FCurrent carries 7/16 of the previous pixel's error (times 16).
  uint8_t Adjust(int Channel, uint8_t Value) {
    int32_t& current = FCurrent[Channel];
    current = Clamp(ErrorLimit((*FRows.Cursor(Channel, 0) + current + 8) / 16) + Value);
    return uint8_t(current);
  }
  // A pixel that met its entry exactly leaves the pending shares unshifted.
  void Spread(int Channel, uint8_t Chosen) {
    int32_t& current = FCurrent[Channel];
    const int32_t error = current - Chosen;
    current = error;
    if (error == 0) return;
    *FRows.Cursor(Channel, 0) = FBelowPrev[Channel] + 3 * error;
    FBelowPrev[Channel] = FBelow[Channel] + 5 * error;
    FBelow[Channel] = error;
    current = 7 * error;
  }
  // Empties the carried terms and places the cursor for a new row.
  void StartRow();

  TKernelErrorRows<1, 1> FRows;
  int32_t FCurrent[3] = {};    // per channel red, green, blue
  int32_t FBelow[3] = {};      // the 1/16 share of the last pixel, for the term below the next
  int32_t FBelowPrev[3] = {};  // the shares so far for the term below the last pixel
};

// Base of the engines that spread a TKernel over TKernelErrorRows: Rows rows
// of error terms, Margin terms either side.
template <int Rows, int Margin>
class TKernelDitherer : public TDitherEngine {
 public:
  void Reset() override {
    TDitherEngine::Reset();
    FRows.Clear();
    FRows.Place(FColumn);
  }
  void NextLine() override {
    FRows.Rotate();
    TDitherEngine::NextLine();
    FRows.Place(FColumn);
  }

 protected:
  TKernelDitherer(int32_t AWidth, TColorLookup* Lookup) : TDitherEngine(AWidth, Lookup), FRows(FWidth) {}

  // One pixel: each channel gets its pending error, rounded over the
  // divisor and limited; after the lookup, each channel's error is spread
  // with the kernel's weights, known at compile time so that the zero
  // weights drop out and the division inlines.
  template <TKernel<Rows, Margin> Kernel, class TLookup>
  uint8_t DitherKernel(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    const auto adjust = [&](int Channel, uint8_t Value) {
      return Clamp(ErrorLimit((*FRows.Cursor(Channel, 0) + Kernel.divisor / 2) / Kernel.divisor) + Value);
    };
    const uint8_t color[3] = {adjust(0, Red), adjust(1, Green), adjust(2, Blue)};
    const uint8_t index = TDitherEngine::DitherWith(Lookup, color[0], color[1], color[2], R, G, B);
    const uint8_t chosen[3] = {R, G, B};
    const int32_t direction = FDirection;
    for (int c = 0; c < 3; ++c) {
      const int32_t error = color[c] - chosen[c];
      if (error == 0) continue;
      if (direction > 0)
        FRows.template Spread<Kernel, 1>(c, error);
      else
        FRows.template Spread<Kernel, -1>(c, error);
    }
    FRows.Step(direction);
    return index;
  }

  TKernelErrorRows<Rows, Margin> FRows;
};

// Base of the three engines with 5x3 kernels: the current row and two below.
class T5by3Ditherer : public TKernelDitherer<3, 2> {
 public:
  HOST_CLASS_NAME(T5by3Ditherer)

 protected:
  enum TKernelKind { kkStucki, kkSierra, kkJaJuNi };
  // The kernels of the three, by TKernelKind.
  static constexpr TKernel<3, 2> kKernels[] = {
      {42, {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}},
      {32, {{0, 0, 0, 5, 3}, {2, 4, 5, 4, 2}, {0, 2, 3, 2, 0}}},
      {48, {{0, 0, 0, 7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}}},
  };

  T5by3Ditherer(int32_t AWidth, TColorLookup* Lookup) : TKernelDitherer(AWidth, Lookup) { SetErrorLimits(8, 32); }
};

class TStuckiDitherer final : public T5by3Ditherer {
 public:
  HOST_CLASS_NAME(TStuckiDitherer)
  static constexpr int32_t KernelDivisor = kKernels[kkStucki].divisor;
  TStuckiDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) {}
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherKernel<kKernels[kkStucki]>(Lookup, Red, Green, Blue, R, G, B);
  }
};

class TSierraDitherer final : public T5by3Ditherer {
 public:
  HOST_CLASS_NAME(TSierraDitherer)
  static constexpr int32_t KernelDivisor = kKernels[kkSierra].divisor;
  TSierraDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) {}
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherKernel<kKernels[kkSierra]>(Lookup, Red, Green, Blue, R, G, B);
  }
};

// Jarvis, Judice and Ninke.
class TJaJuNiDitherer final : public T5by3Ditherer {
 public:
  HOST_CLASS_NAME(TJaJuNiDitherer)
  static constexpr int32_t KernelDivisor = kKernels[kkJaJuNi].divisor;
  TJaJuNiDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) {}
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherKernel<kKernels[kkJaJuNi]>(Lookup, Red, Green, Blue, R, G, B);
  }
};

// Stevenson and Arce: four rows, offsets up to three pixels either side.
class TSteveArcheDitherer final : public TKernelDitherer<4, 3> {
 public:
  HOST_CLASS_NAME(TSteveArcheDitherer)
  TSteveArcheDitherer(int32_t AWidth, TColorLookup* Lookup) : TKernelDitherer(AWidth, Lookup) { SetErrorLimits(8, 16); }
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherKernel<kKernel>(Lookup, Red, Green, Blue, R, G, B);
  }

 private:
  static constexpr TKernel<4, 3> kKernel = {
      200, {{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}};
};

class TBurkesDitherer final : public TKernelDitherer<2, 2> {
 public:
  HOST_CLASS_NAME(TBurkesDitherer)
  TBurkesDitherer(int32_t AWidth, TColorLookup* Lookup) : TKernelDitherer(AWidth, Lookup) { SetErrorLimits(16, 48); }
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherKernel<kKernel>(Lookup, Red, Green, Blue, R, G, B);
  }

 private:
  static constexpr TKernel<2, 2> kKernel = {32, {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}}};
};

}  // namespace gif
