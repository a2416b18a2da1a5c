// Warnings as the tool reports them: where in the file (the frame index,
// "header", or an extension's kind and frame) and the problem in plain words,
// counted so that --strict can turn any warning into exit status 3.
//
// Warnings of one kind (the same text at the same kind of place: the place
// with each number read as N, so "frame 3" and "frame 12" are one kind,
// "frame N", and so are "graphic control extension of frame 0" and of frame
// 7) are reported in full kWarningsShown times; the rest of that kind are
// counted, and a line at the end of the command, or a record of a list,
// gives how many more there were.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gif/format/document.h"

namespace tool {

inline constexpr int64_t kWarningsShown = 4;

// A warning a document received: the class name of the element that
// reported it, the text, and where in the file it is in a user's words
// (WarningPlace). A record that stands for the repeats of a kind beyond the
// ones kept has the kind's place ("frame N") and their number in more.
struct TWarningRecord {
  std::string sender;
  std::string message;
  std::string place;
  int64_t more = 0;
};

// The kind of place Place is: its numbers read as N.
std::string PlaceKind(const std::string& Place);

// The warnings of a document as they arrive, kWarningsShown of each kind
// kept, the rest only counted.
class TWarningList {
 public:
  void Add(TWarningRecord Record);

  // The records kept, in the order they came, then for each kind with more
  // than were kept one record of its first sender and text, its place's kind
  // and the number of the others, in the order the kinds first came.
  std::vector<TWarningRecord> Records() const;

 private:
  struct TKind {
    std::string sender;
    std::string message;
    std::string place;  // the kind's
    int64_t count = 0;
  };

  std::vector<TWarningRecord> FKept;
  std::vector<TKind> FKinds;
  std::map<std::pair<std::string, std::string>, size_t> FKindIndex;  // text and place kind to FKinds
};

// Where the element Sender of Image sits, for a warning it reported while
// Image was loaded or built: "header", "frame 2", "comment extension of
// frame 0", "after frame 4" (the frame list itself). Warnings of the LZW
// codec and of a local color table belong to the frame being read, the last
// one of the list.
std::string WarningPlace(const gif::TGIFImage& Image, const host::TObject* Sender);

// The library's message in a user's words: its first letter in lower case
// unless the word is an abbreviation ("GIF").
std::string WarningText(const std::string& Message);

// Writes "gifsmith COMMAND: FILE: warning: PLACE: text" (PLACE left out when
// empty) and counts it; beyond kWarningsShown of its kind for Command and
// File, only counts it.
void ReportWarning(std::ostream& Err, const std::string& Command, const std::string& File, const std::string& Place,
                   const std::string& Text);

// ReportWarning for each record of Warnings, with the text in a user's
// words; a record of repeats counts as the warnings it stands for.
void ReportWarnings(std::ostream& Err, const std::string& Command, const std::string& File,
                    const TWarningList& Warnings);

// For each kind reported more than kWarningsShown times since the last
// call, writes "gifsmith COMMAND: FILE: warning: PLACE KIND: text (... and
// 999995 more)", and starts counting afresh.
void ReportRepeats(std::ostream& Err);

// Calls ReportRepeats when the command it guards ends, whichever way.
class TRepeatReport {
 public:
  explicit TRepeatReport(std::ostream& Err) : FErr(Err) {}
  TRepeatReport(const TRepeatReport&) = delete;
  TRepeatReport& operator=(const TRepeatReport&) = delete;
  ~TRepeatReport() { ReportRepeats(FErr); }

 private:
  std::ostream& FErr;
};

// The warnings ReportWarning wrote or counted so far in this run.
int ReportedWarnings();

}  // namespace tool
