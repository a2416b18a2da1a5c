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

#include "gif/color/color_lookup.h"

namespace gif {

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
// The row term read for a pixel is the one that receives its 3/16 share.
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
    const uint8_t r = Adjust(*ErrorR, CurrentErrorR, Red);
    const uint8_t g = Adjust(*ErrorG, CurrentErrorG, Green);
    const uint8_t b = Adjust(*ErrorB, CurrentErrorB, Blue);
    const uint8_t index = TDitherEngine::DitherWith(Lookup, r, g, b, R, G, B);
    Spread(*ErrorR, CurrentErrorR, BelowErrorR, BelowPrevErrorR, R);
    Spread(*ErrorG, CurrentErrorG, BelowErrorG, BelowPrevErrorG, G);
    Spread(*ErrorB, CurrentErrorB, BelowErrorB, BelowPrevErrorB, B);
    ErrorR += FDirection;
    ErrorG += FDirection;
    ErrorB += FDirection;
    return index;
  }

 private:
  // Current carries 7/16 of the previous pixel's error (times 16).
  uint8_t Adjust(int32_t Slot, int32_t& Current, uint8_t Value) const {
    Current = Clamp(ErrorLimit((Slot + Current + 8) / 16) + Value);
    return uint8_t(Current);
  }
  // A pixel that met its entry exactly leaves the pending shares unshifted.
  static void Spread(int32_t& Slot, int32_t& Current, int32_t& Below, int32_t& BelowPrev, uint8_t Chosen) {
    const int32_t e = Current - Chosen;
    Current = e;
    if (e == 0) return;
    Slot = BelowPrev + 3 * e;
    BelowPrev = Below + 5 * e;
    Below = e;
    Current = 7 * e;
  }
  void PlaceCursors();

  std::unique_ptr<int32_t[]> ErrorsR, ErrorsG, ErrorsB;  // owned, FWidth + 2 terms each
  int32_t* ErrorR = nullptr;                             // cursors into the rows
  int32_t* ErrorG = nullptr;
  int32_t* ErrorB = nullptr;
  int32_t CurrentErrorR = 0, CurrentErrorG = 0, CurrentErrorB = 0;
  int32_t BelowErrorR = 0, BelowErrorG = 0, BelowErrorB = 0;
  int32_t BelowPrevErrorR = 0, BelowPrevErrorG = 0, BelowPrevErrorB = 0;
};

// The error rows of the kernel engines: Rows rows per channel of Width +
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

 private:
  size_t FLength;
  std::unique_ptr<int32_t[]> FStorage;  // owned, 3 * Rows rows
  int32_t* FRow[3][Rows];               // channel red, green, blue; row 0 is the current pixel row
  int32_t FTerm = Margin;
};

// Base of the three engines with 5x3 kernels: the current row and two below.
class T5by3Ditherer : public TDitherEngine {
 public:
  HOST_CLASS_NAME(T5by3Ditherer)
  T5by3Ditherer(int32_t AWidth, TColorLookup* Lookup);
  void Reset() override;
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherAs<T5by3Ditherer>(*FLookup, Red, Green, Blue, R, G, B);
  }
  void NextLine() override;
  // Adds Error times the kernel's weights around the three cursors.
  virtual void Propagate(int32_t* Errors0, int32_t* Errors1, int32_t* Errors2, int32_t Error) = 0;

 protected:
  // The step of Dither with the engine's final type known, so that its
  // Propagate (and, when it declares KernelDivisor, the division) inlines.
  template <class TSelf, class TLookup>
  uint8_t DitherAs(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    int32_t divisor = FDivisor;
    if constexpr (requires { TSelf::KernelDivisor; }) divisor = TSelf::KernelDivisor;
    const auto adjust = [&](int Channel, uint8_t Value) {
      return Clamp(ErrorLimit((*FRows.Cursor(Channel, 0) + divisor / 2) / divisor) + Value);
    };
    const uint8_t color[3] = {adjust(0, Red), adjust(1, Green), adjust(2, Blue)};
    const uint8_t index = TDitherEngine::DitherWith(Lookup, color[0], color[1], color[2], R, G, B);
    const uint8_t chosen[3] = {R, G, B};
    for (int c = 0; c < 3; ++c) {
      const int32_t e = color[c] - chosen[c];
      if (e != 0) static_cast<TSelf*>(this)->Propagate(FRows.Cursor(c, 0), FRows.Cursor(c, 1), FRows.Cursor(c, 2), e);
    }
    FRows.Step(FDirection);
    return index;
  }

  TKernelErrorRows<3, 2> FRows;
  int32_t FDirection2 = 0;  // twice FDirection
  int32_t FDivisor = 1;
};

