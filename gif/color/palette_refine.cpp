#include "gif/color/palette_refine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace gif {

using namespace host;

namespace {

constexpr int32_t Bits = TRefinedPalette::HistogramBits;
constexpr int32_t GroupShift = 8 - Bits;
// The rounds stop after one that removes less than this share of the error.
constexpr double StopFraction = 1.0 / 2000;
// A cube whose points times candidates is at most this measures them all
// rather than looking through its children.
constexpr size_t LeafWork = 256;

// The group of a color: the top Bits bits of red, green and blue
// interleaved, red highest in each three, so that every cube of the octree
// over the groups is a run of consecutive groups.
constexpr std::array<uint32_t, 256> Spread = [] {
  std::array<uint32_t, 256> Table{};
  for (uint32_t v = 0; v < 256; ++v)
    for (int32_t k = 0; k < Bits; ++k) Table[v] |= ((v >> (GroupShift + k)) & 1) << (3 * k);
  return Table;
}();

size_t group_of(uint8_t Red, uint8_t Green, uint8_t Blue) {
  return size_t(Spread[Red] << 2 | Spread[Green] << 1 | Spread[Blue]);
}

HPALETTE create_palette(const std::vector<PALETTEENTRY>& Entries) {
  LOGPALETTE Palette;
  Palette.palNumEntries = uint16_t(Entries.size());
  std::copy(Entries.begin(), Entries.end(), Palette.palPalEntry);
  return host::CreatePalette(&Palette);
}

struct TColor {
  float Red, Green, Blue;
};

// A group of the histogram: its mean color, its pixel count and sums, and
// its place in the grid of groups.
struct TPoint {
  TColor Color;
  int64_t Count, Red, Green, Blue;
  uint32_t Group;    // its index in the histogram
  uint8_t Level[3];  // its red, green and blue top bits
};

struct TSum {
  int64_t Count = 0, Red = 0, Green = 0, Blue = 0;

