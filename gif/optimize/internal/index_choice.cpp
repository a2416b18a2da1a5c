#include "gif/optimize/internal/index_choice.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "gif/lzw/lzw_encoder.h"

namespace gif {

// How the choice works. EncodeLZW is greedy: it extends the current string
// by the next pixel whenever the dictionary holds that longer string, and
// otherwise writes the string's code, enters string + pixel as a new code
// (or, with the dictionary full, writes a clear code after it and starts
// afresh) and begins a new string with the pixel. The chooser runs the same
// dictionary over the pixels in the same order (interlace passes included),
// with the same code numbering, the same width growth and the same clear
// rule, and at every pixel picks the index itself:
//
// - When some allowed index continues the current string in the
//   dictionary, it takes one: the pixel's own index if that continues it,
//   else the one whose color (what shows beneath, for the transparent index)
//   is closest to the wanted pixel, so that a flat area keeps one color
//   instead of banding into whatever the dictionary happens to hold.
// - Otherwise the string ends there, whatever index the pixel takes, and
//   the pixel begins the next one. Its first index is the own one, the
//   transparent one where allowed, or one of the few nearest colors within
//   the bound: whichever begins the best string over the pixels that
//   follow, found by a short depth-first search of the dictionary as it
//   stands. A string is worth its length against the squared distance of
//   its colors from the wanted ones (kLengthWeightPercent); at bound 0 the
//   longest wins. Ties go to the transparent index, then the own one, then
//   the nearer color. The string then takes the indices of that path.
//
// Encoding the chosen indices gives exactly the simulated stream: the
// dictionary only ever depends on the pixels encoded so far, so by
// induction the encoder holds the chooser's dictionary at every pixel; where
// the chooser extended, the chosen index is a child in that dictionary and
// the encoder extends too; where it did not, no allowed index (the chosen
// one among them) was a child, so the encoder ends the string there as well.
namespace {

constexpr int32_t kNoCode = -1;
constexpr int32_t kFarScore = std::numeric_limits<int32_t>::max();
// How many codes the search for the longest string visits from each first
// index.
constexpr int32_t kSearchBudget = 128;
// How many colors besides the own one a string may begin with: the nearest.
constexpr int32_t kOtherRoots = 6;
// What a pixel more in a string is worth against the squared distance of
// the colors it takes, in percent of the bound squared: the string with the
// highest length * weight - summed squared distance wins. Measured on
// bench/lossy_bench's animations: from 100 percent up (length alone) the
// PSNR drops at the same size, and around 10 the files grow.
constexpr int64_t kLengthWeightPercent = 30;

// The dictionary as a tree: the children of a code in a sibling list.
struct TTree {
  int16_t first_child[TableSize];
  int16_t next_sibling[TableSize];
  uint8_t pixel[TableSize];

  void Reset(int32_t Roots) { std::fill_n(first_child, Roots, int16_t(kNoCode)); }
  void Add(int32_t Prefix, uint8_t Pixel, int32_t Code) {
    pixel[Code] = Pixel;
    first_child[Code] = int16_t(kNoCode);
    next_sibling[Code] = first_child[Prefix];
    first_child[Prefix] = int16_t(Code);
  }
};

class TChooser {
 public:
  explicit TChooser(const TIndexChoiceFrame& Frame)
      : FFrame(Frame),
        FBoundSquared(Frame.bound * Frame.bound),
        FLengthWeight(std::max<int64_t>(1, int64_t(FBoundSquared) * kLengthWeightPercent / 100)),
        FClearCode(1 << Frame.code_size),
        FInitialBits(Frame.code_size + 1),
        FTree(std::make_unique_for_overwrite<TTree>()) {}

  TIndexChoice Run();

