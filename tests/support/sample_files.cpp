/*
 * Draws artificial images (photo, desktop, chart, animations, icons) and writes them as GIF files.
 * SampleFiles chooses the dimensions and calls one generator per file; SampleGIF then turns a
 * TSampleFile into bytes. The generators use integer arithmetic and fixed seeds, so the same
 * pixels come out on each run. Adding, removing or reordering a random draw changes everything
 * drawn after it from the same sequence.
 */
#include "support/sample_files.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "gif/format/internal/lzw_stream.h"

namespace gif_test {

namespace {

// xorshift32: the same sequence everywhere.
class TRandom {
 public:
  // The seed must not be 0: shifts and exclusive ors of 0 give 0 for ever.
  explicit TRandom(uint32_t Seed) : FState(Seed) {}
  // A nonzero state stays nonzero. From seed 1 the first result is 270369.
  uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return FState;
  }
  // 0 to Count - 1.
  int32_t Below(int32_t Count) { return int32_t(Next() % uint32_t(Count)); }

 private:
  uint32_t FState;
};

// A triangle wave of period Period between -Amplitude and Amplitude.
int32_t triangle(int32_t T, int32_t Period, int32_t Amplitude) {
  // T must not be negative, or the remainder would be too and the result would leave the range.
  // With period 114 and amplitude 12, T = 0 gives -12, T = 57 gives 12, and T = 114 is back at
  // -12.
  const int32_t u = T % Period;
  const int32_t d = u < Period / 2 ? u : Period - u;  // 0 to Period / 2
  return Amplitude * (4 * d - Period) / Period;
}

// The smallest table size in bits that holds the colors, at least 1: 2 colors give 1, 3 give 2,
// 129 and 256 give 8.
int32_t bits_for(size_t Colors) {
  int32_t bits = 1;
  while ((size_t(1) << bits) < Colors) ++bits;
  return bits;
}

// An index image with the drawing steps the generators share.
class TCanvas {
 public:
  TCanvas(int32_t Width, int32_t Height, uint8_t Fill)
      : FWidth(Width), FHeight(Height), FPixels(size_t(Width) * size_t(Height), Fill) {}

  // Points outside the canvas are dropped, so callers may draw across its edges.
  void Plot(int32_t X, int32_t Y, uint8_t Color) {
    if (X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) FPixels[size_t(Y) * size_t(FWidth) + size_t(X)] = Color;
  }
  // Right and Bottom are exclusive. The rectangle is clipped to the canvas, and one with no width
  // or height draws nothing.
  void Fill(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint8_t Color) {
    for (int32_t y = std::max(Top, 0); y < std::min(Bottom, FHeight); ++y)
      for (int32_t x = std::max(Left, 0); x < std::min(Right, FWidth); ++x)
        FPixels[size_t(y) * size_t(FWidth) + size_t(x)] = Color;
  }
  // The outline lies inside the rectangle, so filling and framing with the same coordinates cover
  // the same area.
  void Frame(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint8_t Color) {
    Fill(Left, Top, Right, Top + 1, Color);
    Fill(Left, Bottom - 1, Right, Bottom, Color);
    Fill(Left, Top, Left + 1, Bottom, Color);
    Fill(Right - 1, Top, Right, Bottom, Color);
  }
  // A line two pixels thick.
  void Line(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint8_t Color) {
    // Bresenham's method with dy kept negative, so one error term serves both axes and all
    // directions. From (0, 0) to (3, 1) it visits (0, 0), (1, 0), (2, 1) and (3, 1).
    const int32_t dx = std::abs(X1 - X0), dy = -std::abs(Y1 - Y0);
    const int32_t sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
    int32_t error = dx + dy;
    for (;;) {
      // The block extends right and down from the point, so a line at Y also covers row Y + 1.
      Fill(X0, Y0, X0 + 2, Y0 + 2, Color);
      if (X0 == X1 && Y0 == Y1) return;
      // Taken once for both tests: the second must not see the change the first makes to the
      // error.
      const int32_t e2 = 2 * error;
      if (e2 >= dy) {
        error += dy;
        X0 += sx;
      }
      if (e2 <= dx) {
        error += dx;
        Y0 += sy;
      }
    }
  }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Moves the pixels out, so nothing may be drawn on the canvas afterwards.
  TBytes Take() { return std::move(FPixels); }

