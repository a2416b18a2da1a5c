// The byte helpers of block readers and writers.
#include "gif/format/byte_io.h"

#include <gtest/gtest.h>

#include <vector>

#include "gif/format/exception.h"
#include "support/message_table.h"

namespace gif {
namespace {

// Asking for 3 bytes when 2 are left must throw, with both the text and the identifier set.
TEST(ReadCheck, ShortReadThrowsPrematureEnd) {
  host::TMemoryStream stream(std::vector<uint8_t>{1, 2});
  uint8_t buffer[3];
  try {
    ReadCheck(stream, buffer, 3);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
    EXPECT_EQ(e.GetMessageId(), sOutOfData);
  }
}

TEST(ByteHelpers, ReadByteGivesZeroAtTheEndAndWriteByteAppends) {
  host::TMemoryStream stream;
  WriteByte(stream, 0x2C);
  EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>{0x2C});
  // Writing leaves the position at the end, so it is moved back first. The second read finds no
  // data and gives 0, just as a stored zero byte would.
  stream.SetPosition(0);
  EXPECT_EQ(ReadByte(stream), 0x2C);
  EXPECT_EQ(ReadByte(stream), 0);
}

}  // namespace
}  // namespace gif
