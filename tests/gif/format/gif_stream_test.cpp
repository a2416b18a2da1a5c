/*
 * Checks the two adapters between plain bytes and GIF sub-block chains, in which a length byte
 * precedes up to 255 data bytes and a zero length ends the chain. The reader joins the sub-blocks
 * into one run of bytes and consumes the terminator; the writer cuts bytes into sub-blocks and
 * leaves the terminator to its caller. The string functions handle whole chains, terminator
 * included.
 */
#include "gif/format/internal/gif_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

#include "gif/format/byte_io.h"
#include "gif/format/exception.h"

namespace gif {

using namespace host;
namespace {

// Data bytes count up across sub-blocks and wrap after 255, so lost or repeated bytes show up:
// chain({2, 1}) gives 2, 0, 1, 1, 2, 0. Lengths must stay within 255 to fit their byte.
std::vector<uint8_t> chain(const std::vector<int>& Lengths, uint8_t Start = 0) {
  std::vector<uint8_t> bytes;
  uint8_t value = Start;
  for (int length : Lengths) {
    bytes.push_back(uint8_t(length));
    for (int i = 0; i < length; ++i) bytes.push_back(value++);
  }
  bytes.push_back(0);
  return bytes;
}

// Reads until nothing more comes, appending just the n bytes delivered, because the last read may
// be short.
std::vector<uint8_t> read_all(TGIFReader& Reader, int Step) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(static_cast<size_t>(Step));
  int32_t n;
  while ((n = Reader.Read(buffer.data(), Step)) > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  return out;
}

struct TRecorded {
  std::string sender;
  std::string message;
  std::optional<TResourceString> id;
};

TEST(GIFReader, ReadsChainDataInOrderAcrossSubBlocks) {
  TMemoryStream stream(chain({255, 255, 3}));
  TGIFReader reader(stream, 4096);
  // Steps of 100 do not line up with the 255 byte sub-blocks, so some reads cross a boundary; the
  // last one returns 13.
  const auto data = read_all(reader, 100);
  ASSERT_EQ(data.size(), 513u);
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], uint8_t(i)) << i;
  EXPECT_TRUE(reader.GetEOF());
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(GIFReader, AnySplitReadsTheSame) {
  TMemoryStream varied(chain({1, 200, 7}));
  TMemoryStream single(chain({208}));
  TGIFReader a(varied, 255);
  TGIFReader b(single, 255);
  EXPECT_EQ(read_all(a, 13), read_all(b, 1));
}

TEST(GIFReader, TruncatedSubBlockWarnsOnceAndKeepsWhatExists) {
  auto bytes = chain({10});
  bytes.resize(1 + 6);  // length 10, but only 6 data bytes
  TMemoryStream stream(bytes);
  TGIFReader reader(stream, 4096);
  std::vector<TRecorded> warnings;
  reader.FOnWarning = [&](TObject* Sender, TGIFSeverity, const TGIFMessage& Msg) {
    warnings.push_back({Sender->ClassName(), Msg.GetText(), Msg.GetId()});
  };
  // The helper reads again after the short result, so a warning repeated at the end of data would
  // be counted.
  EXPECT_EQ(read_all(reader, 64).size(), 6u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].sender, "TGIFReader");
  EXPECT_EQ(warnings[0].message, "Premature end of data");
  EXPECT_TRUE(warnings[0].id == sOutOfData);
}

TEST(GIFReader, SkipDataLeavesStreamAfterTerminator) {
  auto bytes = chain({255, 255, 40});
  bytes.push_back(';');
  TMemoryStream stream(bytes);
  TGIFReader reader(stream, 256);
  uint8_t buffer[10];
  // Stops inside the first sub-block, so SkipData must drop its remaining 245 bytes as well as the
  // two sub-blocks after it.
  ASSERT_EQ(reader.Read(buffer, 10), 10);
  reader.SkipData();
  EXPECT_TRUE(reader.GetEOF());
  EXPECT_EQ(ReadByte(stream), ';');
}

TEST(GIFStreamAdapters, RefuseTheOperationsTheyDoNotSupport) {
  TMemoryStream stream;
  TGIFReader reader(stream, 4096);
  TGIFWriter writer(stream);
  uint8_t b = 0;
  EXPECT_THROW(reader.Write(&b, 1), GIFException);
  EXPECT_THROW(reader.Seek(0, soCurrent), GIFException);
  EXPECT_THROW(reader.GetSize(), GIFException);
  EXPECT_THROW(writer.Read(&b, 1), GIFException);
  try {
    writer.GetPosition();
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid stream operation");
  }
}

TEST(GIFWriter, PacksBytesIntoSubBlocks) {
  struct TCase {
    int count;
    std::vector<int> blocks;
  };
  for (const TCase& c :
       {TCase{0, {}}, TCase{1, {1}}, TCase{255, {255}}, TCase{256, {255, 1}}, TCase{600, {255, 255, 90}}}) {
    TMemoryStream stream;
    {
      TGIFWriter writer(stream);
      std::vector<uint8_t> data(size_t(c.count));
      std::iota(data.begin(), data.end(), uint8_t(0));
      // No data must give no output at all, as a zero length byte would end the chain. The
      // explicit flush leaves nothing for the destructor to write again.
      if (c.count > 0) writer.Write(data.data(), c.count);
      writer.FlushBuffer();
    }
    auto expected = chain(c.blocks);
    expected.pop_back();  // the terminator is the caller's
    EXPECT_EQ(stream.Bytes(), expected) << c.count;
  }
}

TEST(GIFWriter, DestructionFlushesThePartialBlock) {
  TMemoryStream stream;
  {
    TGIFWriter writer(stream);
    writer.WriteByte(7);
  }
  EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{1, 7}));
}

TEST(Strings, WriteAndReadTextAsChain) {
  TStringList lines;
  lines.Add("a");
  lines.Add("b");
  TMemoryStream stream;
  WriteStrings(stream, lines);
  // Each line ends in CR LF, so two one-letter lines take 6 bytes. Reading them back must not turn
  // the final line break into a third line.
  EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{6, 'a', 13, 10, 'b', 13, 10, 0}));
  stream.SetPosition(0);
  TStringList back;
  ReadStrings(stream, back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0], "a");
  EXPECT_EQ(back[1], "b");

  TMemoryStream empty;
  WriteStrings(empty, TStringList());
  EXPECT_EQ(empty.Bytes(), std::vector<uint8_t>{0});
}

// The zero hides 'c' and 'd', but all five bytes are still consumed, so the next length byte is
// the 2 before 'e'.
TEST(Strings, ZeroByteCutsOffTheRestOfItsSubBlock) {
  TMemoryStream stream(std::vector<uint8_t>{5, 'a', 'b', 0, 'c', 'd', 2, 'e', 'f', 0});
  TStringList lines;
  ReadStrings(stream, lines);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], "abef");
}

// Unlike TGIFReader, which warns and keeps what it got, reading strings fails on missing data.
TEST(Strings, TruncatedSubBlockIsAnError) {
  TMemoryStream stream(std::vector<uint8_t>{5, 'a', 'b'});
  TStringList lines;
  EXPECT_THROW(ReadStrings(stream, lines), GIFException);
}

}  // namespace
}  // namespace gif
