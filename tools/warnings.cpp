/*
 * Names the place of a warning in a GIF, groups warnings into kinds and limits how many of each
 * kind are printed. A TWarningList applies the limit while a document's warnings arrive;
 * ReportWarnings then feeds its records into counters shared by the whole program, where the limit
 * applies again per command and file. ReportRepeats has to run at the end of a command to print
 * what was held back and empty the kind counters. The total behind ReportedWarnings is never
 * reset.
 */
#include "tools/warnings.h"

#include <cctype>
#include <tuple>

#include "gif/format/application_extension.h"
#include "gif/format/extension.h"
#include "gif/format/header.h"

namespace tool {

namespace {

int reported = 0;

// The kinds ReportWarning met since the last ReportRepeats, by command, file,
// place kind and text, in the order they first came.
struct TReportedKind {
  std::string command;
  std::string file;
  std::string place;
  std::string text;
  int64_t count = 0;
};
std::vector<TReportedKind> reported_kinds;
// Maps a kind to its position in reported_kinds, so entries are only appended and the two are
// cleared together.
std::map<std::tuple<std::string, std::string, std::string, std::string>, size_t> reported_index;

// Counts Count warnings of a kind; the number of that kind counted before.
int64_t count_kind(const std::string& Command, const std::string& File, const std::string& Place,
                   const std::string& Text, int64_t Count) {
  const std::string kind = PlaceKind(Place);
  const auto [found, added] =
      reported_index.try_emplace(std::make_tuple(Command, File, kind, Text), reported_kinds.size());
  if (added) reported_kinds.push_back({Command, File, kind, Text, 0});
  // The reference is taken after push_back, which could have moved the entries.
  TReportedKind& entry = reported_kinds[found->second];
  const int64_t before = entry.count;
  entry.count += Count;
  return before;
}

// Warnings come mostly from the frame being read, the last one of the list.
std::string frame_place(const gif::TGIFImage& Image, const gif::TGIFFrame* Frame) {
  const gif::TGIFImageList& frames = *Image.GetImages();
  const int32_t last = frames.GetCount() - 1;
  // The last frame is tried first to spare the search; a frame that is not in the list is also
  // reported as the last one.
  const int32_t index = last >= 0 && frames.GetFrame(last) == Frame ? last : frames.IndexOf(Frame);
  return "frame " + std::to_string(index >= 0 ? index : last);
}

std::string extension_kind(const gif::TGIFExtension& Extension) {
  // Tested before the type, so that a loop extension is named "loop" whatever type it returns.
  if (dynamic_cast<const gif::TGIFAppExtNSLoop*>(&Extension) != nullptr) return "loop";
  switch (Extension.GetExtensionType()) {
    case gif::bsGraphicControlExtension:
      return "graphic control";
    case gif::bsCommentExtension:
      return "comment";
    case gif::bsPlainTextExtension:
      return "plain text";
    case gif::bsApplicationExtension:
      return "application";
    default:
      return "unknown";
  }
}

}  // namespace

std::string PlaceKind(const std::string& Place) {
  std::string kind;
  for (size_t i = 0; i < Place.size(); ++i) {
    // isdigit needs a value in the range of unsigned char; a plain char may be negative.
    const bool digit = std::isdigit(static_cast<unsigned char>(Place[i])) != 0;
    if (!digit)
      kind += Place[i];
    else if (i == 0 || std::isdigit(static_cast<unsigned char>(Place[i - 1])) == 0)
      kind += 'N';
  }
  return kind;
}

void TWarningList::Add(TWarningRecord Record) {
  // The sender is not part of the key, so warnings that differ only in sender share a kind and the
  // first sender stands for it.
  const auto [found, added] =
      FKindIndex.try_emplace(std::make_pair(Record.message, PlaceKind(Record.place)), FKinds.size());
  if (added) FKinds.push_back({Record.sender, Record.message, found->first.second, 0});
  TKind& kind = FKinds[found->second];
  // The count goes up even when the record is dropped. Seven of a kind leave four kept and a count
  // of 7, from which Records makes one more record with more = 3. The move comes last because the
  // lines above still read Record.
  if (kind.count++ < kWarningsShown) FKept.push_back(std::move(Record));
}

std::vector<TWarningRecord> TWarningList::Records() const {
  std::vector<TWarningRecord> records = FKept;
  for (const TKind& kind : FKinds)
    if (kind.count > kWarningsShown)
      records.push_back({kind.sender, kind.message, kind.place, kind.count - kWarningsShown});
  return records;
}

std::string WarningPlace(const gif::TGIFImage& Image, const host::TObject* Sender) {
  const int32_t frames = Image.GetImages()->GetCount();
  if (dynamic_cast<const gif::TGIFHeader*>(Sender) != nullptr || Sender == Image.GetColorMap()) return "header";
  if (dynamic_cast<const gif::TGIFTrailer*>(Sender) != nullptr) return "trailer";
  if (Sender == Image.GetImages()) return frames > 0 ? "after frame " + std::to_string(frames - 1) : "";
  if (const auto* frame = dynamic_cast<const gif::TGIFFrame*>(Sender)) return frame_place(Image, frame);
  if (const auto* extension = dynamic_cast<const gif::TGIFExtension*>(Sender))
    return extension_kind(*extension) + " extension of " + frame_place(Image, extension->GetFrame());
  // Any other sender is placed at the last frame, the one being read; with no frames yet the place
  // stays empty.
  return frames > 0 ? "frame " + std::to_string(frames - 1) : "";
}

std::string WarningText(const std::string& Message) {
  std::string text = Message;
  // "Invalid size" becomes "invalid size", while "GIF" keeps its capital because the second letter
  // is one too.
  if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1])))
    text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

void ReportWarning(std::ostream& Err, const std::string& Command, const std::string& File, const std::string& Place,
                   const std::string& Text) {
  // Counted before the limit is checked, so warnings that are not printed still reach --strict.
  ++reported;
  if (count_kind(Command, File, Place, Text, 1) >= kWarningsShown) return;
  Err << "gifsmith " << Command << ": " << File << ": warning: ";
  if (!Place.empty()) Err << Place << ": ";
  Err << Text << '\n';
}

void ReportWarnings(std::ostream& Err, const std::string& Command, const std::string& File,
                    const TWarningList& Warnings) {
  for (const TWarningRecord& record : Warnings.Records()) {
    if (record.more == 0) {
      ReportWarning(Err, Command, File, record.place, WarningText(record.message));
    } else {
      // Adds the repeats to both counters without printing; ReportRepeats shows them later.
      // Records puts the kept warnings first, and that order matters: repeats counted earlier
      // would use up the limit and silence the full lines.
      reported += int(record.more);
      count_kind(Command, File, record.place, WarningText(record.message), record.more);
    }
  }
}

void ReportRepeats(std::ostream& Err) {
  for (const TReportedKind& kind : reported_kinds) {
    if (kind.count <= kWarningsShown) continue;
    Err << "gifsmith " << kind.command << ": " << kind.file << ": warning: ";
    if (!kind.place.empty()) Err << kind.place << ": ";
    Err << kind.text << " (... and " << kind.count - kWarningsShown << " more)\n";
  }
  // Without this the next command would start with kinds already at their limit.
  reported_kinds.clear();
  reported_index.clear();
}

int ReportedWarnings() { return reported; }

}  // namespace tool