 private:
  int32_t FWidth, FHeight;
  TBytes FPixels;
};

// Glyphs of 7 x 12 pixels made of two or three strokes, and text from them:
// words of 2 to 9 glyphs, 8 pixels per glyph, so that strings repeat the way
// they do in rendered text.
class TFont {
 public:
  explicit TFont(TRandom& Random) {
    for (auto& glyph : FGlyphs) {
      // The array has no initial values of its own, and the strokes set nothing but ones.
      glyph.fill(0);
      const int32_t strokes = 2 + Random.Below(2);
      for (int32_t s = 0; s < strokes; ++s) {
        if (Random.Below(2) == 0) {
          // A vertical stroke starts in rows 0 to 5 and ends in rows 6 to 11, so it is at least
          // two pixels long and stays inside the 12 rows.
          const int32_t column = Random.Below(7), from = Random.Below(6), to = 6 + Random.Below(6);
          for (int32_t r = from; r <= to; ++r) glyph[size_t(r * 7 + column)] = 1;
        } else {
          // A horizontal stroke lies in rows 2 to 11, starts in columns 0 to 2 and ends in columns
          // 3 to 6.
          const int32_t row = 2 + Random.Below(10), from = Random.Below(3), to = 3 + Random.Below(4);
          for (int32_t c = from; c <= to; ++c) glyph[size_t(row * 7 + c)] = 1;
        }
      }
    }
  }
  // Glyphs from X up to Right (exclusive), top at Y.
  void Text(TCanvas& Canvas, int32_t X, int32_t Y, int32_t Right, uint8_t Color, TRandom& Random) const {
    int32_t word = 2 + Random.Below(8);
    // A glyph is drawn only if it fits whole: from X = 10 to Right = 30 there is room at 10 and
    // 18, but not at 26.
    for (; X + 7 <= Right; X += 8) {
      // When the word is used up, this cell stays blank as the space between words.
      if (word-- == 0) {
        word = 2 + Random.Below(8);
        continue;
      }
      const auto& glyph = FGlyphs[size_t(Random.Below(int32_t(FGlyphs.size())))];
      for (int32_t r = 0; r < 12; ++r)
        for (int32_t c = 0; c < 7; ++c)
          if (glyph[size_t(r * 7 + c)] != 0) Canvas.Plot(X + c, Y + r, Color);
    }
  }

 private:
  std::array<std::array<uint8_t, 7 * 12>, 48> FGlyphs;
};

std::string size_name(uint16_t Width, uint16_t Height) { return std::to_string(Width) + "x" + std::to_string(Height); }

// A file without frames, of a screen of Width x Height.
TSampleFile new_file(std::string Name, uint16_t Width, uint16_t Height) {
  TSampleFile file;
  file.name = std::move(Name);
  file.width = Width;
  file.height = Height;
  return file;
}

// Pixels must hold Width * Height indexes, rows top to bottom. Position, timing and transparency
// are left for the caller to set.
TSampleFrame full_frame(uint16_t Width, uint16_t Height, TBytes Pixels) {
  TSampleFrame frame;
  frame.width = Width;
  frame.height = Height;
  frame.pixels = std::move(Pixels);
  return frame;
}

// What a drawn file starts from: the file with its table, the sequence its
// text comes from, the font, and a canvas of the fill color that becomes the
// file's one frame.
class TDrawing {
 public:
  struct TTools {
    // Members are initialized in the order of their declaration, and the font draws its glyphs
    // from random, so random must be declared first. The generators also unpack the three by
    // position.
    TTools(uint32_t Seed, uint16_t Width, uint16_t Height, uint8_t Fill)
        : random(Seed), font(random), canvas(Width, Height, Fill) {}
    TRandom random;
    TFont font;
    TCanvas canvas;
  };

