// The virtual screen and the calls that stand for system memory.
#include "platform/gdi.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// The screen depth is set through a free function and outlives a test. TearDown runs even after a
// failed assertion, which puts 32 bits back for the tests that follow.
class PaletteScreen : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenBitsPerPixel(8); }
  void TearDown() override { SetScreenBitsPerPixel(32); }
};

TEST_F(PaletteScreen, DeviceCapsReportAPaletteDevice) {
  const HDC screen = GetDC(NullHandle);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
  EXPECT_EQ(ReleaseDC(NullHandle, screen), 1);
  // The new depth is set before the second screen surface is fetched, which must then report 32
  // bits and no palette.
  SetScreenBitsPerPixel(32);
  const TScreenDC true_color(GetDC(NullHandle));
  EXPECT_EQ(GetDeviceCaps(true_color.Get(), BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(true_color.Get(), RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_THROW(SetScreenBitsPerPixel(7), EInvalidGraphicOperation);
}

TEST(Memory, GlobalBlocks) {
  auto* p = static_cast<uint8_t*>(GlobalAllocPtr(GMEM_MOVEABLE | GMEM_ZEROINIT, 16));
  ASSERT_NE(p, nullptr);
  // The last of the 16 bytes is checked because GMEM_ZEROINIT asks for the whole block to be
  // cleared.
  EXPECT_EQ(p[15], 0);
  GlobalFreePtr(p);
  EXPECT_TRUE(GdiFlush());
}

}  // namespace
}  // namespace host
