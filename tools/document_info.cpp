/*
 * Turns a loaded GIF document into a plain TDocumentInfo and prints that as JSON or as text for
 * people. DescribeDocument does all the reading of the document, going frame by frame and
 * extension by extension, and takes the declared version and the file size from the raw bytes. The
 * two writers work from the finished description alone, so they can run after the document is
 * gone. The type string that describe_extension sets is the link between the halves: both writers
 * choose the members to print by it, so a new type needs a branch in each of the three places.
 */
#include "tools/document_info.h"

#include "gif/format/application_extension.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/format/text_extension.h"
#include "tools/fnv1a.h"
#include "tools/io/json_writer.h"
#include "tools/warnings.h"

namespace tool {

namespace {

// One "#rrggbb" string per table entry, in table order, so a position in the result is the color
// index that pixels use. An empty table gives an empty list.
std::vector<std::string> describe_colors(const gif::TGIFColorMap& Map) {
  static constexpr char hex[] = "0123456789abcdef";
  std::vector<std::string> colors;
  colors.reserve(size_t(Map.GetCount()));
  for (int32_t i = 0; i < Map.GetCount(); ++i) {
    const gif::TGIFColor& c = Map.Entry(i);
    std::string text = "#";
    // The high four bits give the first digit and the low four the second: 165 is 10 * 16 + 5 and
    // becomes "a5", so 255, 165, 0 reads "#ffa500".
    for (uint8_t part : {c.Red, c.Green, c.Blue}) {
      text += hex[part >> 4];
      text += hex[part & 15];
    }
    colors.push_back(std::move(text));
  }
  return colors;
}

// The values are given by position, so their order must stay that of the members of TGCEInfo.
TGCEInfo describe_gce(const gif::TGIFGraphicControlExtension& GCE) {
  return TGCEInfo{GCE.GetDelay(), uint8_t(GCE.GetDisposal()), GCE.GetTransparent(), GCE.GetTransparentColorIndex(),
                  GCE.GetUserInput()};
}

// Goes over the lines twice, first to add up the space and then to copy. The lines "ab" and "c"
// reserve 5 bytes and give the 4 bytes of "ab\nc"; the one spare byte is the line end the last
// line does not get.
std::string join_lines(const gif::TGIFText& Text) {
  size_t size = 0;
  Text.ForEachLine([&](std::string_view Line) { size += Line.size() + 1; });
  std::string text;
  text.reserve(size);
  bool first = true;
  Text.ForEachLine([&](std::string_view Line) {
    // A flag is used, not a test for empty text, because the first line may itself be empty: the
    // lines "" and "a" must give "\na".
    if (!first) text += '\n';
    first = false;
    text += Line;
  });
  return text;
}

// The data sub-blocks of an extension's file form, joined, starting at
// Offset (just past the fixed part that the type itself reports).
std::vector<uint8_t> chain_data(gif::TGIFExtension& Extension, size_t Offset) {
  // The extension is written to memory just as it would be to a file, which is why it is taken as
  // non-const.
  host::TMemoryStream stream;
  Extension.SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  std::vector<uint8_t> data;
  size_t pos = Offset;
  // Each sub-block is a length byte and that many data bytes, and a length of zero ends the chain.
  // The bytes 3 'a' 'b' 'c' 1 'd' 0 give "abcd". Running out of bytes also ends the loop.
  while (pos < bytes.size() && bytes[pos] != 0) {
    const size_t length = bytes[pos++];
    // Cuts a length that claims more than is left, so the copy stays inside bytes and pos stops at
    // its end.
    const size_t available = std::min(length, bytes.size() - pos);
    data.insert(data.end(), bytes.begin() + ptrdiff_t(pos), bytes.begin() + ptrdiff_t(pos + available));
    pos += available;
  }
  return data;
}

// Built from the iterators of both parts, so a zero byte in an identifier is kept as a character
// and does not end the text.
std::string ident_text(const gif::TGIFApplicationRec& Ident) {
  std::string text(Ident.Identifier.begin(), Ident.Identifier.end());
  text.append(Ident.Authentication.begin(), Ident.Authentication.end());
  return text;
}

// Application extensions and extensions of unregistered labels are reported
// through their file form, so every class of either kind is described the
// same way: lead-in (2 bytes), and for applications the identifier sub-block
// (12 bytes), then the data chain.
TExtensionInfo describe_extension(gif::TGIFExtension& Extension) {
  // The first cast that fits decides the type, so a narrower class has to be tried before a wider
  // one: the loop test must stay ahead of the application test, or loop extensions could be
  // reported as plain applications without their loop count.
  TExtensionInfo info;
  if (auto* gce = dynamic_cast<gif::TGIFGraphicControlExtension*>(&Extension)) {
    info.type = "gce";
    info.gce = describe_gce(*gce);
  } else if (auto* comment = dynamic_cast<gif::TGIFCommentExtension*>(&Extension)) {
    info.type = "comment";
    info.text = join_lines(comment->GetTextData());
  } else if (auto* text = dynamic_cast<gif::TGIFTextExtension*>(&Extension)) {
    info.type = "text";
    info.text = join_lines(text->GetTextData());
  } else if (auto* loop = dynamic_cast<gif::TGIFAppExtNSLoop*>(&Extension)) {
    info.type = "loop";
    info.ident = ident_text(loop->GetIdent());
    info.loops = loop->GetLoops();
    info.buffer_size = loop->GetBufferSize();
  } else if (auto* application = dynamic_cast<gif::TGIFApplicationExtension*>(&Extension)) {
    info.type = "application";
    info.ident = ident_text(application->GetIdent());
    // 14 is the 2 bytes of lead-in, the length byte of the identifier sub-block and its 11 bytes.
    info.bytes = chain_data(Extension, 14);
  } else {
    info.type = "unknown";
    info.label = Extension.GetExtensionType();
    // With no identifier sub-block, the data chain starts right after the 2 bytes of lead-in.
    info.bytes = chain_data(Extension, 2);
  }
  return info;
}

TFrameInfo describe_frame(gif::TGIFFrame& Frame) {
  TFrameInfo info;
  info.left = Frame.GetLeft();
  info.top = Frame.GetTop();
  info.width = Frame.GetWidth();
  info.height = Frame.GetHeight();
  info.interlaced = Frame.GetInterlaced();
  // An empty list here means that the frame has no table of its own and uses the global one.
  info.local_colors = describe_colors(*Frame.GetColorMap());
  // The frame's graphic control is kept apart so that JSON readers need not search for it;
  // describe_extension also handles one that stands in the extension list.
  if (const gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension()) info.gce = describe_gce(*gce);
  // Writable: unregistered extensions are described through SaveToStream.
  gif::TGIFExtensionList& extensions = *Frame.GetExtensions();
  for (int32_t i = 0; i < extensions.GetCount(); ++i)
    info.extensions.push_back(describe_extension(*extensions.GetExtension(i)));
  // An empty frame has no pixel buffer to hash. Its hash stays unset, which differs from any hash
  // value, zero included.
  if (!Frame.GetEmpty()) info.pixels_hash = FNV1a64(Frame.GetData(), size_t(Frame.GetDataSize()));
  return info;
}

void write_colors(TJsonWriter& Json, std::string_view Name, const std::vector<std::string>& Colors) {
  Json.Key(Name);
  Json.BeginArray();
  for (const std::string& color : Colors) Json.String(color);
  Json.EndArray();
}

// Writes the fields without an object around them, because write_frame wants them in an object of
// their own and write_extension wants them next to "type".
void write_gce_fields(TJsonWriter& Json, const TGCEInfo& GCE) {
  Json.Field("delay", GCE.delay);
  Json.Field("disposal", GCE.disposal);
  Json.Field("transparent", GCE.transparent);
  Json.Field("transparent_index", GCE.transparent_index);
  Json.Field("user_input", GCE.user_input);
}

// The fields that follow "type" depend on it; the members of the other types hold just their
// defaults and are left out.
void write_extension(TJsonWriter& Json, const TExtensionInfo& Extension) {
  Json.BeginObject();
  Json.Field("type", Extension.type);
  if (Extension.type == "gce") {
    write_gce_fields(Json, Extension.gce);
  } else if (Extension.type == "comment" || Extension.type == "text") {
    Json.Field("text", Extension.text);
  } else if (Extension.type == "loop") {
    Json.Field("ident", Extension.ident);
    Json.Field("loops", Extension.loops);
    Json.Field("buffer_size", Extension.buffer_size);
  } else if (Extension.type == "application") {
    Json.Field("ident", Extension.ident);
    // The JSON gives the number of data bytes, not the data.
    Json.Field("bytes", int64_t(Extension.bytes.size()));
  } else {
    Json.Field("label", Extension.label);
    Json.Field("bytes", int64_t(Extension.bytes.size()));
  }
  Json.EndObject();
}

void write_frame(TJsonWriter& Json, const TFrameInfo& Frame) {
  Json.BeginObject();
  Json.Field("left", Frame.left);
  Json.Field("top", Frame.top);
  Json.Field("width", Frame.width);
  Json.Field("height", Frame.height);
  Json.Field("interlaced", Frame.interlaced);
  write_colors(Json, "local_colors", Frame.local_colors);
  // The key is written even when there is no control, with null as its value, so every frame
  // object has the same set of keys.
  Json.Key("gce");
  if (Frame.gce) {
    Json.BeginObject();
    write_gce_fields(Json, *Frame.gce);
    Json.EndObject();
  } else {
    Json.Null();
  }
  Json.Key("extensions");
  Json.BeginArray();
  for (const TExtensionInfo& extension : Frame.extensions) write_extension(Json, extension);
  Json.EndArray();
  Json.Key("pixels_fnv1a64");
  if (Frame.pixels_hash) {
    // Written as a string because many JSON readers hold numbers as doubles, which are exact only
    // up to 2 to the power of 53, while the hash uses 64 bits.
    Json.String(HashToHex(*Frame.pixels_hash));
  } else {
    Json.Null();
  }
  Json.EndObject();
}

}  // namespace

// The array index is the stored field value, so the order of the names matters. The field has
// three bits, and 4 to 7 have no name: 5 gives "undefined 5".
std::string DisposalName(uint8_t Disposal) {
  static constexpr const char* names[] = {"none", "keep", "background", "previous"};
  return Disposal < 4 ? names[Disposal] : "undefined " + std::to_string(Disposal);
}

TDocumentInfo DescribeDocument(gif::TGIFImage& Image, const std::vector<uint8_t>& Bytes,
                               std::vector<TWarningRecord> Warnings) {
  TDocumentInfo info;
  // The document forgets the signature's version by design; up to 4 other
  // bytes may stand before the signature.
  for (size_t at = 0; at <= 4 && at + 6 <= Bytes.size(); ++at) {
    // With two bytes in front, "GIF" is found at 2 and the version is bytes 5 to 7. The loop
    // condition keeps all six bytes inside the file; when no signature is found the version stays
    // empty.
    if (Bytes[at] == 'G' && Bytes[at + 1] == 'I' && Bytes[at + 2] == 'F') {
      info.version.assign(Bytes.begin() + std::ptrdiff_t(at + 3), Bytes.begin() + std::ptrdiff_t(at + 6));
      break;
    }
  }
  info.file_bytes = int64_t(Bytes.size());
  const gif::TGIFHeader& header = *Image.GetHeader();
  info.width = Image.GetWidth();
  info.height = Image.GetHeight();
  info.background_index = header.GetBackgroundColorIndex();
  info.aspect = header.GetAspectRatio();
  info.global_colors = describe_colors(*Image.GetColorMap());
  gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    gif::TGIFFrame& frame = *frames.GetFrame(i);
    info.frames.push_back(describe_frame(frame));
    // A frame without a graphic control adds nothing. The sum is 64 bits wide, so many frames of
    // up to 65535 each do not overflow it.
    if (const auto* gce = frame.GetGraphicControlExtension()) info.delay_total += gce->GetDelay();
  }
  // Unset means that there is no loop extension, which differs from a stored count of 0, shown as
  // "forever" in the summary.
  if (const gif::TGIFAppExtNSLoop* loop = gif::FirstLoopExtension(Image)) info.loops = loop->GetLoops();
  info.warnings = std::move(Warnings);
  return info;
}

