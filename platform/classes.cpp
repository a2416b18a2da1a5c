#include "platform/classes.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_save.h"
#include "platform/internal/memory_block.h"

namespace host {

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

// The error is raised on Dest, not on this object, so that the message names the source first and
// the destination second.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  const std::string source_name = Source != nullptr ? Source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + source_name + " to a " + ClassName());
}

// TList

namespace {

// Throws TError unless Index is below Limit and not negative.
template <typename TError>
void check_list_index(int32_t Index, int32_t Limit) {
  if (Index < 0 || Index >= Limit) throw TError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace

void TList::CheckIndex(int32_t Index) const { check_list_index<EListError>(Index, Count()); }

int32_t TList::Add(void* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int32_t Index, void* Item) {
  check_list_index<EListError>(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int32_t Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

int32_t TList::IndexOf(const void* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int32_t(it - FItems.begin());
}

int32_t TList::Remove(const void* Item) {
  const int32_t index = IndexOf(Item);
  if (index >= 0) FItems.erase(FItems.begin() + index);
  return index;
}

void TList::Exchange(int32_t A, int32_t B) {
  CheckIndex(A);
  CheckIndex(B);
  std::swap(FItems[A], FItems[B]);
}

// NewIndex is the item's place in the finished list: with A B C D, Move(0, 2) erases A, leaving B
// C D, and inserts it at 2, giving B C A D. Equal indexes return before any range check.
void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* item = FItems[CurIndex];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

void* TList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[Index];
}

void TList::Put(int32_t Index, void* Item) {
  CheckIndex(Index);
  FItems[Index] = Item;
}

// TStrings

namespace {

// Reads one length at Lengths[Pos] and moves Pos past it.
size_t read_length(const std::string& Lengths, size_t& Pos) {
  size_t value = 0;
  // Pos must be at the first byte of a stored length, because only a byte without 0x80 ends the
  // loop. The bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
  for (int shift = 0;; shift += 7) {
    const auto byte = uint8_t(Lengths[Pos++]);
    value |= size_t(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

}  // namespace

void TStrings::CheckIndex(int32_t Index) const { check_list_index<EStringListError>(Index, Count()); }

template <typename F>
void TStrings::ForEach(F&& Visit) const {
  size_t chars = 0;
  size_t lengths = 0;
  for (int32_t i = 0; i < FCount; ++i) {
    const size_t length = read_length(FLengths, lengths);
    // The line is a view into FChars, so it is good only until the list changes; a visitor that
    // keeps it must copy it.
    if (!Visit(std::string_view(FChars).substr(chars, length))) return;
    chars += length;
  }
}

int32_t TStrings::Add(std::string_view S) {
  ++FChangeCount;
  if (FCount % kMarkEvery == 0) FMarks.push_back(TMark{FChars.size(), FLengths.size()});
  FChars.append(S);
  size_t length = S.size();
  while (length >= 0x80) {
    FLengths.push_back(char(uint8_t(length & 0x7F) | 0x80));
    length >>= 7;
  }
  FLengths.push_back(char(length));
  return FCount++;
}

void TStrings::Clear() {
  ++FChangeCount;
  FChars.clear();
  FLengths.clear();
  FMarks.clear();
  FCount = 0;
}

std::vector<std::string> TStrings::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(size_t(FCount));
  ForEach([&](std::string_view Line) {
    lines.emplace_back(Line);
    return true;
  });
  return lines;
}

void TStrings::ForEachLine(const std::function<bool(std::string_view Line)>& Visit) const { ForEach(Visit); }

void TStrings::SetLines(const std::vector<std::string>& Lines) {
  Clear();
  for (const auto& line : Lines) Add(line);
}

void TStrings::Insert(int32_t Index, const std::string& S) {
  check_list_index<EStringListError>(Index, Count() + 1);
  std::vector<std::string> lines = Lines();
  lines.insert(lines.begin() + Index, S);
  SetLines(lines);
}

void TStrings::Delete(int32_t Index) {
  CheckIndex(Index);
  std::vector<std::string> lines = Lines();
  lines.erase(lines.begin() + Index);
  SetLines(lines);
}

int32_t TStrings::IndexOf(std::string_view S) const {
  int32_t index = -1;
  int32_t i = 0;
  ForEach([&](std::string_view Line) {
    if (Line == S) index = i;
    ++i;
    return index < 0;
  });
  return index;
}

std::string TStrings::Get(int32_t Index) const {
  CheckIndex(Index);
  const TMark& mark = FMarks[size_t(Index / kMarkEvery)];
  size_t chars = mark.Chars;
  size_t lengths = mark.Lengths;
  for (int32_t i = Index - Index % kMarkEvery; i < Index; ++i) chars += read_length(FLengths, lengths);
  return FChars.substr(chars, read_length(FLengths, lengths));
}

void TStrings::Put(int32_t Index, const std::string& S) {
  CheckIndex(Index);
  std::vector<std::string> lines = Lines();
  lines[size_t(Index)] = S;
  SetLines(lines);
}

std::string TStrings::GetText() const {
  std::string text;
  text.reserve(FChars.size() + 2 * size_t(FCount));
  ForEach([&](std::string_view Line) {
    text += Line;
    text += "\r\n";
    return true;
  });
  return text;
}

// A line end closes a line and does not open another: "a\r\n" gives one line, "a\r\n\nb" gives
// "a", "" and "b", and empty text gives none. GetText therefore returns a CR LF after the last
// line even if the text set here had none.
void TStrings::SetText(std::string_view Text) {
  Clear();
  size_t start = 0;
  const size_t n = Text.size();
  while (start < n) {
    size_t end = start;
    while (end < n && Text[end] != '\r' && Text[end] != '\n') ++end;
    Add(Text.substr(start, end - start));
    if (end < n && Text[end] == '\r') {
      ++end;
      if (end < n && Text[end] == '\n') ++end;
    } else if (end < n) {
      ++end;
    }
    start = end;
  }
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* strings = dynamic_cast<TStrings*>(Source)) {
    ++FChangeCount;
    FChars = strings->FChars;
    FLengths = strings->FLengths;
    FMarks = strings->FMarks;
    FCount = strings->FCount;
    return;
  }
  TPersistent::Assign(Source);
}

// TStream

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  // A zero Count passes without calling Read. After a failure, the bytes that did arrive may
  // already be in Buffer and the position may have moved past them.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  const int64_t total = Count;
  // Copies in blocks of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. An empty source
  // gives an empty buffer, and the loop is not entered.
  std::vector<uint8_t> buffer(size_t(std::min<int64_t>(Count, 65536)));
  while (Count > 0) {
    const int32_t n = int32_t(std::min<int64_t>(Count, int64_t(buffer.size())));
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return total;
}

// Finds the size by seeking to the end, then restores the position so that the caller's reading is
// not disturbed.
int64_t TStream::GetSize() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream does not support resizing"); }

// TMemoryStream

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  return internal::read_block(FData, FPosition, Buffer, Count);
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  // If a seek went past the end, resize fills the gap with zeros: 5 bytes written at 15 in a
  // 10-byte stream give size 20, with bytes 10 to 14 zero.
  if (end > GetSize()) FData.resize(size_t(end));
  std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = internal::seek_block(FPosition, GetSize(), Offset, Origin);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(size_t(std::max<int64_t>(0, NewSize)));
  FPosition = std::min(FPosition, GetSize());
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const int64_t size = Stream.GetSize();
  SetSize(size);
  // The block is sized first because ReadBuffer fills it directly; it throws if the source
  // delivers fewer bytes than its size promised.
  if (size > 0) Stream.ReadBuffer(FData.data(), int32_t(size));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& Stream) {
  // Writes the whole block whatever FPosition is, and leaves FPosition alone.
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), int32_t(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  SaveFileSafely(FileName, [this](TStream& Stream) { SaveToStream(Stream); });
}

// TFileStream

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  // fmCreate is compared as a whole before the low bits are looked at, since its low two bits are
  // 0, the same as fmOpenRead. Creating empties an existing file, while the "r+b" mode below
  // requires one.
  if (Mode == fmCreate) {
    FHandle = std::fopen(FileName.c_str(), "w+b");
    if (FHandle == nullptr) throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    return;
  }
  const char* mode = "rb";
  if ((Mode & 3) == fmOpenWrite || (Mode & 3) == fmOpenReadWrite) mode = "r+b";
  FHandle = std::fopen(FileName.c_str(), mode);
  if (FHandle == nullptr) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
}

TFileStream::TFileStream(int Handle, const std::string& FileName) : FFileName(FileName) {
  FHandle = ::fdopen(Handle, "wb");
  if (FHandle == nullptr) {
    // The descriptor already belongs to this object, and no destructor runs when a constructor
    // throws, so it is closed here. errno is saved first because close may change it.
    const int error = errno;
    ::close(Handle);
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(error));
  }
}

TFileStream::~TFileStream() {
  if (FHandle != nullptr) std::fclose(FHandle);
}

void TFileStream::WriteFailed(int Error) const {
  throw EWriteError("Cannot write file \"" + FFileName + "\". " + std::strerror(Error), Error);
}

void TFileStream::Flush() {
  if (FHandle != nullptr && std::fflush(FHandle) != 0) WriteFailed(errno);
}

void TFileStream::Close() {
  if (FHandle == nullptr) return;
  // FHandle is cleared before anything can throw, so the destructor does not close the file a
  // second time. The file is closed even when the flush fails, and the flush error, saved before
  // fclose can change errno, is reported first.
  std::FILE* handle = std::exchange(FHandle, nullptr);
  const bool flushed = std::fflush(handle) == 0;
  const int flush_error = errno;
  const bool closed = std::fclose(handle) == 0;
  if (!flushed) WriteFailed(flush_error);
  if (!closed) WriteFailed(errno);
}

int TFileStream::Handle() const { return FHandle != nullptr ? fileno(FHandle) : -1; }

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FHandle == nullptr) return 0;
  // End of file and a read error both show up as a short count; ReadBuffer turns that into
  // EReadError.
  return int32_t(std::fread(Buffer, 1, size_t(Count), FHandle));
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (FHandle == nullptr) WriteFailed(EBADF);
  if (std::fwrite(Buffer, 1, size_t(Count), FHandle) != size_t(Count)) WriteFailed(errno);
  return Count;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (FHandle == nullptr) return 0;
  const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  // A plain position query, as GetPosition makes, is answered without seeking.
  if (Origin == soCurrent && Offset == 0) return int64_t(ftello(FHandle));
  if (fseeko(FHandle, off_t(Offset), whence) != 0) {
    // Seeking before the start stops at the start, as memory streams do.
    fseeko(FHandle, 0, SEEK_SET);
  }
  return int64_t(ftello(FHandle));
}

void TFileStream::SetSize(int64_t NewSize) {
  // Buffered bytes must reach the file before it is cut, or a later flush could write them beyond
  // the new end. ftruncate leaves the position where it was, so it is pulled back afterwards if it
  // lies past NewSize.
  Flush();
  if (ftruncate(fileno(FHandle), off_t(NewSize)) != 0) throw EStreamError("Cannot resize file \"" + FFileName + "\"");
  if (GetPosition() > NewSize) Seek(NewSize, soBeginning);
}

}  // namespace host