  void Add(const TPoint& p) {
    Count += p.Count;
    Red += p.Red;
    Green += p.Green;
    Blue += p.Blue;
  }
  TSum Less(const TSum& Part) const {
    return {Count - Part.Count, Red - Part.Red, Green - Part.Green, Blue - Part.Blue};
  }
  // |Sum|^2 / Count: the square error of the points about the origin less
  // that about their mean, so the larger it is, the less error the mean leaves.
  double Weight() const {
    if (Count == 0) return 0;
    const double r = double(Red), g = double(Green), b = double(Blue);
    return (r * r + g * g + b * b) / double(Count);
  }
  TColor Mean() const {
    const double n = double(Count);
    return {float(double(Red) / n), float(double(Green) / n), float(double(Blue) / n)};
  }
};

// The means of up to Wanted boxes of the grid of groups that the points are
// cut into: starting from one box of all of them, the box whose best cut (a
// plane between two levels of one channel) removes the most square error is
// cut there, until there are Wanted boxes or none can be cut.
std::vector<TColor> split_boxes(const std::vector<TPoint>& Points, size_t Wanted) {
  constexpr int32_t Levels = 1 << Bits;
  struct TBox {
    size_t Begin, End;  // in Order
    TSum Sum;
    double Gain = 0;              // of the best cut; 0 when there is none
    int32_t Axis = 0, Level = 0;  // the best cut: points below Level on Axis, then the others
  };
  std::vector<uint32_t> Order(Points.size());
  for (size_t i = 0; i < Order.size(); ++i) Order[i] = uint32_t(i);
  std::vector<TSum> Bins(3 * Levels);
  const auto find_cut = [&](TBox& Box) {
    std::fill(Bins.begin(), Bins.end(), TSum{});
    for (size_t k = Box.Begin; k < Box.End; ++k) {
      const TPoint& p = Points[Order[k]];
      for (int32_t Axis = 0; Axis < 3; ++Axis) Bins[size_t(Axis * Levels + p.Level[Axis])].Add(p);
    }
    const double Whole = Box.Sum.Weight();
    Box.Gain = 0;
    for (int32_t Axis = 0; Axis < 3; ++Axis) {
      TSum Below;
      for (int32_t Level = 1; Level < Levels; ++Level) {
        const TSum& Bin = Bins[size_t(Axis * Levels + Level - 1)];
        if (Bin.Count == 0) continue;
        Below = TSum{Below.Count + Bin.Count, Below.Red + Bin.Red, Below.Green + Bin.Green, Below.Blue + Bin.Blue};
        if (Below.Count == Box.Sum.Count) break;
        const double Gain = Below.Weight() + Box.Sum.Less(Below).Weight() - Whole;
        if (Gain > Box.Gain) {
          Box.Gain = Gain;
          Box.Axis = Axis;
          Box.Level = Level;
        }
      }
    }
  };
  std::vector<TBox> Boxes(1, TBox{0, Points.size(), {}});
  for (const TPoint& p : Points) Boxes[0].Sum.Add(p);
  find_cut(Boxes[0]);
  while (Boxes.size() < Wanted) {
    size_t Best = 0;
    for (size_t b = 1; b < Boxes.size(); ++b)
      if (Boxes[b].Gain > Boxes[Best].Gain) Best = b;
    TBox& Box = Boxes[Best];
    if (Box.Gain <= 0) break;
    const auto First = Order.begin();
    const auto Middle = std::partition(First + std::ptrdiff_t(Box.Begin), First + std::ptrdiff_t(Box.End),
                                       [&](uint32_t i) { return Points[i].Level[Box.Axis] < Box.Level; });
    TBox Upper{size_t(Middle - First), Box.End, {}};
    for (size_t k = Upper.Begin; k < Upper.End; ++k) Upper.Sum.Add(Points[Order[k]]);
    Box.End = Upper.Begin;
    Box.Sum = Box.Sum.Less(Upper.Sum);
    find_cut(Box);
    find_cut(Upper);
    Boxes.push_back(Upper);
  }
  std::vector<TColor> Means;
  for (const TBox& Box : Boxes) Means.push_back(Box.Sum.Mean());
  return Means;
}

// Lloyd's algorithm over weighted points. The nearest centers are looked for
// through the octree of the groups: each cube keeps, of its parent's
// candidates, those that can be nearest to some color in it (no point of the
// cube is farther from its nearest center than from the candidate whose
// farthest corner of the cube is nearest, so a candidate whose nearest
// corner is farther than that cannot win), and a small cube measures its
// points against its few candidates. Ties go to the lower center.
class TLloyd {
 public:
  // The points in the order of their groups.
  TLloyd(std::vector<TPoint> Points, std::vector<TColor> Centers)
      : FPoints(std::move(Points)),
        FCenters(std::move(Centers)),
        FDistance(FPoints.size()),
        FLists(size_t(Bits + 1) * FCenters.size()) {
    for (const TPoint& p : FPoints) FFixed.push_back(fixed(p.Color));
    Assign();
  }

  // One step: centers to the means of their points (centers left without
  // points to the points served worst), then every point to its nearest
  // center. Returns Error().
  double Round() {
    std::vector<size_t> Idle;
    for (size_t j = 0; j < FCenters.size(); ++j)
      if (FSums[j].Count == 0)
        Idle.push_back(j);
      else
        FCenters[j] = FSums[j].Mean();
    const std::vector<size_t> Worse = Worst(Idle.size());
    for (size_t k = 0; k < Worse.size(); ++k) FCenters[Idle[k]] = FPoints[Worse[k]].Color;
    Assign();
    return FError;
  }

  // The means of the points of each center (the center itself for one
  // without points): the centers that the next round would start from.
  std::vector<TColor> Means() const {
    std::vector<TColor> Found = FCenters;
    for (size_t j = 0; j < Found.size(); ++j)
      if (FSums[j].Count > 0) Found[j] = FSums[j].Mean();
    return Found;
  }
  // The square error of the points against the centers they were last
  // assigned to, each point weighted by its count.
  double Error() const { return FError; }

 private:
  // Colors in sixteenths of a level, for the searches: integer distances
  // compare without branches.
  struct TFixed {
    int32_t Red, Green, Blue;
  };
  static constexpr float Fixed = 16;
  static TFixed fixed(const TColor& c) {
    return {int32_t(std::lround(c.Red * Fixed)), int32_t(std::lround(c.Green * Fixed)),
            int32_t(std::lround(c.Blue * Fixed))};
  }
  struct TCandidate {
    TFixed Color;
    uint32_t Center;
  };