  TDrawing(std::string Name, uint16_t Width, uint16_t Height, std::vector<uint32_t> Colors, uint32_t Seed, uint8_t Fill)
      : FFile(new_file(std::move(Name), Width, Height)), FTools(Seed, Width, Height, Fill) {
    FFile.global_colors = std::move(Colors);
  }
  TTools& Tools() { return FTools; }
  // To be called once, as the last step: it moves both the canvas pixels and the file out of the
  // drawing.
  TSampleFile Finish() {
    FFile.frames.push_back(full_frame(FFile.width, FFile.height, FTools.canvas.Take()));
    return std::move(FFile);
  }

 private:
  TSampleFile FFile;
  TTools FTools;
};

// Gradients across the image, slow waves and a little noise per pixel.
TSampleFile photo(uint16_t Width, uint16_t Height, bool Interlaced) {
  TSampleFile file = new_file("photo_" + size_name(Width, Height) + (Interlaced ? "_interlaced" : ""), Width, Height);
  // Red rises and blue falls with the index, so neighboring indexes look alike and noise of a step
  // or two stays subtle. Entry 0 is 0x0010FF and entry 255 is 0xFFEF00.
  for (uint32_t i = 0; i < 256; ++i) file.global_colors.push_back(i << 16 | (i * 7 / 8 + 16) << 8 | (255 - i));
  // The seed does not depend on Interlaced, so both variants of a size have the same pixels.
  TRandom random(42);
  TBytes pixels(size_t(Width) * Height);
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t base = 200 * x / Width + 55 * y / Height;
      const int32_t wave = triangle(x, 114, 12) + triangle(y + 20, 82, 6);
      const int32_t noise = random.Below(5) - 2;
      // The clamp is needed at the ends of the gradient: at (0, 0) the base is 0 and the waves add
      // -12, which the cast alone would turn into 244.
      pixels[size_t(y) * Width + size_t(x)] = uint8_t(std::clamp(base + wave + noise, 0, 255));
    }
  }
  file.frames.push_back(full_frame(Width, Height, std::move(pixels)));
  file.frames.back().interlaced = Interlaced;
  return file;
}

// The drawing code names these colors by index, so their order matters: flat uses 0 for window
// backgrounds, 1 for the backdrop and 8 for body text.
const std::vector<uint32_t> kDesktopColors = {0xFFFFFF, 0x2D6A9F, 0x202020, 0x404040, 0x606060, 0x808080,
                                              0x3060C0, 0xA0A0A0, 0x000000, 0xFCFCFC, 0xCCE4F7, 0xC03030,
                                              0xE0C040, 0x40A040, 0xF0F0F0, 0x505050};
// Used by index as well: 3 and 4 are the bars, 7 to 9 the line series, and the legend repeats
// those five.
const std::vector<uint32_t> kChartColors = {0xFFFFFF, 0xE0E0E0, 0x000000, 0x4E79A7, 0xA0CBE8, 0xF28E2B,
                                            0xFFBE7D, 0xE15759, 0x59A14F, 0xB07AA1, 0x404040, 0xF8F8F8,
                                            0x9C755F, 0xBAB0AC, 0x76B7B2, 0xEDC948};

