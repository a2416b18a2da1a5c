// Makes LOGO.GIF, the demonstration program's data file, through the
// library: a looping animation of ten 145 x 73 frames in which a spark runs
// under the word GIFSMITH while the letters light up one after another. The
// plate's rounded corners are transparent, so the form shows there, and the
// transparent color is the form's own gray, so that a frame shown as a
// plain bitmap looks the same. The frames leave themselves in place, are
// restored to the background or to the previous picture in turn, so three
// disposal methods occur.
//   make_logo OUT.GIF
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"

namespace {

constexpr int kWidth = 145;
constexpr int kHeight = 73;
constexpr int kFrames = 10;
constexpr int kCornerRadius = 9;

// Color indices of the global color table.
enum : uint8_t {
  kClear,  // transparent: the gray of the form's button face
  kPlate,  // four shades of blue, top to bottom
  kBorder = kPlate + 4,
  kLetter,
  kShadow,
  kLit,  // a lit letter, and the spark's rays
  kSparkCore,
  kSparkTip,
  kColorCount
};

constexpr host::TColor rgb(int Red, int Green, int Blue) { return host::TColor(Red | Green << 8 | Blue << 16); }

constexpr host::TColor kColors[kColorCount] = {
    rgb(240, 240, 240), rgb(24, 46, 92), rgb(30, 58, 112),  rgb(37, 70, 132),   rgb(44, 82, 150), rgb(120, 150, 210),
    rgb(250, 250, 250), rgb(10, 20, 40), rgb(255, 196, 48), rgb(255, 250, 210), rgb(230, 120, 20)};

// The letters, 5 x 7, one row a string.
constexpr const char* kGlyphs[8][7] = {
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."},  // G
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
};
constexpr int kScale = 2;
constexpr int kAdvance = 5 * kScale + 3;
constexpr int kTextLeft = (kWidth - (8 * kAdvance - 3)) / 2;
constexpr int kTextTop = 12;

// Whether (x, y) lies outside the plate's rounded corners.
bool outside_plate(int x, int y) {
  const int cx = x < kCornerRadius ? kCornerRadius : x >= kWidth - kCornerRadius ? kWidth - 1 - kCornerRadius : x;
  const int cy = y < kCornerRadius ? kCornerRadius : y >= kHeight - kCornerRadius ? kHeight - 1 - kCornerRadius : y;
  const int dx = x - cx;
  const int dy = y - cy;
  return dx * dx + dy * dy > kCornerRadius * kCornerRadius;
}

// Frame Step's picture: the plate, the word with letter Step lit (none in
// the last two steps), and the spark at its place on the track below.
void paint_frame(gif::TGIFFrame& frame, int step) {
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = frame.GetScanline(y);
    for (int x = 0; x < kWidth; ++x) {
      if (outside_plate(x, y))
        row[x] = kClear;
      else if (outside_plate(x - 1, y) || outside_plate(x + 1, y) || outside_plate(x, y - 1) || outside_plate(x, y + 1))
        row[x] = kBorder;
      else
        row[x] = uint8_t(kPlate + y * 4 / kHeight);
    }
  }
  const auto put = [&](int x, int y, uint8_t color) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) frame.GetScanline(y)[x] = color;
  };
  for (int letter = 0; letter < 8; ++letter) {
    for (int gy = 0; gy < 7; ++gy) {
      for (int gx = 0; gx < 5; ++gx) {
        if (kGlyphs[letter][gy][gx] != '#') continue;
        const int x = kTextLeft + letter * kAdvance + gx * kScale;
        const int y = kTextTop + gy * kScale;
        for (int sy = 0; sy < kScale; ++sy) {
          for (int sx = 0; sx < kScale; ++sx) {
            put(x + sx + 1, y + sy + 1, kShadow);
            put(x + sx, y + sy, letter == step ? kLit : kLetter);
          }
        }
      }
    }
  }
  const int cx = 16 + step * 13;
  const int cy = 52 - (step % 2) * 2;
  for (int d = -6; d <= 6; ++d) {
    const uint8_t ray = d <= -5 || d >= 5 ? kSparkTip : kLit;
    put(cx + d, cy, ray);
    put(cx, cy + d, ray);
  }
  for (int d = -2; d <= 2; ++d) {
    put(cx + d, cy + d, kLit);
    put(cx + d, cy - d, kLit);
  }
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (std::abs(dx) + std::abs(dy) <= 2) put(cx + dx, cy + dy, kSparkCore);
}

void make_logo(gif::TGIFImage& image) {
  for (host::TColor color : kColors) image.GetColorMap()->Add(color);
  image.GetHeader()->SetBackgroundColorIndex(kClear);
  for (int step = 0; step < kFrames; ++step) {
    auto* frame = &gif::NewItem<gif::TGIFFrame>(&image);
    if (step == 0) gif::NewItem<gif::TGIFAppExtNSLoop>(frame);  // loops forever
    auto* control = &gif::NewItem<gif::TGIFGraphicControlExtension>(frame);
    control->SetDelay(step == kFrames - 1 ? 40 : 8);
    control->SetTransparent(true);
    control->SetTransparentColorIndex(kClear);
    static constexpr gif::TDisposalMethod kDisposals[3] = {gif::dmNoDisposal, gif::dmBackground, gif::dmPrevious};
    control->SetDisposal(kDisposals[step % 3]);
    frame->SetBoundsRect(host::TRect{0, 0, kWidth, kHeight});
    paint_frame(*frame, step);
  }
  image.SetWidth(kWidth);
  image.SetHeight(kHeight);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_logo OUT.GIF\n");
    return 2;
  }
  try {
    gif::TGIFImage image;
    make_logo(image);
    image.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_logo: %s\n", e.what());
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
