#include "gif/color/palette_refine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace gif {

using namespace host;

namespace {

constexpr int32_t kBits = TRefinedPalette::HistogramBits;
constexpr int32_t kGroupShift = 8 - kBits;
// The rounds stop after one that removes less than this share of the error.
constexpr double kStopFraction = 1.0 / 2000;
// A cube whose points times candidates is at most this measures them all
// rather than looking through its children.
constexpr size_t kLeafWork = 256;

// The group of a color: the top kBits bits of red, green and blue
// interleaved, red highest in each three, so that every cube of the octree
// over the groups is a run of consecutive groups.
constexpr std::array<uint32_t, 256> kSpread = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v)
    for (int32_t k = 0; k < kBits; ++k) table[v] |= ((v >> (kGroupShift + k)) & 1) << (3 * k);
  return table;
}();

size_t group_of(uint8_t Red, uint8_t Green, uint8_t Blue) {
  return size_t(kSpread[Red] << 2 | kSpread[Green] << 1 | kSpread[Blue]);
}

HPALETTE create_palette(const std::vector<PALETTEENTRY>& Entries) {
  LOGPALETTE palette;
  palette.palNumEntries = uint16_t(Entries.size());
  std::copy(Entries.begin(), Entries.end(), palette.palPalEntry);
  return host::CreatePalette(&palette);
}

struct TColor {
  float red, green, blue;
};

// A group of the histogram: its mean color, its pixel count and sums, and
// its place in the grid of groups.
struct TPoint {
  TColor color;
  int64_t count, red, green, blue;
  uint32_t group;    // its index in the histogram
  uint8_t level[3];  // its red, green and blue top bits
};

struct TSum {
  int64_t count = 0, red = 0, green = 0, blue = 0;

  void Add(const TPoint& P) {
    count += P.count;
    red += P.red;
    green += P.green;
    blue += P.blue;
  }
  TSum Less(const TSum& Part) const {
    return {count - Part.count, red - Part.red, green - Part.green, blue - Part.blue};
  }
  // |Sum|^2 / Count: the square error of the points about the origin less
  // that about their mean, so the larger it is, the less error the mean leaves.
  double Weight() const {
    if (count == 0) return 0;
    const double r = double(red), g = double(green), b = double(blue);
    return (r * r + g * g + b * b) / double(count);
  }
  TColor Mean() const {
    const double n = double(count);
    return {float(double(red) / n), float(double(green) / n), float(double(blue) / n)};
  }
};

