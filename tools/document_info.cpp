#include "tools/document_info.h"

#include "gif/format/application_extension.h"
#include "gif/format/extension.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/text_extension.h"
#include "tools/fnv1a.h"
#include "tools/io/json_writer.h"
#include "tools/warnings.h"

namespace tool {

namespace {

std::vector<std::string> describe_colors(const gif::TGIFColorMap& Map) {
  static constexpr char hex[] = "0123456789abcdef";
  std::vector<std::string> colors;
  colors.reserve(size_t(Map.GetCount()));
  for (int32_t i = 0; i < Map.GetCount(); ++i) {
    const gif::TGIFColor& c = Map.Entry(i);
    std::string text = "#";
    for (uint8_t part : {c.Red, c.Green, c.Blue}) {
      text += hex[part >> 4];
      text += hex[part & 15];
    }
    colors.push_back(std::move(text));
  }
  return colors;
}

TGCEInfo describe_gce(const gif::TGIFGraphicControlExtension& GCE) {
  return TGCEInfo{GCE.GetDelay(), uint8_t(GCE.GetDisposal()), GCE.GetTransparent(), GCE.GetTransparentColorIndex(),
                  GCE.GetUserInput()};
}

std::string join_lines(const host::TStrings& Lines) {
  std::string text;
  for (int32_t i = 0; i < Lines.Count(); ++i) {
    if (i > 0) text += '\n';
    text += Lines[i];
  }
  return text;
}

// The data sub-blocks of an extension's file form, joined, starting at
// Offset (just past the fixed part that the type itself reports).
std::vector<uint8_t> chain_data(gif::TGIFExtension& Extension, size_t Offset) {
  host::TMemoryStream stream;
  Extension.SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  std::vector<uint8_t> data;
  size_t pos = Offset;
  while (pos < bytes.size() && bytes[pos] != 0) {
    const size_t length = bytes[pos++];
    const size_t available = std::min(length, bytes.size() - pos);
    data.insert(data.end(), bytes.begin() + ptrdiff_t(pos), bytes.begin() + ptrdiff_t(pos + available));
    pos += available;
  }
  return data;
}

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
  TExtensionInfo info;
  if (auto* gce = dynamic_cast<gif::TGIFGraphicControlExtension*>(&Extension)) {
    info.Type = "gce";
    info.GCE = describe_gce(*gce);
  } else if (auto* comment = dynamic_cast<gif::TGIFCommentExtension*>(&Extension)) {
    info.Type = "comment";
    info.Text = join_lines(comment->GetText());
  } else if (auto* text = dynamic_cast<gif::TGIFTextExtension*>(&Extension)) {
    info.Type = "text";
    info.Text = join_lines(text->GetText());
  } else if (auto* loop = dynamic_cast<gif::TGIFAppExtNSLoop*>(&Extension)) {
    info.Type = "loop";
    info.Ident = ident_text(loop->GetIdent());
    info.Loops = loop->GetLoops();
    info.BufferSize = loop->GetBufferSize();
  } else if (auto* application = dynamic_cast<gif::TGIFApplicationExtension*>(&Extension)) {
    info.Type = "application";
    info.Ident = ident_text(application->GetIdent());
    info.Bytes = chain_data(Extension, 14);
  } else {
    info.Type = "unknown";
    info.Label = Extension.GetExtensionType();
    info.Bytes = chain_data(Extension, 2);
  }
  return info;
}

TFrameInfo describe_frame(gif::TGIFFrame& Frame) {
  TFrameInfo info;
  info.Left = Frame.GetLeft();
  info.Top = Frame.GetTop();
  info.Width = Frame.GetWidth();
  info.Height = Frame.GetHeight();
  info.Interlaced = Frame.GetInterlaced();
  info.LocalColors = describe_colors(*Frame.GetColorMap());
  if (const gif::TGIFGraphicControlExtension* gce = Frame.GetGraphicControlExtension()) info.GCE = describe_gce(*gce);
  // Writable: unregistered extensions are described through SaveToStream.
  gif::TGIFExtensionList& extensions = *Frame.GetExtensions();
  for (int32_t i = 0; i < extensions.GetCount(); ++i)
    info.Extensions.push_back(describe_extension(*extensions.GetExtension(i)));
  if (!Frame.GetEmpty()) info.PixelsHash = FNV1a64(Frame.GetData(), size_t(Frame.GetDataSize()));
  return info;
}

void write_colors(TJsonWriter& Json, std::string_view Name, const std::vector<std::string>& Colors) {
  Json.Key(Name);
  Json.BeginArray();
  for (const std::string& color : Colors) Json.String(color);
  Json.EndArray();
}

void write_gce_fields(TJsonWriter& Json, const TGCEInfo& GCE) {
  Json.Field("delay", GCE.Delay);
  Json.Field("disposal", GCE.Disposal);
  Json.Field("transparent", GCE.Transparent);
  Json.Field("transparent_index", GCE.TransparentIndex);
  Json.Field("user_input", GCE.UserInput);
}

void write_extension(TJsonWriter& Json, const TExtensionInfo& Extension) {
  Json.BeginObject();
  Json.Field("type", Extension.Type);
  if (Extension.Type == "gce") {
    write_gce_fields(Json, Extension.GCE);
  } else if (Extension.Type == "comment" || Extension.Type == "text") {
    Json.Field("text", Extension.Text);
  } else if (Extension.Type == "loop") {
    Json.Field("ident", Extension.Ident);
    Json.Field("loops", Extension.Loops);
    Json.Field("buffer_size", Extension.BufferSize);
  } else if (Extension.Type == "application") {
    Json.Field("ident", Extension.Ident);
    Json.Field("bytes", int64_t(Extension.Bytes.size()));
  } else {
    Json.Field("label", Extension.Label);
    Json.Field("bytes", int64_t(Extension.Bytes.size()));
  }
  Json.EndObject();
}

void write_frame(TJsonWriter& Json, const TFrameInfo& Frame) {
  Json.BeginObject();
  Json.Field("left", Frame.Left);
  Json.Field("top", Frame.Top);
  Json.Field("width", Frame.Width);
  Json.Field("height", Frame.Height);
  Json.Field("interlaced", Frame.Interlaced);
  write_colors(Json, "local_colors", Frame.LocalColors);
  Json.Key("gce");
  if (Frame.GCE) {
    Json.BeginObject();
    write_gce_fields(Json, *Frame.GCE);
    Json.EndObject();
  } else {
    Json.Null();
  }
  Json.Key("extensions");
  Json.BeginArray();
  for (const TExtensionInfo& extension : Frame.Extensions) write_extension(Json, extension);
  Json.EndArray();
  Json.Key("pixels_fnv1a64");
  if (Frame.PixelsHash) {
    Json.String(HashToHex(*Frame.PixelsHash));
  } else {
    Json.Null();
  }
  Json.EndObject();
}

}  // namespace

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
    if (Bytes[at] == 'G' && Bytes[at + 1] == 'I' && Bytes[at + 2] == 'F') {
      info.Version.assign(Bytes.begin() + std::ptrdiff_t(at + 3), Bytes.begin() + std::ptrdiff_t(at + 6));
      break;
    }
  }
  info.FileBytes = int64_t(Bytes.size());
  const gif::TGIFHeader& header = *Image.GetHeader();
  info.Width = Image.GetWidth();
  info.Height = Image.GetHeight();
  info.BackgroundIndex = header.GetBackgroundColorIndex();
  info.Aspect = header.GetAspectRatio();
  info.GlobalColors = describe_colors(*Image.GetColorMap());
  gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    gif::TGIFFrame& frame = *frames.GetFrame(i);
    info.Frames.push_back(describe_frame(frame));
    if (const auto* gce = frame.GetGraphicControlExtension()) info.DelayTotal += gce->GetDelay();
    const gif::TGIFExtensionList& extensions = *frame.GetExtensions();
    for (int32_t e = 0; e < extensions.GetCount() && !info.Loops; ++e)
      if (const auto* loop = dynamic_cast<const gif::TGIFAppExtNSLoop*>(extensions.GetExtension(e)))
        info.Loops = loop->GetLoops();
  }
  info.Warnings = std::move(Warnings);
  return info;
}

