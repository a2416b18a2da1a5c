// The host's object base, copyable objects, reference lists, text lists and
// byte streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysutils.h"

namespace host {

// Gives a class the name the host reports for it (used in messages and by
// tools that print who reported a warning).
#define HOST_CLASS_NAME(Name) \
  const char* ClassName() const override { return #Name; }

class TObject {
 public:
  virtual ~TObject() = default;
  virtual const char* ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Base of objects that copy themselves from one another. Assign asks the
// source to AssignTo this object; the default AssignTo refuses with the
// host's conversion error.
class TPersistent : public TObject {
 public:
  HOST_CLASS_NAME(TPersistent)
  virtual void Assign(TPersistent* Source);
  // Public so that classes can hand a copy to an unrelated destination.
  virtual void AssignTo(TPersistent* Dest);

 protected:
  [[noreturn]] void AssignError(TPersistent* Source);
};

// An ordered list of untyped references; it owns nothing.
class TList : public TObject {
 public:
  HOST_CLASS_NAME(TList)
  int32_t Add(void* Item);
  void Insert(int32_t Index, void* Item);
  void Delete(int32_t Index);
  int32_t IndexOf(const void* Item) const;
  int32_t Remove(const void* Item);
  void Clear() { FItems.clear(); }
  void Exchange(int32_t A, int32_t B);
  void Move(int32_t CurIndex, int32_t NewIndex);
  int32_t Count() const { return int32_t(FItems.size()); }
  void* Get(int32_t Index) const;
  void Put(int32_t Index, void* Item);
  void* operator[](int32_t Index) const { return Get(Index); }

 private:
  void CheckIndex(int32_t Index) const;
  std::vector<void*> FItems;
};

// A list of text lines. The whole text joins the lines with CR LF after each;
// setting the text splits at CR LF, CR or LF.
//
// The lines are kept compactly, since a comment of a file may hold millions
// of them: their characters one after another in one buffer, each line's
// length as a variable-length number (one byte below 128), and every 64th
// line's place in both, so that Get finds a line by decoding at most 63
// lengths. A list of empty lines costs about one byte per line. Add and
// Clear are cheap; Insert, Delete and Put rebuild the list.
class TStrings : public TPersistent {
 public:
  HOST_CLASS_NAME(TStrings)
  int32_t Add(std::string_view S);
  void Insert(int32_t Index, const std::string& S);
  void Delete(int32_t Index);
  void Clear();
  int32_t Count() const { return FCount; }
  int32_t IndexOf(std::string_view S) const;
  std::string Get(int32_t Index) const;
  void Put(int32_t Index, const std::string& S);
  std::string operator[](int32_t Index) const { return Get(Index); }
  std::string GetText() const;
  void SetText(std::string_view Text);
  void Assign(TPersistent* Source) override;
  std::vector<std::string> Lines() const;
  // Calls Visit with each line in order until it returns false.
  void ForEachLine(const std::function<bool(std::string_view Line)>& Visit) const;
  // Grows with every change of the lines, so a holder that kept it can tell
  // whether they changed since.
  uint64_t GetChangeCount() const { return FChangeCount; }

 private:
  // Where a line starts in FChars and in FLengths.
  struct TMark {
    size_t Chars;
    size_t Lengths;
  };
  static constexpr int32_t kMarkEvery = 64;

  void CheckIndex(int32_t Index) const;
  // Calls Visit(line) for every line in order until it returns false.
  template <typename F>
  void ForEach(F&& Visit) const;
  void SetLines(const std::vector<std::string>& Lines);

  std::string FChars;         // the lines' characters, without line ends
  std::string FLengths;       // each line's length: 7 bits a byte, low bits first, 0x80 on all but the last
  std::vector<TMark> FMarks;  // lines 0, 64, 128, ...
  int32_t FCount = 0;
  uint64_t FChangeCount = 0;
};

class TStringList : public TStrings {
 public:
  HOST_CLASS_NAME(TStringList)
};

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// A byte stream. Read returns the number of bytes actually read; ReadBuffer
// and WriteBuffer fail unless every byte is transferred.
class TStream : public TObject {
 public:
  HOST_CLASS_NAME(TStream)
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies Count bytes from Source (all of it from its start when Count is 0).
  int64_t CopyFrom(TStream& Source, int64_t Count);

  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t GetSize();
  virtual void SetSize(int64_t NewSize);
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
 public:
  HOST_CLASS_NAME(TMemoryStream)
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return int64_t(FData.size()); }
  void SetSize(int64_t NewSize) override;
  void Clear();
  uint8_t* Memory() { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Stream);
  void SaveToFile(const std::string& FileName);

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmCreate = 0xFF00;

// A stream over a file, closed when the stream is destroyed. Every write,
// flush and close is checked: a failure throws EWriteError with the file
// name and the reason. Close reports what closing found (the last buffered
// bytes are written then); the destructor closes quietly, so a writer
// calls Close before it counts the file as written.
class TFileStream : public TStream {
 public:
  HOST_CLASS_NAME(TFileStream)
  TFileStream(const std::string& FileName, uint16_t Mode);
  // Takes over Handle, a descriptor open for writing, as a stream that only
  // writes; FileName is for messages.
  TFileStream(int Handle, const std::string& FileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return FFileName; }
  // Hands the buffered bytes to the system.
  void Flush();
  // Flushes and closes; later calls do nothing.
  void Close();
  // The descriptor, for calls such as fsync; -1 once closed.
  int Handle() const;

 private:
  [[noreturn]] void WriteFailed(int Error) const;

  std::string FFileName;
  std::FILE* FHandle = nullptr;
};

}  // namespace host