// A desktop of 16 colors: three overlapping windows with title bars and
// text, icons, a task bar with buttons.
TSampleFile flat(uint16_t Width, uint16_t Height) {
  TDrawing drawing("flat_" + size_name(Width, Height), Width, Height, kDesktopColors, 7, 1);
  auto& [random, font, canvas] = drawing.Tools();
  const int32_t w = Width, h = Height;
  // Icons stop above the 40 rows of the task bar. With a height of 270 they start at 20, 100 and
  // 180.
  for (int32_t y = 20; y + 32 < h - 40; y += 80) {
    canvas.Fill(20, y, 52, y + 32, 12);
    canvas.Fill(24, y + 4, 48, y + 20, 11);
    canvas.Frame(20, y, 52, y + 32, 15);
    font.Text(canvas, 14, y + 36, 60, 9, random);
  }
  // Left, top, right and bottom as fractions of the screen. At 480 x 270 the first window is 24,
  // 13, 264, 162. Later windows cover earlier ones.
  const int32_t windows[3][4] = {{w / 20, h / 20, w * 11 / 20, h * 3 / 5},
                                 {w * 7 / 20, h / 4, w * 9 / 10, h * 17 / 20},
                                 {w * 3 / 5, h / 12, w * 19 / 20, h * 2 / 5}};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t left = windows[i][0], top = windows[i][1], right = windows[i][2], bottom = windows[i][3];
    canvas.Fill(left, top, right, bottom, 0);
    // The last window lies on top and gets a title bar color of its own.
    canvas.Fill(left, top, right, top + 22, i == 2 ? 6 : 7);
    font.Text(canvas, left + 8, top + 5, left + (right - left) / 2, 9, random);
    canvas.Fill(right - 20, top + 4, right - 6, top + 18, 14);
    canvas.Frame(left, top, right, bottom, 5);
    for (int32_t y = top + 30; y + 14 < bottom; y += 18) {
      // Lines end at random places, like paragraphs. The lower limit of 1 keeps Below from
      // dividing by zero in a narrow window.
      const int32_t end = left + 10 + random.Below(std::max(right - left - 20, 1));
      // About one line in nine is highlighted. The band is filled before the text, which it would
      // otherwise hide.
      if (random.Below(9) == 0) canvas.Fill(left + 8, y - 2, right - 8, y + 14, 10);
      font.Text(canvas, left + 10, y, end, 8, random);
    }
  }
  canvas.Fill(0, h - 40, w, h, 2);
  // At a width of 480 buttons fit at 60 and 220. The first has a lighter color than the rest.
  for (int32_t x = 60, i = 0; x + 150 < w; x += 160, ++i) {
    canvas.Fill(x, h - 34, x + 150, h - 6, i == 0 ? 4 : 3);
    canvas.Frame(x, h - 34, x + 150, h - 6, 15);
    font.Text(canvas, x + 8, h - 26, x + 140, 9, random);
  }
  return drawing.Finish();
}

// A chart of 16 colors: grid, bars, three line series, axes, labels and a
// legend on white.
TSampleFile chart(uint16_t Width, uint16_t Height) {
  TDrawing drawing("chart_" + size_name(Width, Height), Width, Height, kChartColors, 11, 0);
  auto& [random, font, canvas] = drawing.Tools();
  const int32_t left = 60, right = Width - 20, top = 20, bottom = Height - 50;
  // The grid comes first, so that bars and lines cover it.
  for (int32_t y = bottom; y > top; y -= 40) canvas.Fill(left, y, right, y + 1, 1);
  for (int32_t x = left; x < right; x += 80) canvas.Fill(x, top, x + 1, bottom, 1);
  const int32_t groups = 12, group_width = (right - left) / groups;
  for (int32_t g = 0; g < groups; ++g) {
    for (int32_t b = 0; b < 2; ++b) {
      // Heights run from an eighth to just under five eighths of the plot. In a 400 x 300 chart
      // the plot is 230 high, which gives 28 to 142.
      const int32_t height = (bottom - top) / 8 + random.Below((bottom - top) / 2);
      // With groups 26 wide the first pair covers columns 64 to 69 and 72 to 77, two pixels apart.
      const int32_t x = left + g * group_width + group_width / 6 + b * group_width / 3;
      canvas.Fill(x, bottom - height, x + group_width / 3 - 2, bottom, uint8_t(3 + b));
    }
  }
  for (int32_t series = 0; series < 3; ++series) {
    int32_t y = top + (bottom - top) * (series + 1) / 4;
    int32_t x = left;
    const int32_t step = std::max((right - left) / 60, 2);
    while (x + step < right) {
      // A random walk of at most 20 up or down per step. The limit is bottom - 2 because the line
      // is two pixels thick and would otherwise reach the axis.
      const int32_t next = std::clamp(y + random.Below(41) - 20, top, bottom - 2);
      canvas.Line(x, y, x + step, next, uint8_t(7 + series));
      x += step;
      // The next segment starts where this one ended, so the line has no gaps.
      y = next;
    }
  }
  canvas.Fill(left - 2, top, left, bottom + 2, 2);
  canvas.Fill(left - 2, bottom, right, bottom + 2, 2);
  for (int32_t x = left; x + 40 < right; x += 80) font.Text(canvas, x - 12, bottom + 8, x + 28, 10, random);
  for (int32_t y = bottom; y > top; y -= 40) font.Text(canvas, 6, y - 6, left - 10, 10, random);
  // The legend is drawn after the data and covers whatever lies under it.
  const int32_t legend_left = right - 160, legend_top = top + 10;
  canvas.Fill(legend_left, legend_top, right - 10, legend_top + 100, 11);
  canvas.Frame(legend_left, legend_top, right - 10, legend_top + 100, 13);
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t y = legend_top + 8 + i * 18;
    // Gives 3, 4, 7, 8 and 9, the colors of the two bars and the three lines.
    canvas.Fill(legend_left + 8, y, legend_left + 20, y + 12, uint8_t(i < 2 ? 3 + i : 5 + i));
    font.Text(canvas, legend_left + 28, y, right - 20, 10, random);
  }
  return drawing.Finish();
}