class TStuckiDitherer final : public T5by3Ditherer {
 public:
  HOST_CLASS_NAME(TStuckiDitherer)
  static constexpr int32_t KernelDivisor = 42;
  TStuckiDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) { FDivisor = KernelDivisor; }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherAs<TStuckiDitherer>(Lookup, Red, Green, Blue, R, G, B);
  }
  void Propagate(int32_t* Errors0, int32_t* Errors1, int32_t* Errors2, int32_t Error) override {
    const int32_t d1 = FDirection, d2 = FDirection2;
    Errors0[d1] += 8 * Error;
    Errors0[d2] += 4 * Error;
    Errors1[-d2] += 2 * Error;
    Errors1[-d1] += 4 * Error;
    Errors1[0] += 8 * Error;
    Errors1[d1] += 4 * Error;
    Errors1[d2] += 2 * Error;
    Errors2[-d2] += Error;
    Errors2[-d1] += 2 * Error;
    Errors2[0] += 4 * Error;
    Errors2[d1] += 2 * Error;
    Errors2[d2] += Error;
  }
};

class TSierraDitherer final : public T5by3Ditherer {
 public:
  HOST_CLASS_NAME(TSierraDitherer)
  static constexpr int32_t KernelDivisor = 32;
  TSierraDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) { FDivisor = KernelDivisor; }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherAs<TSierraDitherer>(Lookup, Red, Green, Blue, R, G, B);
  }
  void Propagate(int32_t* Errors0, int32_t* Errors1, int32_t* Errors2, int32_t Error) override {
    const int32_t d1 = FDirection, d2 = FDirection2;
    Errors0[d1] += 5 * Error;
    Errors0[d2] += 3 * Error;
    Errors1[-d2] += 2 * Error;
    Errors1[-d1] += 4 * Error;
    Errors1[0] += 5 * Error;
    Errors1[d1] += 4 * Error;
    Errors1[d2] += 2 * Error;
    Errors2[-d1] += 2 * Error;
    Errors2[0] += 3 * Error;
    Errors2[d1] += 2 * Error;
  }
};

// Jarvis, Judice and Ninke.
class TJaJuNiDitherer final : public T5by3Ditherer {
 public:
  HOST_CLASS_NAME(TJaJuNiDitherer)
  static constexpr int32_t KernelDivisor = 48;
  TJaJuNiDitherer(int32_t AWidth, TColorLookup* Lookup) : T5by3Ditherer(AWidth, Lookup) { FDivisor = KernelDivisor; }
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    return DitherAs<TJaJuNiDitherer>(Lookup, Red, Green, Blue, R, G, B);
  }
  void Propagate(int32_t* Errors0, int32_t* Errors1, int32_t* Errors2, int32_t Error) override {
    const int32_t d1 = FDirection, d2 = FDirection2;
    Errors0[d1] += 7 * Error;
    Errors0[d2] += 5 * Error;
    Errors1[-d2] += 3 * Error;
    Errors1[-d1] += 5 * Error;
    Errors1[0] += 7 * Error;
    Errors1[d1] += 5 * Error;
    Errors1[d2] += 3 * Error;
    Errors2[-d2] += Error;
    Errors2[-d1] += 3 * Error;
    Errors2[0] += 5 * Error;
    Errors2[d1] += 3 * Error;
    Errors2[d2] += Error;
  }
};