// The means of up to Wanted boxes of the grid of groups that the points are
// cut into: starting from one box of all of them, the box whose best cut (a
// plane between two levels of one channel) removes the most square error is
// cut there, until there are Wanted boxes or none can be cut.
std::vector<TColor> split_boxes(const std::vector<TPoint>& Points, size_t Wanted) {
  constexpr int32_t levels = 1 << kBits;
  struct TBox {
    size_t begin, end;  // in Order
    TSum sum;
    double gain = 0;              // of the best cut; 0 when there is none
    int32_t axis = 0, level = 0;  // the best cut: points below Level on Axis, then the others
  };
  std::vector<uint32_t> order(Points.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  std::vector<TSum> Bins(3 * levels);
  const auto find_cut = [&](TBox& Box) {
    std::fill(Bins.begin(), Bins.end(), TSum{});
    for (size_t k = Box.begin; k < Box.end; ++k) {
      const TPoint& p = Points[order[k]];
      for (int32_t axis = 0; axis < 3; ++axis) Bins[size_t(axis * levels + p.level[axis])].Add(p);
    }
    const double whole = Box.sum.Weight();
    Box.gain = 0;
    for (int32_t axis = 0; axis < 3; ++axis) {
      TSum below;
      for (int32_t level = 1; level < levels; ++level) {
        const TSum& bin = Bins[size_t(axis * levels + level - 1)];
        if (bin.count == 0) continue;
        below = TSum{below.count + bin.count, below.red + bin.red, below.green + bin.green, below.blue + bin.blue};
        if (below.count == Box.sum.count) break;
        const double gain = below.Weight() + Box.sum.Less(below).Weight() - whole;
        if (gain > Box.gain) {
          Box.gain = gain;
          Box.axis = axis;
          Box.level = level;
        }
      }
    }
  };
  std::vector<TBox> boxes(1, TBox{0, Points.size(), {}});
  for (const TPoint& p : Points) boxes[0].sum.Add(p);
  find_cut(boxes[0]);
  while (boxes.size() < Wanted) {
    size_t best = 0;
    for (size_t b = 1; b < boxes.size(); ++b)
      if (boxes[b].gain > boxes[best].gain) best = b;
    TBox& box = boxes[best];
    if (box.gain <= 0) break;
    const auto first = order.begin();
    const auto middle = std::partition(first + std::ptrdiff_t(box.begin), first + std::ptrdiff_t(box.end),
                                       [&](uint32_t Index) { return Points[Index].level[box.axis] < box.level; });
    TBox upper{size_t(middle - first), box.end, {}};
    for (size_t k = upper.begin; k < upper.end; ++k) upper.sum.Add(Points[order[k]]);
    box.end = upper.begin;
    box.sum = box.sum.Less(upper.sum);
    find_cut(box);
    find_cut(upper);
    boxes.push_back(upper);
  }
  std::vector<TColor> means;
  for (const TBox& box : boxes) means.push_back(box.sum.Mean());
  return means;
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
        FLists(size_t(kBits + 1) * FCenters.size()) {
    for (const TPoint& p : FPoints) FFixed.push_back(ToFixed(p.color));
    Assign();
  }

  // One step: centers to the means of their points (centers left without
  // points to the points served worst), then every point to its nearest
  // center. Returns Error().
  double Round() {
    std::vector<size_t> idle;
    for (size_t j = 0; j < FCenters.size(); ++j)
      if (FSums[j].count == 0)
        idle.push_back(j);
      else
        FCenters[j] = FSums[j].Mean();
    const std::vector<size_t> worse = Worst(idle.size());
    for (size_t k = 0; k < worse.size(); ++k) FCenters[idle[k]] = FPoints[worse[k]].color;
    Assign();
    return FError;
  }

  // The means of the points of each center (the center itself for one
  // without points): the centers that the next round would start from.
  std::vector<TColor> Means() const {
    std::vector<TColor> found = FCenters;
    for (size_t j = 0; j < found.size(); ++j)
      if (FSums[j].count > 0) found[j] = FSums[j].Mean();
    return found;
  }
  // The square error of the points against the centers they were last
  // assigned to, each point weighted by its count.
  double Error() const { return FError; }

 private:
  // Colors in sixteenths of a level, for the searches: integer distances
  // compare without branches.
  struct TFixed {
    int32_t red, green, blue;
  };
  static constexpr float kFixed = 16;
  static TFixed ToFixed(const TColor& C) {
    return {int32_t(std::lround(C.red * kFixed)), int32_t(std::lround(C.green * kFixed)),
            int32_t(std::lround(C.blue * kFixed))};
  }
  struct TCandidate {
    TFixed color;
    uint32_t center;
  };

  void Assign() {
    FSums.assign(FCenters.size(), TSum{});
    FError = 0;
    TCandidate* all = FLists.data();
    for (uint32_t j = 0; j < FCenters.size(); ++j) all[j] = {ToFixed(FCenters[j]), j};
    Descend(0, 0, FPoints.size(), FCenters.size());
  }
  // The points [Begin, End) are those of one cube at Depth, whose
  // candidates are the first Count of the depth's list. A cube of one group,
  // one candidate or little work places its points; any other hands them to
  // its children.
  void Descend(int32_t Depth, size_t Begin, size_t End, size_t Count) {
    const TCandidate* list = FLists.data() + size_t(Depth) * FCenters.size();
    if (Depth == kBits || Count == 1 || (End - Begin) * Count <= kLeafWork) {
      for (size_t i = Begin; i < End; ++i) Place(i, list, Count);
      return;
    }
    const int32_t shift = 3 * (kBits - Depth - 1);
    TCandidate* below = FLists.data() + size_t(Depth + 1) * FCenters.size();
    for (size_t first = Begin; first < End;) {
      const uint32_t cube = FPoints[first].group >> shift;
      size_t last = first + 1;
      while (last < End && FPoints[last].group >> shift == cube) ++last;
      // The cube's box in sixteenths.
      const int32_t Size = 256 >> (Depth + 1);
      TFixed low, high;
      const auto side = [&](int32_t Channel, int32_t& Lower, int32_t& Upper) {
        Lower = (FPoints[first].level[Channel] >> (kBits - Depth - 1)) * Size * int32_t(kFixed);
        Upper = Lower + (Size - 1) * int32_t(kFixed);
      };
      side(0, low.red, high.red);
      side(1, low.green, high.green);
      side(2, low.blue, high.blue);
      int32_t bound = std::numeric_limits<int32_t>::max();
      for (size_t k = 0; k < Count; ++k) bound = std::min(bound, FarSquare(list[k].color, low, high));
      size_t kept = 0;
      for (size_t k = 0; k < Count; ++k) {
        below[kept] = list[k];
        kept += NearSquare(list[k].color, low, high) <= bound;
      }
      Descend(Depth + 1, first, last, kept);
      first = last;
    }
  }
  // Square distances from a color to the nearest and the farthest point of a box.
  static int32_t NearSquare(const TFixed& C, const TFixed& Low, const TFixed& High) {
    const auto gap = [](int32_t Level, int32_t Lower, int32_t Upper) {
      const int32_t d = std::max(std::max(Lower - Level, Level - Upper), 0);
      return d * d;
    };
    return gap(C.red, Low.red, High.red) + gap(C.green, Low.green, High.green) + gap(C.blue, Low.blue, High.blue);
  }
  static int32_t FarSquare(const TFixed& C, const TFixed& Low, const TFixed& High) {
    const auto reach = [](int32_t Level, int32_t Lower, int32_t Upper) {
      const int32_t d = std::max(Level - Lower, Upper - Level);
      return d * d;
    };
    return reach(C.red, Low.red, High.red) + reach(C.green, Low.green, High.green) + reach(C.blue, Low.blue, High.blue);
  }
  // The point to the nearest of Count candidates, its distance (at most
  // 3 * 4080^2, 26 bits) above the center's number (8 bits) in one key: the
  // smallest key is the nearest center, and among equally near ones the lowest.
  void Place(size_t I, const TCandidate* List, size_t Count) {
    const TFixed& c = FFixed[I];
    int64_t best_key = std::numeric_limits<int64_t>::max();
    for (size_t k = 0; k < Count; ++k) {
      const int32_t dr = c.red - List[k].color.red, dg = c.green - List[k].color.green,
                    db = c.blue - List[k].color.blue;
      best_key = std::min(best_key, int64_t(dr * dr + dg * dg + db * db) << 8 | List[k].center);
    }
    const uint32_t own = uint32_t(best_key & 0xFF);
    const float distance = float(best_key >> 8) / (kFixed * kFixed);
    FDistance[I] = distance;
    FSums[own].Add(FPoints[I]);
    FError += double(FPoints[I].count) * double(distance);
  }
  // Up to Count points with the largest errors, largest first; none whose
  // error is 0.
  std::vector<size_t> Worst(size_t Count) const {
    if (Count == 0) return {};
    std::vector<std::pair<double, size_t>> errors;
    for (size_t i = 0; i < FPoints.size(); ++i)
      if (const double e = double(FPoints[i].count) * double(FDistance[i]); e > 0) errors.push_back({e, i});
    Count = std::min(Count, errors.size());
    std::partial_sort(
        errors.begin(), errors.begin() + std::ptrdiff_t(Count), errors.end(),
        [](const auto& Left, const auto& Right) { return Left.first > Right.first || (Left.first == Right.first && Left.second < Right.second); });
    std::vector<size_t> found;
    for (size_t k = 0; k < Count; ++k) found.push_back(errors[k].second);
    return found;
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
  const int32_t width = DIB.GetBitmap()->GetWidth();
  const int32_t height = DIB.GetBitmap()->GetHeight();
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* pixel = DIB.GetScanline(row);
    for (int32_t x = 0; x < width;) {
      if (FPending == kFlushPixels) Flush();
      const int32_t run = int32_t(std::min(int64_t(width - x), kFlushPixels - FPending));
      for (int32_t n = 0; n < run; ++n, pixel += 3) {
        const uint8_t blue = pixel[0], green = pixel[1], red = pixel[2];
        TGroup& group = FGroups[group_of(red, green, blue)];
        ++group.count;
        group.red += red;
        group.green += green;
        group.blue += blue;
      }
      FPending += run;
      x += run;
    }
  }
}

void TRefinedPalette::Flush() {
  FTotals.resize(FGroups.size());
  for (size_t g = 0; g < FGroups.size(); ++g) {
    FTotals[g].count += FGroups[g].count;
    FTotals[g].red += FGroups[g].red;
    FTotals[g].green += FGroups[g].green;
    FTotals[g].blue += FGroups[g].blue;
    FGroups[g] = TGroup{};
  }
  FPending = 0;
}

// The points of the rounds are the histogram's groups, at their mean colors
// with their pixel counts as weights; the rounds start from the means of the
// boxes that split_boxes cuts them into.
HPALETTE TRefinedPalette::CreatePalette(int32_t Rounds) const {
  std::vector<TPoint> points;
  for (size_t g = 0; g < FGroups.size(); ++g) {
    TSum group{FGroups[g].count, FGroups[g].red, FGroups[g].green, FGroups[g].blue};
    if (!FTotals.empty())
      group = {group.count + FTotals[g].count, group.red + FTotals[g].red, group.green + FTotals[g].green,
               group.blue + FTotals[g].blue};
    if (group.count == 0) continue;
    TPoint p{group.Mean(), group.count, group.red, group.green, group.blue, uint32_t(g), {0, 0, 0}};
    for (int32_t k = 0; k < kBits; ++k)
      for (int32_t c = 0; c < 3; ++c) p.level[c] |= uint8_t(((g >> (3 * k + 2 - c)) & 1) << k);
    points.push_back(p);
  }
  if (points.empty()) return NullHandle;
  std::vector<TColor> centers = split_boxes(points, std::min(size_t(FColors), points.size()));
  TLloyd lloyd(std::move(points), std::move(centers));
  for (int32_t round = 0; round < Rounds; ++round) {
    const double before = lloyd.Error();
    if (before - lloyd.Round() <= kStopFraction * before) break;
  }
  std::vector<PALETTEENTRY> entries;
  for (const TColor& c : lloyd.Means()) {
    const auto level = [](float Value) { return uint8_t(std::clamp(int32_t(std::lround(Value)), 0, 255)); };
    entries.push_back({level(c.red), level(c.green), level(c.blue), 0});
  }
  return create_palette(entries);
}

HPALETTE CreateRefinedPalette(TBitmap& Bitmap, int32_t Colors) {
  if (Bitmap.GetEmpty()) return NullHandle;
  TDIBReader reader(Bitmap, pf24bit);
  TRefinedPalette refined(Colors);
  refined.AddImage(reader);
  return refined.CreatePalette();
}

}  // namespace gif