// A scene of 64 global colors, then frames that move a shaded ball over it:
// small rectangles whose pixels outside the ball are transparent (index 63).
TSampleFile animation_transparent(uint16_t Width, uint16_t Height, int32_t Frames) {
  TSampleFile file =
      new_file("animation_" + std::to_string(Frames) + "x" + size_name(Width, Height) + "_transparent", Width, Height);
  // The table is in four parts: sky 0 to 23, ground 24 to 31, ball 32 to 62, and 63 for
  // transparent pixels. Changing the size of one part shifts the indexes used below.
  for (uint32_t i = 0; i < 24; ++i) file.global_colors.push_back((40 + 4 * i) << 16 | (90 + 5 * i) << 8 | 230);
  for (uint32_t i = 0; i < 8; ++i) file.global_colors.push_back((30 + 10 * i) << 16 | (110 + 12 * i) << 8 | 40);
  for (uint32_t i = 0; i < 31; ++i) file.global_colors.push_back((120 + 4 * i) << 16 | (20 + 3 * i) << 8 | 20);
  file.global_colors.push_back(0xFF00FF);
  TRandom random(5);
  TCanvas scene(Width, Height, 0);
  const int32_t horizon = Height * 2 / 3;
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = 0; x < Width; ++x) {
      // Above the horizon this runs from 0 to 23; with the horizon at 60, row 59 gives 23. Rows
      // from the horizon down are replaced by the next line.
      uint8_t color = uint8_t(y * 24 / horizon);
      // Squares of 8 pixels alternate between 24 and 26, and about one pixel in 23 takes the next
      // index as a speck.
      if (y >= horizon) color = uint8_t(24 + ((x / 8 + y / 8) % 2) * 2 + (random.Below(23) == 0 ? 1 : 0));
      scene.Plot(x, y, color);
    }
  }
  file.frames.push_back(full_frame(Width, Height, scene.Take()));
  const int32_t side = Height / 3, radius = side / 2 - 1;
  for (int32_t k = 1; k < Frames; ++k) {
    // Starts out transparent, so the pixels skipped outside the ball let the scene show through.
    TCanvas sprite(side, side, 63);
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        const int32_t dx = x - side / 2, dy = y - side / 2;
        const int32_t d2 = dx * dx + dy * dy;
        if (d2 >= radius * radius) continue;
        const int32_t lx = x - side / 3, ly = y - side / 3;
        // The shade grows with the distance from a point up and left of the center. The cap of 30
        // keeps the index at 62 or below, clear of the transparent 63. With a side of 30, the
        // center gives 50 * 30 / 196 = 7, so index 39.
        const int32_t shade = std::min((lx * lx + ly * ly) * 30 / (radius * radius), 30);
        sprite.Plot(x, y, uint8_t(32 + shade));
      }
    }
    TSampleFrame frame = full_frame(uint16_t(side), uint16_t(side), sprite.Take());
    frame.left = uint16_t(int64_t(k) * (Width - side) / Frames);
    // The absolute value turns the wave into bounces, and the sprite's lower edge stays at or
    // above the horizon. At height 90 the top lies between 15 and 30.
    frame.top = uint16_t(horizon - side - std::abs(triangle(k * 4, 48, side / 2)));
    frame.transparent_index = 63;
    // Disposal 1 leaves the frame in place for the next one to be drawn over.
    frame.disposal = 1;
    frame.delay = 4;
    file.frames.push_back(std::move(frame));
  }
  return file;
}