// Stevenson and Arce: four rows, offsets up to three pixels either side.
class TSteveArcheDitherer final : public TDitherEngine {
 public:
  HOST_CLASS_NAME(TSteveArcheDitherer)
  TSteveArcheDitherer(int32_t AWidth, TColorLookup* Lookup);
  void Reset() override;
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  void NextLine() override;

  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    const auto adjust = [&](int Channel, uint8_t Value) {
      return Clamp(ErrorLimit((*FRows.Cursor(Channel, 0) + 100) / 200) + Value);
    };
    const uint8_t color[3] = {adjust(0, Red), adjust(1, Green), adjust(2, Blue)};
    const uint8_t index = TDitherEngine::DitherWith(Lookup, color[0], color[1], color[2], R, G, B);
    const uint8_t chosen[3] = {R, G, B};
    const int32_t d1 = FDirection, d2 = FDirection2, d3 = FDirection3;
    for (int c = 0; c < 3; ++c) {
      const int32_t e = color[c] - chosen[c];
      if (e == 0) continue;
      int32_t* errors0 = FRows.Cursor(c, 0);
      int32_t* errors1 = FRows.Cursor(c, 1);
      int32_t* errors2 = FRows.Cursor(c, 2);
      int32_t* errors3 = FRows.Cursor(c, 3);
      errors0[d2] += 32 * e;
      errors1[-d3] += 12 * e;
      errors1[-d1] += 26 * e;
      errors1[d1] += 30 * e;
      errors1[d3] += 16 * e;
      errors2[-d2] += 12 * e;
      errors2[0] += 26 * e;
      errors2[d2] += 12 * e;
      errors3[-d3] += 5 * e;
      errors3[-d1] += 12 * e;
      errors3[d1] += 12 * e;
      errors3[d3] += 5 * e;
    }
    FRows.Step(FDirection);
    return index;
  }

 private:
  TKernelErrorRows<4, 3> FRows;
  int32_t FDirection2 = 0;  // twice FDirection
  int32_t FDirection3 = 0;  // three times FDirection
};

class TBurkesDitherer final : public TDitherEngine {
 public:
  HOST_CLASS_NAME(TBurkesDitherer)
  TBurkesDitherer(int32_t AWidth, TColorLookup* Lookup);
  void Reset() override;
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return DitherWith(*FLookup, Red, Green, Blue, R, G, B);
  }
  void NextLine() override;

  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
    const auto adjust = [&](int Channel, uint8_t Value) {
      return Clamp(ErrorLimit((*FRows.Cursor(Channel, 0) + 16) / 32) + Value);
    };
    const uint8_t color[3] = {adjust(0, Red), adjust(1, Green), adjust(2, Blue)};
    const uint8_t index = TDitherEngine::DitherWith(Lookup, color[0], color[1], color[2], R, G, B);
    const uint8_t chosen[3] = {R, G, B};
    const int32_t d1 = FDirection, d2 = FDirection2;
    for (int c = 0; c < 3; ++c) {
      const int32_t e = color[c] - chosen[c];
      if (e == 0) continue;
      int32_t* errors0 = FRows.Cursor(c, 0);
      int32_t* errors1 = FRows.Cursor(c, 1);
      errors0[d1] += 8 * e;
      errors0[d2] += 4 * e;
      errors1[-d2] += 2 * e;
      errors1[-d1] += 4 * e;
      errors1[0] += 8 * e;
      errors1[d1] += 4 * e;
      errors1[d2] += 2 * e;
    }
    FRows.Step(FDirection);
    return index;
  }

 private:
  TKernelErrorRows<2, 2> FRows;
  int32_t FDirection2 = 0;  // twice FDirection
};

}  // namespace gif
