// Warnings as the tool reports them: where in the file (the frame index,
// "header", or an extension's kind and frame) and the problem in plain words,
// counted so that --strict can turn any warning into exit status 3.
#pragma once

#include <ostream>
#include <string>

#include "gif/format/document.h"

namespace tool {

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
// empty) and counts it.
void ReportWarning(std::ostream& Err, const std::string& Command, const std::string& File, const std::string& Place,
                   const std::string& Text);

// The warnings ReportWarning wrote so far in this run.
int ReportedWarnings();

}  // namespace tool