void WriteInfoJson(const TDocumentInfo& Info, std::ostream& Out) {
  TJsonWriter json(Out);
  json.BeginObject();
  json.Field("version", Info.Version);
  json.Key("loops");
  if (Info.Loops) {
    json.Number(int64_t(*Info.Loops));
  } else {
    json.Null();
  }
  json.Field("delay_total_cs", Info.DelayTotal);
  json.Field("file_bytes", Info.FileBytes);
  json.Field("width", Info.Width);
  json.Field("height", Info.Height);
  json.Field("background_index", Info.BackgroundIndex);
  json.Field("aspect", Info.Aspect);
  write_colors(json, "global_colors", Info.GlobalColors);
  json.Key("frames");
  json.BeginArray();
  for (const TFrameInfo& frame : Info.Frames) write_frame(json, frame);
  json.EndArray();
  json.Key("warnings");
  json.BeginArray();
  for (const TWarningRecord& warning : Info.Warnings) {
    json.BeginObject();
    json.Field("sender", warning.Sender);
    json.Field("message", warning.Message);
    json.Field("where", warning.Place);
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
  const std::string version = JsonQuote(Info.Version);
  Out << FileName << ": GIF" << version.substr(1, version.size() - 2) << ", " << Info.Width << " x " << Info.Height
      << " logical screen, " << Info.Frames.size() << (Info.Frames.size() == 1 ? " frame" : " frames") << ", "
      << Info.FileBytes << " bytes\n";
  Out << "  global colors: ";
  if (Info.GlobalColors.empty()) {
    Out << "none";
  } else {
    Out << Info.GlobalColors.size();
  }
  Out << ", background index " << Info.BackgroundIndex << ", aspect " << Info.Aspect << '\n';
  Out << "  loops: ";
  if (!Info.Loops) {
    Out << "no loop extension";
  } else if (*Info.Loops == 0) {
    Out << "forever";
  } else {
    Out << *Info.Loops;
  }
  const int64_t hundredths = Info.DelayTotal % 100;
  Out << ", total delay " << Info.DelayTotal / 100 << '.' << (hundredths < 10 ? "0" : "") << hundredths << " s\n";
  for (size_t i = 0; i < Info.Frames.size(); ++i) {
    const TFrameInfo& frame = Info.Frames[i];
    Out << "frame " << i << ": " << frame.Width << " x " << frame.Height << " at (" << frame.Left << ", " << frame.Top
        << ")";
    if (frame.Interlaced) Out << ", interlaced";
    if (!frame.LocalColors.empty()) Out << ", " << frame.LocalColors.size() << " local colors";
    if (frame.PixelsHash) {
      Out << ", pixels " << HashToHex(*frame.PixelsHash);
    } else {
      Out << ", no pixels";
    }
    Out << '\n';
    for (const TExtensionInfo& extension : frame.Extensions) {
      Out << "  " << extension.Type << ": ";
      if (extension.Type == "gce") {
        Out << "delay " << extension.GCE.Delay << " cs, disposal " << DisposalName(extension.GCE.Disposal);
        if (extension.GCE.Transparent) Out << ", transparent index " << int(extension.GCE.TransparentIndex);
        if (extension.GCE.UserInput) Out << ", user input";
      } else if (extension.Type == "comment" || extension.Type == "text") {
        Out << JsonQuote(extension.Text);
      } else if (extension.Type == "loop") {
        Out << JsonQuote(extension.Ident) << ", loops " << extension.Loops;
        if (extension.Loops == 0) Out << " (forever)";
        if (extension.BufferSize > 0) Out << ", buffer size " << extension.BufferSize;
      } else if (extension.Type == "application") {
        Out << JsonQuote(extension.Ident) << ", " << extension.Bytes.size() << " bytes";
      } else {
        static constexpr char hex[] = "0123456789abcdef";
        Out << "label 0x" << hex[extension.Label >> 4] << hex[extension.Label & 15] << ", " << extension.Bytes.size()
            << " bytes";
      }
      Out << '\n';
    }
  }
  for (const TWarningRecord& warning : Info.Warnings) {
    Out << "warning: ";
    if (!warning.Place.empty()) Out << warning.Place << ": ";
    Out << WarningText(warning.Message) << '\n';
  }
}

}  // namespace tool