// Keys come out in the order of these calls. TJsonWriter is driven by pairs of begin and end, so
// each object or array opened here has to be closed on the same path.
void WriteInfoJson(const TDocumentInfo& Info, std::ostream& Out) {
  TJsonWriter json(Out);
  json.BeginObject();
  json.Field("version", Info.version);
  json.Key("loops");
  if (Info.loops) {
    json.Number(int64_t(*Info.loops));
  } else {
    json.Null();
  }
  json.Field("delay_total_cs", Info.delay_total);
  json.Field("file_bytes", Info.file_bytes);
  json.Field("width", Info.width);
  json.Field("height", Info.height);
  json.Field("background_index", Info.background_index);
  json.Field("aspect", Info.aspect);
  write_colors(json, "global_colors", Info.global_colors);
  json.Key("frames");
  json.BeginArray();
  for (const TFrameInfo& frame : Info.frames) write_frame(json, frame);
  json.EndArray();
  json.Key("warnings");
  json.BeginArray();
  for (const TWarningRecord& warning : Info.warnings) {
    json.BeginObject();
    json.Field("sender", warning.sender);
    json.Field("message", warning.message);
    json.Field("where", warning.place);
    // The key is absent when no further warnings were counted, unlike the null used for missing
    // values elsewhere.
    if (warning.more > 0) json.Field("more", warning.more);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  Out << '\n';
}

// Texts from the file are shown quoted and escaped as in JSON, so that line
// ends and control bytes stay on one line.
void WriteInfoSummary(const TDocumentInfo& Info, std::string_view FileName, std::ostream& Out) {
  // The version bytes as they are, escaped as in JSON but without quotes.
  const std::string version = JsonQuote(Info.version);
  // The substr drops the first and last character, which are the quotes JsonQuote adds; an empty
  // version leaves an empty text.
  Out << FileName << ": GIF" << version.substr(1, version.size() - 2) << ", " << Info.width << " x " << Info.height
      << " logical screen, " << Info.frames.size() << (Info.frames.size() == 1 ? " frame" : " frames") << ", "
      << Info.file_bytes << " bytes\n";
  Out << "  global colors: ";
  if (Info.global_colors.empty()) {
    Out << "none";
  } else {
    Out << Info.global_colors.size();
  }
  Out << ", background index " << Info.background_index << ", aspect " << Info.aspect << '\n';
  Out << "  loops: ";
  if (!Info.loops) {
    Out << "no loop extension";
  } else if (*Info.loops == 0) {
    Out << "forever";
  } else {
    Out << *Info.loops;
  }
  // Whole seconds and hundredths are split with integers and the zero is padded by hand: 305 gives
  // "3.05", and 7 gives "0.07".
  const int64_t hundredths = Info.delay_total % 100;
  Out << ", total delay " << Info.delay_total / 100 << '.' << (hundredths < 10 ? "0" : "") << hundredths << " s\n";
  for (size_t i = 0; i < Info.frames.size(); ++i) {
    const TFrameInfo& frame = Info.frames[i];
    Out << "frame " << i << ": " << frame.width << " x " << frame.height << " at (" << frame.left << ", " << frame.top
        << ")";
    if (frame.interlaced) Out << ", interlaced";
    if (!frame.local_colors.empty()) Out << ", " << frame.local_colors.size() << " local colors";
    if (frame.pixels_hash) {
      Out << ", pixels " << HashToHex(*frame.pixels_hash);
    } else {
      Out << ", no pixels";
    }
    Out << '\n';
    for (const TExtensionInfo& extension : frame.extensions) {
      // A graphic control is shown through this list alone; frame.gce is not printed in the
      // summary.
      Out << "  " << extension.type << ": ";
      if (extension.type == "gce") {
        Out << "delay " << extension.gce.delay << " cs, disposal " << DisposalName(extension.gce.disposal);
        // Converted to int because a stream prints a uint8_t as a character.
        if (extension.gce.transparent) Out << ", transparent index " << int(extension.gce.transparent_index);
        if (extension.gce.user_input) Out << ", user input";
      } else if (extension.type == "comment" || extension.type == "text") {
        Out << JsonQuote(extension.text);
      } else if (extension.type == "loop") {
        Out << JsonQuote(extension.ident) << ", loops " << extension.loops;
        if (extension.loops == 0) Out << " (forever)";
        if (extension.buffer_size > 0) Out << ", buffer size " << extension.buffer_size;
      } else if (extension.type == "application") {
        Out << JsonQuote(extension.ident) << ", " << extension.bytes.size() << " bytes";
      } else {
        static constexpr char hex[] = "0123456789abcdef";
        Out << "label 0x" << hex[extension.label >> 4] << hex[extension.label & 15] << ", " << extension.bytes.size()
            << " bytes";
      }
      Out << '\n';
    }
  }
  for (const TWarningRecord& warning : Info.warnings) {
    Out << "warning: ";
    if (!warning.place.empty()) Out << warning.place << ": ";
    Out << WarningText(warning.message);
    if (warning.more > 0) Out << " (... and " << warning.more << " more)";
    Out << '\n';
  }
}

}  // namespace tool