 private:
  // The score of index K at pixel Pos when K is allowed there, else
  // kFarScore: -1 for the own index, else the distance of what it shows
  // from the wanted pixel.
  int32_t Score(int32_t Pos, int32_t K) const {
    const uint8_t own = FFrame.indices[Pos];
    if (K == own) return -1;
    if (K >= FFrame.max_color) return kFarScore;
    const uint8_t* wanted = FFrame.wanted + size_t(Pos) * 4;
    const uint8_t* shown;
    if (K == FFrame.transparent) {
      if (FFrame.beneath == nullptr) return kFarScore;
      shown = FFrame.beneath + size_t(Pos) * 4;
    } else {
      if (K >= FFrame.color_count) return kFarScore;
      shown = FFrame.colors + size_t(K) * 4;
    }
    const int32_t distance = lossy_distance_squared(shown, wanted);
    return distance <= FBoundSquared ? distance : kFarScore;
  }
  // The child of Prefix that pixel Pos takes: the best allowed, or kNoCode.
  int32_t BestChild(int32_t Prefix, int32_t Pos) const {
    int32_t best = kNoCode;
    int32_t best_score = kFarScore;
    for (int32_t code = FTree->first_child[Prefix]; code != kNoCode; code = FTree->next_sibling[code]) {
      const int32_t score = Score(Pos, FTree->pixel[code]);
      if (score < best_score) {
        best = code;
        best_score = score;
        if (score < 0) break;
      }
    }
    return best;
  }
  // Searches the dictionary, depth first, for the string worth most that
  // begins at Code and goes on over the pixels from Order index J on with
  // allowed indices; FPath holds the codes after the first to Code, Sum
  // the summed squared distance of the string so far. The best path so far,
  // and its sum, go to FBestPath and FBestScore: the highest length *
  // FLengthWeight - sum wins, the first found on a tie. The child the
  // plain greedy step takes is tried first, so that the first path found is
  // the greedy one, and the search stops after kSearchBudget codes.
  void Search(int32_t Code, size_t J, int64_t Sum) {
    if (int64_t(FPath.size()) * FLengthWeight - Sum > int64_t(FBestPath.size()) * FLengthWeight - FBestScore) {
      FBestPath = FPath;
      FBestScore = Sum;
    }
    if (J >= FOrder.size() || --FBudget < 0) return;
    const int32_t pos = FOrder[J];
    const int32_t first = BestChild(Code, pos);
    if (first == kNoCode) return;
    const auto descend = [&](int32_t Child, int32_t ChildScore) {
      FPath.push_back(int16_t(Child));
      Search(Child, J + 1, Sum + std::max(ChildScore, 0));
      FPath.pop_back();
    };
    descend(first, Score(pos, FTree->pixel[first]));
    for (int32_t code = FTree->first_child[Code]; code != kNoCode && FBudget > 0; code = FTree->next_sibling[code]) {
      if (code == first) continue;
      if (const int32_t score = Score(pos, FTree->pixel[code]); score != kFarScore) descend(code, score);
    }
  }
  // Begins a string at the pixel of Order index I after the string Previous
  // ended (kNoCode at the start of a generation, when nothing is entered):
  // picks its first index (see the top of the file), enters Previous and
  // that index as a new code, and sets FPath to the codes the string goes on
  // with.
  uint8_t Start(size_t I, int32_t Previous) {
    const int32_t pos = FOrder[I];
    const uint8_t own = FFrame.indices[pos];
    // The transparent index first, so that it wins a tie: a run of it
    // matches whatever colors lie beneath, and so tends to grow longer.
    uint8_t roots[2 + kOtherRoots] = {own, own};
    int32_t root_count = 1;
    const int32_t transparent = FFrame.transparent;
    if (transparent >= 0 && transparent != own && Score(pos, transparent) != kFarScore) {
      roots[0] = uint8_t(transparent);
      roots[1] = own;
      root_count = 2;
    }
    // Then the nearest other colors within the bound.
    if (FBoundSquared > 0) {
      int32_t scores[kOtherRoots];
      int32_t others = 0;
      for (int32_t k = 0; k < FFrame.color_count; ++k) {
        if (k == own || k == transparent) continue;
        const int32_t score = Score(pos, k);
        if (score == kFarScore) continue;
        int32_t at = others < kOtherRoots ? others++ : kOtherRoots;
        while (at > 0 && scores[at - 1] > score) {
          if (at < kOtherRoots) {
            scores[at] = scores[at - 1];
            roots[root_count + at] = roots[root_count + at - 1];
          }
          --at;
        }
        if (at < kOtherRoots) {
          scores[at] = score;
          roots[root_count + at] = uint8_t(k);
        }
      }
      root_count += others;
    }
    uint8_t best_root = roots[0];
    std::vector<int16_t> best_path;
    int64_t best_score = 0;
    for (int32_t r = 0; r < root_count; ++r) {
      const uint8_t root = roots[r];
      if (Previous != kNoCode) FTree->Add(Previous, root, FFreeEntry);
      FPath.clear();
      FBestPath.clear();
      FBestScore = std::numeric_limits<int64_t>::max();
      FBudget = kSearchBudget;
      const int32_t root_score = std::max(Score(pos, root), 0);
      Search(root, I + 1, root_score);
      if (Previous != kNoCode) FTree->first_child[Previous] = FTree->next_sibling[FFreeEntry];
      if (r == 0 || int64_t(FBestPath.size()) * FLengthWeight - FBestScore >
                        int64_t(best_path.size()) * FLengthWeight - best_score) {
        best_root = root;
        best_path.swap(FBestPath);
        best_score = FBestScore;
      }
    }
    if (Previous != kNoCode) FTree->Add(Previous, best_root, FFreeEntry++);
    FPath.swap(best_path);
    return best_root;
  }
  void Output() {
    ++FCodes;
    FBits += FWidth;
  }
  void Widen() {
    if (FFreeEntry <= FMaxCode) return;
    ++FWidth;
    FMaxCode = FWidth == GIFCodeBits ? TableMaxMaxCode : (1 << FWidth) - 1;
  }
  void Clear() {
    Output();
    FWidth = FInitialBits;
    FMaxCode = (1 << FWidth) - 1;
    FFreeEntry = FClearCode + 2;
    FTree->Reset(FClearCode);
  }