// Whole frames of a moving banded pattern, each with a local table of 128
// colors of its own.
TSampleFile animation_local(uint16_t Width, uint16_t Height, int32_t Frames) {
  TSampleFile file =
      new_file("animation_" + std::to_string(Frames) + "x" + size_name(Width, Height) + "_local", Width, Height);
  for (int32_t k = 0; k < Frames; ++k) {
    TSampleFrame frame;
    for (uint32_t j = 0; j < 128; ++j) {
      // The table moves on by three entries a frame, so no two neighboring frames share one. In
      // frame 1, entry 0 has t = 6 and the color (6, 91, 176).
      const uint32_t t = (j * 2 + uint32_t(k) * 6) % 256;
      frame.local_colors.push_back(t << 16 | ((t + 85) % 256) << 8 | ((t + 170) % 256));
    }
    TBytes pixels(size_t(Width) * Height);
    for (int32_t y = 0; y < Height; ++y) {
      for (int32_t x = 0; x < Width; ++x) {
        // Three waves of 21 around 64 span 1 to 127, which fits the 128 entries. Adding multiples
        // of k to the coordinates makes the bands move from frame to frame.
        const int32_t v = 64 + triangle(x + 2 * k, 64, 21) + triangle(y + k, 48, 21) + triangle(x + y + 3 * k, 96, 21);
        pixels[size_t(y) * Width + size_t(x)] = uint8_t(std::clamp(v, 0, 127));
      }
    }
    frame.width = Width;
    frame.height = Height;
    frame.pixels = std::move(pixels);
    // Disposal 2 clears the frame's area to the background before the next frame.
    frame.disposal = 2;
    frame.delay = 5;
    file.frames.push_back(std::move(frame));
  }
  return file;
}

// A round icon on a transparent background (index 0): a vertical gradient,
// an outline, a highlight and a mark in the middle.
TSampleFile icon(uint16_t Side) {
  TSampleFile file = new_file("icon_" + std::to_string(Side), Side, Side);
  const uint32_t colors = Side <= 32 ? 16 : 256;
  for (uint32_t i = 0; i < colors; ++i) file.global_colors.push_back((i * 255 / colors) << 16 | 0x40 << 8 | 0xC0);
  TCanvas canvas(Side, Side, 0);
  const int32_t radius = Side / 2 - 1, c = Side / 2;
  // Four indexes are set aside: 0 for transparent, and the last three for mark, highlight and
  // outline. With 16 colors the gradient takes 1 to 12, the mark 13, the highlight 14 and the
  // outline 15.
  const int32_t shades = int32_t(colors) - 4;
  for (int32_t y = 0; y < Side; ++y) {
    for (int32_t x = 0; x < Side; ++x) {
      const int32_t d2 = (x - c) * (x - c) + (y - c) * (y - c);
      // Pixels outside the circle keep index 0, which the frame declares transparent.
      if (d2 > radius * radius) continue;
      uint8_t color = uint8_t(1 + y * shades / Side);
      if (d2 > (radius - 1) * (radius - 1)) color = uint8_t(colors - 1);
      const int32_t hx = x - Side / 3, hy = y - Side / 4;
      // An ellipse wider than it is high, up and left of the center. It is tested after the
      // outline and wins where they meet.
      if (hx * hx * 2 + hy * hy * 4 < Side * Side / 16) color = uint8_t(colors - 2);
      canvas.Plot(x, y, color);
    }
  }
  // Drawn last, over gradient and highlight. At side 16 it covers columns 6 to 9 and rows 4 to 11.
  canvas.Fill(c - Side / 8, c - Side / 4, c + Side / 8, c + Side / 4, uint8_t(colors - 3));
  TSampleFrame frame = full_frame(Side, Side, canvas.Take());
  frame.transparent_index = 0;
  file.frames.push_back(std::move(frame));
  return file;
}

}  // namespace