  void Assign() {
    FSums.assign(FCenters.size(), TSum{});
    FError = 0;
    TCandidate* All = FLists.data();
    for (uint32_t j = 0; j < FCenters.size(); ++j) All[j] = {fixed(FCenters[j]), j};
    Descend(0, 0, FPoints.size(), FCenters.size());
  }
  // The points [Begin, End) are those of one cube at Depth, whose
  // candidates are the first Count of the depth's list. A cube of one group,
  // one candidate or little work places its points; any other hands them to
  // its children.
  void Descend(int32_t Depth, size_t Begin, size_t End, size_t Count) {
    const TCandidate* List = FLists.data() + size_t(Depth) * FCenters.size();
    if (Depth == Bits || Count == 1 || (End - Begin) * Count <= LeafWork) {
      for (size_t i = Begin; i < End; ++i) Place(i, List, Count);
      return;
    }
    const int32_t Shift = 3 * (Bits - Depth - 1);
    TCandidate* Below = FLists.data() + size_t(Depth + 1) * FCenters.size();
    for (size_t First = Begin; First < End;) {
      const uint32_t Cube = FPoints[First].Group >> Shift;
      size_t Last = First + 1;
      while (Last < End && FPoints[Last].Group >> Shift == Cube) ++Last;
      // The cube's box in sixteenths.
      const int32_t Size = 256 >> (Depth + 1);
      TFixed Low, High;
      const auto side = [&](int32_t c, int32_t& l, int32_t& h) {
        l = (FPoints[First].Level[c] >> (Bits - Depth - 1)) * Size * int32_t(Fixed);
        h = l + (Size - 1) * int32_t(Fixed);
      };
      side(0, Low.Red, High.Red);
      side(1, Low.Green, High.Green);
      side(2, Low.Blue, High.Blue);
      int32_t Bound = std::numeric_limits<int32_t>::max();
      for (size_t k = 0; k < Count; ++k) Bound = std::min(Bound, far_square(List[k].Color, Low, High));
      size_t Kept = 0;
      for (size_t k = 0; k < Count; ++k) {
        Below[Kept] = List[k];
        Kept += near_square(List[k].Color, Low, High) <= Bound;
      }
      Descend(Depth + 1, First, Last, Kept);
      First = Last;
    }
  }
  // Square distances from a color to the nearest and the farthest point of a box.
  static int32_t near_square(const TFixed& c, const TFixed& Low, const TFixed& High) {
    const auto gap = [](int32_t v, int32_t l, int32_t h) {
      const int32_t d = std::max(std::max(l - v, v - h), 0);
      return d * d;
    };
    return gap(c.Red, Low.Red, High.Red) + gap(c.Green, Low.Green, High.Green) + gap(c.Blue, Low.Blue, High.Blue);
  }
  static int32_t far_square(const TFixed& c, const TFixed& Low, const TFixed& High) {
    const auto reach = [](int32_t v, int32_t l, int32_t h) {
      const int32_t d = std::max(v - l, h - v);
      return d * d;
    };
    return reach(c.Red, Low.Red, High.Red) + reach(c.Green, Low.Green, High.Green) + reach(c.Blue, Low.Blue, High.Blue);
  }
  // The point to the nearest of Count candidates, its distance (at most
  // 3 * 4080^2, 26 bits) above the center's number (8 bits) in one key: the
  // smallest key is the nearest center, and among equally near ones the lowest.
  void Place(size_t i, const TCandidate* List, size_t Count) {
    const TFixed& c = FFixed[i];
    int64_t BestKey = std::numeric_limits<int64_t>::max();
    for (size_t k = 0; k < Count; ++k) {
      const int32_t dr = c.Red - List[k].Color.Red, dg = c.Green - List[k].Color.Green,
                    db = c.Blue - List[k].Color.Blue;
      BestKey = std::min(BestKey, int64_t(dr * dr + dg * dg + db * db) << 8 | List[k].Center);
    }
    const uint32_t Own = uint32_t(BestKey & 0xFF);
    const float Distance = float(BestKey >> 8) / (Fixed * Fixed);
    FDistance[i] = Distance;
    FSums[Own].Add(FPoints[i]);
    FError += double(FPoints[i].Count) * double(Distance);
  }
  // Up to Count points with the largest errors, largest first; none whose
  // error is 0.
  std::vector<size_t> Worst(size_t Count) const {
    if (Count == 0) return {};
    std::vector<std::pair<double, size_t>> Errors;
    for (size_t i = 0; i < FPoints.size(); ++i)
      if (const double e = double(FPoints[i].Count) * double(FDistance[i]); e > 0) Errors.push_back({e, i});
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
  std::vector<TSum> FSums;       // per center, of its points
  std::vector<float> FDistance;  // per point, the square distance to its center
  double FError = 0;
  std::vector<TFixed> FFixed;      // per point, its color
  std::vector<TCandidate> FLists;  // the candidates of the cubes being searched, a run of FCenters.size() per depth
};

}  // namespace

TRefinedPalette::TRefinedPalette(int32_t Colors)
    : FColors(std::clamp(Colors, 1, 256)), FGroups(size_t(1) << (3 * HistogramBits)) {}

void TRefinedPalette::AddImage(TDIB& DIB) {
  const int32_t Width = DIB.GetBitmap()->GetWidth();
  const int32_t Height = DIB.GetBitmap()->GetHeight();
  for (int32_t Row = 0; Row < Height; ++Row) {
    const uint8_t* Pixel = DIB.GetScanline(Row);
    for (int32_t x = 0; x < Width;) {
      if (FPending == FlushPixels) Flush();
      const int32_t Run = int32_t(std::min(int64_t(Width - x), FlushPixels - FPending));
      for (int32_t n = 0; n < Run; ++n, Pixel += 3) {
        const uint8_t Blue = Pixel[0], Green = Pixel[1], Red = Pixel[2];
        TGroup& Group = FGroups[group_of(Red, Green, Blue)];
        ++Group.Count;
        Group.Red += Red;
        Group.Green += Green;
        Group.Blue += Blue;
      }
      FPending += Run;
      x += Run;
    }
  }
}

void TRefinedPalette::Flush() {
  FTotals.resize(FGroups.size());
  for (size_t g = 0; g < FGroups.size(); ++g) {
    FTotals[g].Count += FGroups[g].Count;
    FTotals[g].Red += FGroups[g].Red;
    FTotals[g].Green += FGroups[g].Green;
    FTotals[g].Blue += FGroups[g].Blue;
    FGroups[g] = TGroup{};
  }
  FPending = 0;
}

// The points of the rounds are the histogram's groups, at their mean colors
// with their pixel counts as weights; the rounds start from the means of the
// boxes that split_boxes cuts them into.
HPALETTE TRefinedPalette::CreatePalette(int32_t Rounds) const {
  std::vector<TPoint> Points;
  for (size_t g = 0; g < FGroups.size(); ++g) {
    TSum Group{FGroups[g].Count, FGroups[g].Red, FGroups[g].Green, FGroups[g].Blue};
    if (!FTotals.empty())
      Group = {Group.Count + FTotals[g].Count, Group.Red + FTotals[g].Red, Group.Green + FTotals[g].Green,
               Group.Blue + FTotals[g].Blue};
    if (Group.Count == 0) continue;
    TPoint p{Group.Mean(), Group.Count, Group.Red, Group.Green, Group.Blue, uint32_t(g), {0, 0, 0}};
    for (int32_t k = 0; k < Bits; ++k)
      for (int32_t c = 0; c < 3; ++c) p.Level[c] |= uint8_t(((g >> (3 * k + 2 - c)) & 1) << k);
    Points.push_back(p);
  }
  if (Points.empty()) return NullHandle;
  std::vector<TColor> Centers = split_boxes(Points, std::min(size_t(FColors), Points.size()));
  TLloyd Lloyd(std::move(Points), std::move(Centers));
  for (int32_t Round = 0; Round < Rounds; ++Round) {
    const double Before = Lloyd.Error();
    if (Before - Lloyd.Round() <= StopFraction * Before) break;
  }
  std::vector<PALETTEENTRY> Entries;
  for (const TColor& c : Lloyd.Means()) {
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
