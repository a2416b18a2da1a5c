#include "gif/color/palette_refine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gif {

using namespace host;

namespace {

constexpr int32_t GroupShift = 8 - TRefinedPalette::HistogramBits;

HPALETTE create_palette(const std::vector<PALETTEENTRY>& Entries) {
  LOGPALETTE Palette;
  Palette.palNumEntries = uint16_t(Entries.size());
  std::copy(Entries.begin(), Entries.end(), Palette.palPalEntry);
  return host::CreatePalette(&Palette);
}

struct TColor {
  float Red, Green, Blue;
};

float distance(const TColor& a, const TColor& b) {
  const float dr = a.Red - b.Red, dg = a.Green - b.Green, db = a.Blue - b.Blue;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// Lloyd's algorithm over weighted points with Hamerly's bounds: each point
// keeps an upper bound of the distance to its center and a lower bound of
// the distance to every other center, both carried through the centers'
// moves, and is measured against the centers only when the bounds do not
// settle it. Then only the centers whose projection on the points' main axis
// lies within reach are measured (a distance is never shorter than the
// distance of the projections).
class TLloyd {
 public:
  struct TPoint {
    TColor Color;  // the mean color of the group
    int64_t Count, Red, Green, Blue;
  };

  // Starts from Centers, and adds centers at the points served worst until
  // there are Wanted.
  TLloyd(std::vector<TPoint> Points, std::vector<TColor> Centers, size_t Wanted)
      : FPoints(std::move(Points)),
        FCenters(std::move(Centers)),
        FCenter(FPoints.size()),
        FUpper(FPoints.size()),
        FLower(FPoints.size()) {
    FAxis = main_axis(FPoints);
    for (const TPoint& p : FPoints) FFixedPoints.push_back(fixed(p.Color));
    AssignAll();
    if (FCenters.size() < Wanted) {
      for (const size_t i : Worst(Wanted - FCenters.size())) FCenters.push_back(FPoints[i].Color);
      AssignAll();
    }
  }

  // One step: centers to the means of their points (centers left without
  // points to the points served worst), then the points to their nearest
  // centers. False when no point changed its center.
  bool Round() {
    const size_t Count = FCenters.size();
    std::vector<float> Moves(Count, 0.0f);
    std::vector<TColor> Moved(Count);
    std::vector<size_t> Idle;
    for (size_t j = 0; j < Count; ++j) {
      const TSum& Sum = FSums[j];
      if (Sum.Count == 0) {
        Idle.push_back(j);
        continue;
      }
      Moved[j] = {float(double(Sum.Red) / double(Sum.Count)), float(double(Sum.Green) / double(Sum.Count)),
                  float(double(Sum.Blue) / double(Sum.Count))};
    }
    const std::vector<size_t> Worse = Worst(Idle.size());
    for (size_t k = 0; k < Idle.size(); ++k)
      Moved[Idle[k]] = k < Worse.size() ? FPoints[Worse[k]].Color : FCenters[Idle[k]];
    for (size_t j = 0; j < Count; ++j) {
      Moves[j] = distance(Moved[j], FCenters[j]);
      FCenters[j] = Moved[j];
    }
    Sort();
    // A point's lower bound falls by the largest move of a center other
    // than its own.
    size_t First = 0;
    for (size_t j = 1; j < Count; ++j)
      if (Moves[j] > Moves[First]) First = j;
    float Second = 0;
    for (size_t j = 0; j < Count; ++j)
      if (j != First) Second = std::max(Second, Moves[j]);
    // Half the distance from each center to its nearest other one: a point
    // nearer than that to its center has no nearer center.
    std::vector<float> Half(Count, std::numeric_limits<float>::max());
    for (size_t j = 0; j < Count; ++j)
      for (size_t k = j + 1; k < Count; ++k) {
        const float d = distance(FCenters[j], FCenters[k]) / 2;
        Half[j] = std::min(Half[j], d);
        Half[k] = std::min(Half[k], d);
      }
    bool Changed = false;
    for (size_t i = 0; i < FPoints.size(); ++i) {
      const uint32_t Own = FCenter[i];
      FUpper[i] += Moves[Own];
      FLower[i] -= Own == First ? Second : Moves[First];
      const float Bound = std::max(Half[Own], FLower[i]);
      if (FUpper[i] <= Bound) continue;
      FUpper[i] = distance(FPoints[i].Color, FCenters[Own]);
      if (FUpper[i] <= Bound) continue;
      Assign(i);
      if (FCenter[i] != Own) {
        Leave(i, Own);
        Join(i, FCenter[i]);
        Changed = true;
      }
    }
    return Changed;
  }

  const std::vector<TColor>& Centers() const { return FCenters; }
  // The point's weighted square error against its center.
  double Error(size_t i) const {
    const float d = distance(FPoints[i].Color, FCenters[FCenter[i]]);
    return double(FPoints[i].Count) * d * d;
  }

 private:
  struct TSum {
    int64_t Count = 0, Red = 0, Green = 0, Blue = 0;
  };

  // The direction in which the points spread most (the principal axis of
  // their weighted covariance, by power iteration), as a unit vector.
  static TColor main_axis(const std::vector<TPoint>& Points) {
    double Weight = 0, Mean[3] = {0, 0, 0};
    for (const TPoint& p : Points) {
      Weight += double(p.Count);
      Mean[0] += double(p.Red);
      Mean[1] += double(p.Green);
      Mean[2] += double(p.Blue);
    }
    for (double& m : Mean) m /= std::max(Weight, 1.0);
    double Covariance[3][3] = {};
    for (const TPoint& p : Points) {
      const double v[3] = {p.Color.Red - Mean[0], p.Color.Green - Mean[1], p.Color.Blue - Mean[2]};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Covariance[r][c] += double(p.Count) * v[r] * v[c];
    }
    double Axis[3] = {1, 1, 1};
    for (int Step = 0; Step < 16; ++Step) {
      double Next[3] = {};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Next[r] += Covariance[r][c] * Axis[c];
      const double Length = std::sqrt(Next[0] * Next[0] + Next[1] * Next[1] + Next[2] * Next[2]);
      if (Length == 0) break;
      for (int r = 0; r < 3; ++r) Axis[r] = Next[r] / Length;
    }
    const double Length = std::sqrt(Axis[0] * Axis[0] + Axis[1] * Axis[1] + Axis[2] * Axis[2]);
    return {float(Axis[0] / Length), float(Axis[1] / Length), float(Axis[2] / Length)};
  }
  // Colors in sixteenths, for Assign.
  struct TFixed {
    int32_t Red, Green, Blue;
  };
  static constexpr float Fixed = 16;
  static TFixed fixed(const TColor& c) {
    return {int32_t(std::lround(c.Red * Fixed)), int32_t(std::lround(c.Green * Fixed)),
            int32_t(std::lround(c.Blue * Fixed))};
  }
  float FixedProject(const TFixed& c) const {
    return float(c.Red) * FAxis.Red + float(c.Green) * FAxis.Green + float(c.Blue) * FAxis.Blue;
  }
  // The centers in sixteenths, and in the order of their projections.
  void Sort() {
    FFixedCenters.resize(FCenters.size());
    for (size_t j = 0; j < FCenters.size(); ++j) FFixedCenters[j] = fixed(FCenters[j]);
    FOrder.resize(FCenters.size());
    for (size_t j = 0; j < FOrder.size(); ++j) FOrder[j] = uint32_t(j);
    std::sort(FOrder.begin(), FOrder.end(),
              [&](uint32_t a, uint32_t b) { return FixedProject(FFixedCenters[a]) < FixedProject(FFixedCenters[b]); });
    FKeys.resize(FOrder.size());
    for (size_t k = 0; k < FOrder.size(); ++k) FKeys[k] = FixedProject(FFixedCenters[FOrder[k]]);
  }
  // Finds the point's nearest and second nearest centers, walking outwards
  // from its projection, on both sides at once, until the projections alone
  // are farther than the second nearest. Integer squares in sixteenths, so
  // that the comparisons need no branches.
  void Assign(size_t i) {
    const TFixed& c = FFixedPoints[i];
    const float Key = FixedProject(c);
    int32_t Near = std::numeric_limits<int32_t>::max(), Next = Near;
    uint32_t Best = 0;
    const auto measure = [&](uint32_t j) {
      const TFixed& e = FFixedCenters[j];
      const int32_t dr = c.Red - e.Red, dg = c.Green - e.Green, db = c.Blue - e.Blue;
      const int32_t d = dr * dr + dg * dg + db * db;
      const bool Nearer = d < Near;
      Next = Nearer ? Near : std::min(Next, d);
      Best = Nearer ? j : Best;
      Near = Nearer ? d : Near;
    };
    const auto within = [&](float Gap) { return Gap * Gap <= float(Next); };
    size_t Right = size_t(std::lower_bound(FKeys.begin(), FKeys.end(), Key) - FKeys.begin());
    size_t Left = Right;
    for (bool Going = true; Going;) {
      Going = false;
      if (Right < FKeys.size() && within(FKeys[Right] - Key)) {
        measure(FOrder[Right++]);
        Going = true;
      }
      if (Left > 0 && within(Key - FKeys[Left - 1])) {
        measure(FOrder[--Left]);
        Going = true;
      }
    }
    FCenter[i] = Best;
    FUpper[i] = std::sqrt(float(Near)) / Fixed;
    FLower[i] = std::sqrt(float(Next)) / Fixed;
  }
  void Join(size_t i, uint32_t j) {
    TSum& Sum = FSums[j];
    Sum.Count += FPoints[i].Count;
    Sum.Red += FPoints[i].Red;
    Sum.Green += FPoints[i].Green;
    Sum.Blue += FPoints[i].Blue;
  }
  void Leave(size_t i, uint32_t j) {
    TSum& Sum = FSums[j];
    Sum.Count -= FPoints[i].Count;
    Sum.Red -= FPoints[i].Red;
    Sum.Green -= FPoints[i].Green;
    Sum.Blue -= FPoints[i].Blue;
  }
  // Every point to its nearest center, from scratch.
  void AssignAll() {
    Sort();
    FSums.assign(FCenters.size(), TSum{});
    for (size_t i = 0; i < FPoints.size(); ++i) {
      Assign(i);
      Join(i, FCenter[i]);
    }
  }
  // Up to Count points with the largest errors, largest first; none whose
  // error is 0.
  std::vector<size_t> Worst(size_t Count) const {
    if (Count == 0) return {};
    std::vector<std::pair<double, size_t>> Errors;
    for (size_t i = 0; i < FPoints.size(); ++i)
      if (const double e = Error(i); e > 0) Errors.push_back({e, i});
    Count = std::min(Count, Errors.size());
    std::partial_sort(
        Errors.begin(), Errors.begin() + std::ptrdiff_t(Count), Errors.end(),
        [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    std::vector<size_t> Found;
    for (size_t k = 0; k < Count; ++k) Found.push_back(Errors[k].second);
    return Found;
  }

  std::vector<TPoint> FPoints;
  std::vector<TColor> FCenters;
  std::vector<TSum> FSums;        // per center, of its points
  std::vector<uint32_t> FCenter;  // per point
  std::vector<float> FUpper, FLower;
  TColor FAxis;  // the points' main axis
  std::vector<TFixed> FFixedPoints, FFixedCenters;
  std::vector<uint32_t> FOrder;  // the centers by their projection on FAxis
  std::vector<float> FKeys;      // their projections, ascending
};

}  // namespace

TRefinedPalette::TRefinedPalette(int32_t Colors)
    : FColors(std::clamp(Colors, 1, 256)), FQuantizer(FColors, 6), FGroups(size_t(1) << (3 * HistogramBits)) {}

void TRefinedPalette::AddImage(TDIB& DIB) {
  const int32_t Width = DIB.GetBitmap()->GetWidth();
  const int32_t Height = DIB.GetBitmap()->GetHeight();
  for (int32_t Row = 0; Row < Height; ++Row) {
    const uint8_t* Pixel = DIB.GetScanline(Row);
    for (int32_t x = 0; x < Width; ++x, Pixel += 3) {
      const uint8_t Blue = Pixel[0], Green = Pixel[1], Red = Pixel[2];
      FQuantizer.ProcessPixel(Red, Green, Blue);
      TGroup& Group = FGroups[size_t((Red >> GroupShift) << (2 * HistogramBits) |
                                     (Green >> GroupShift) << HistogramBits | Blue >> GroupShift)];
      ++Group.Count;
      Group.Red += Red;
      Group.Green += Green;
      Group.Blue += Blue;
    }
  }
}

// The points of the rounds are the histogram's groups, at their mean colors
// with their pixel counts as weights. Entries that the octree left unused
// start at the points served worst by its palette, so that none is wasted.
// The rounds stop early once no point changes its entry.
HPALETTE TRefinedPalette::CreatePalette(int32_t Rounds) const {
  TRGBQuadArray Seed{};
  const int32_t SeedCount = FQuantizer.GetColorTable(Seed);
  if (SeedCount == 0) return NullHandle;

  std::vector<TLloyd::TPoint> Points;
  for (const TGroup& Group : FGroups) {
    if (Group.Count == 0) continue;
    const auto mean = [&](int64_t Sum) { return float(double(Sum) / double(Group.Count)); };
    Points.push_back(
        {{mean(Group.Red), mean(Group.Green), mean(Group.Blue)}, Group.Count, Group.Red, Group.Green, Group.Blue});
  }
  std::vector<TColor> Centers;
  for (int32_t i = 0; i < SeedCount; ++i)
    Centers.push_back({float(Seed[size_t(i)].rgbRed), float(Seed[size_t(i)].rgbGreen), float(Seed[size_t(i)].rgbBlue)});
  const size_t Wanted = std::min(size_t(FColors), Points.size());
  TLloyd Lloyd(std::move(Points), std::move(Centers), Wanted);
  for (int32_t Round = 0; Round < Rounds; ++Round)
    if (!Lloyd.Round()) break;
  std::vector<PALETTEENTRY> Entries;
  for (const TColor& c : Lloyd.Centers()) {
    const auto level = [](float v) { return uint8_t(std::clamp(int32_t(std::lround(v)), 0, 255)); };
    Entries.push_back({level(c.Red), level(c.Green), level(c.Blue), 0});
  }
  return create_palette(Entries);
}

HPALETTE CreateRefinedPalette(TBitmap& Bitmap, int32_t Colors) {
  if (Bitmap.GetEmpty()) return NullHandle;
  TDIBReader Reader(Bitmap, pf24bit);
  TRefinedPalette Refined(Colors);
  Refined.AddImage(Reader);
  return Refined.CreatePalette();
}

}  // namespace gif
