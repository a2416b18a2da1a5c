// Frame lists as --frames and --delete take them.
#include "tools/frame_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/subcommand.h"

namespace {

// Every list is read against 15 frames, so the open range 12- ends at 14. The 9 in 9,0-1,9 comes
// back first and last: the parser neither sorts nor merges, though the frames command writes a
// listed frame once.
TEST(FrameList, ItemsKeepTheirOrderAndRepeats) {
  struct TCase {
    const char* text;
    std::vector<int32_t> frames;
  };
  const TCase cases[] = {
      {"3", {3}}, {"0-2,9", {0, 1, 2, 9}}, {"12-", {12, 13, 14}}, {"9,0-1,9", {9, 0, 1, 9}}, {"14-14", {14}},
  };
  for (const TCase& test_case : cases)
    EXPECT_EQ(tool::ParseFrameList("--frames", test_case.text, 15), test_case.frames) << test_case.text;
}

TEST(FrameList, RefusesWhatNamesNoFrame) {
  struct TCase {
    const char* text;
    // Compared with the whole of what(), so rewording an error in the parser means changing it
    // here too.
    const char* message;
  };
  // A message quotes the item at fault, not the list: 1,,2 reports the empty item between its
  // commas.
  const TCase cases[] = {
      {"", "--frames: '' is not a frame number or range (such as 3, 0-5 or 12-)"},
      {"1,,2", "--frames: '' is not a frame number or range (such as 3, 0-5 or 12-)"},
      {"-3", "--frames: '-3' is not a frame number or range (such as 3, 0-5 or 12-)"},
      {"x", "--frames: 'x' is not a frame number or range (such as 3, 0-5 or 12-)"},
      {"1-2-3", "--frames: '1-2-3' is not a frame number or range (such as 3, 0-5 or 12-)"},
      {"99999999999", "--frames: '99999999999' is not a frame number or range (such as 3, 0-5 or 12-)"},
      {"5-2", "--frames: the range '5-2' runs backwards"},
      {"15", "--frames: frame 15 is past the last frame, 14"},
      {"3-20", "--frames: frame 20 is past the last frame, 14"},
  };
  for (const TCase& test_case : cases) {
    try {
      tool::ParseFrameList("--frames", test_case.text, 15);
      // Without this, a list that parses would pass unnoticed, since the check sits in the catch.
      ADD_FAILURE() << test_case.text << " was accepted";
    } catch (const tool::TUsageError& error) {
      EXPECT_EQ(std::string(error.what()), test_case.message);
    }
  }
  // With no frames, even an open range from 0 has nothing to name and must throw.
  EXPECT_THROW(tool::ParseFrameList("--delete", "0-", 0), tool::TUsageError);
}

}  // namespace