  const TIndexChoiceFrame& FFrame;
  const int32_t FBoundSquared;
  const int64_t FLengthWeight;  // a pixel's worth, at least 1: at bound 0 the longer string wins
  const int32_t FClearCode;
  const int32_t FInitialBits;
  std::unique_ptr<TTree> FTree;  // owned
  std::vector<int32_t> FOrder;   // the pixels in the encoder's order
  std::vector<int16_t> FPath;    // the search's current path; after Start, the string's codes after its first
  std::vector<int16_t> FBestPath;
  int64_t FBestScore = 0;
  int32_t FBudget = 0;
  int64_t FCodes = 0;
  int64_t FBits = 0;
  int32_t FWidth = 0;
  int32_t FMaxCode = 0;
  int32_t FFreeEntry = 0;
};

TIndexChoice TChooser::Run() {
  TIndexChoice result;
  const int32_t width = FFrame.width;
  const int32_t height = FFrame.height;
  FWidth = FInitialBits;
  if (width <= 0 || height <= 0 || FFrame.indices == nullptr) {
    Output();  // the end code alone
    result.code_count = FCodes;
    result.code_bits = FBits;
    return result;
  }
  const size_t pixels = size_t(width) * size_t(height);
  result.indices.assign(FFrame.indices, FFrame.indices + pixels);
  FOrder.reserve(pixels);
  const auto add_row = [&](int32_t y) {
    for (int32_t x = 0; x < width; ++x) FOrder.push_back(y * width + x);
  };
  if (!FFrame.interlaced) {
    for (int32_t y = 0; y < height; ++y) add_row(y);
  } else {
    static constexpr int32_t kStarts[4] = {0, 4, 2, 1};
    static constexpr int32_t kSteps[4] = {8, 8, 4, 2};
    for (int32_t pass = 0; pass < 4; ++pass)
      for (int32_t y = kStarts[pass]; y < height; y += kSteps[pass]) add_row(y);
  }

  Clear();
  uint8_t* out = result.indices.data();
  // Begins a string at Order index I and takes the codes it goes on with.
  int32_t prefix = kNoCode;
  size_t i = 0;
  const auto start = [&](int32_t Previous) {
    prefix = Start(i, Previous);
    out[FOrder[i]] = uint8_t(prefix);
    for (const int16_t code : FPath) {
      out[FOrder[++i]] = FTree->pixel[code];
      prefix = code;
    }
  };
  start(kNoCode);
  for (++i; i < pixels; ++i) {
    const int32_t pos = FOrder[i];
    if (const int32_t child = BestChild(prefix, pos); child != kNoCode) {
      out[pos] = FTree->pixel[child];
      prefix = child;
      continue;
    }
    Output();
    Widen();
    if (FFreeEntry >= TableMaxFill) {
      Clear();
      start(kNoCode);
    } else {
      start(prefix);
    }
  }
  Output();
  Widen();
  Output();  // the end code
  result.code_count = FCodes;
  result.code_bits = FBits;
  return result;
}

}  // namespace

TIndexChoice choose_indices(const TIndexChoiceFrame& Frame) { return TChooser(Frame).Run(); }

}  // namespace gif