// A local table replaces the global one for its frame, so its size decides when there is one.
int32_t TSampleFrame::Bits(const std::vector<uint32_t>& GlobalColors) const {
  return bits_for(local_colors.empty() ? GlobalColors.size() : local_colors.size());
}

int64_t TSampleFile::FramePixels() const {
  int64_t pixels = 0;
  // Widened before multiplying, since the product of two 16-bit sizes can exceed an int.
  for (const TSampleFrame& frame : frames) pixels += int64_t(frame.width) * frame.height;
  return pixels;
}

std::vector<TSampleFile> SampleFiles(TSampleSize Size) {
  const bool bench = Size == TSampleSize::Benchmark;
  std::vector<TSampleFile> files;
  files.push_back(bench ? photo(4000, 3000, false) : photo(400, 300, false));
  files.push_back(bench ? photo(4000, 3000, true) : photo(400, 300, true));
  files.push_back(bench ? flat(1920, 1080) : flat(480, 270));
  files.push_back(bench ? chart(1200, 800) : chart(400, 300));
  files.push_back(bench ? animation_transparent(480, 360, 48) : animation_transparent(120, 90, 6));
  files.push_back(bench ? animation_local(320, 240, 40) : animation_local(80, 60, 5));
  // The icons are the same in both sets; their side also selects 16 or 256 colors.
  for (const uint16_t side : {16, 32, 48, 64}) files.push_back(icon(side));
  return files;
}

TBytes SampleGIF(const TSampleFile& File) {
  TGIFBuilder gif;
  gif.Header("89a");
  // Writes just the listed colors, red first. The packed fields announce a power of two, so a
  // table must have exactly that many entries, as the generators' tables of 16, 64, 128 and 256
  // do.
  const auto table = [&](const std::vector<uint32_t>& Colors) {
    for (const uint32_t color : Colors) gif.Byte(uint8_t(color >> 16)).Byte(uint8_t(color >> 8)).Byte(uint8_t(color));
  };
  const int32_t global_bits = bits_for(File.global_colors.size());
  // For 64 colors the bits are 6 and the packed byte is 0xF5: table present, 8 bits per channel, 2
  // to the power 5 + 1 entries. Without global colors it is 0.
  gif.Screen(File.width, File.height, File.global_colors.empty() ? 0 : uint8_t(0xF0 | (global_bits - 1)));
  table(File.global_colors);
  for (const TSampleFrame& frame : File.frames) {
    // The extension is left out when it would carry nothing. Disposal 1 with transparency packs to
    // 1 << 2 | 1 = 5.
    if (frame.transparent_index >= 0 || frame.delay != 0 || frame.disposal != 0)
      gif.GraphicControl(uint8_t(frame.disposal << 2 | (frame.transparent_index >= 0 ? 1 : 0)), frame.delay,
                         uint8_t(std::max(frame.transparent_index, 0)));
    const int32_t bits = frame.Bits(File.global_colors);
    uint8_t packed = frame.interlaced ? 0x40 : 0;
    // A local table of 128 colors gives 0x80 | 6 = 0x86.
    if (!frame.local_colors.empty()) packed |= uint8_t(0x80 | (bits - 1));
    gif.Image(frame.left, frame.top, frame.width, frame.height, packed);
    table(frame.local_colors);
    // A new stream for each frame, so the bytes appended below belong to this frame alone.
    host::TMemoryStream data;
    gif::TLZWEncoder().Compress(data, bits, frame.width, frame.height, frame.interlaced, frame.pixels.data(),
                                1 << bits);
    gif.Bytes(data.Bytes());
  }
  gif.Trailer();
  return gif.Data();
}

}  // namespace gif_test
