// Saving to a path without destroying what is there: the one save that the
// library's SaveToFile and every output of the gifsmith tool use.
#pragma once

#include <functional>
#include <string>

#include "platform/classes.h"

namespace host {

// Writes the file FileName through Write, which receives a stream over it.
// - A path that does not exist or names a regular file is written to a
//   temporary file in the same folder, which replaces it only after a
//   complete write, flush, sync and close; it keeps the old file's
//   permission bits (a new file gets 0666 less the umask). A hard link to
//   the old file therefore keeps the old contents.
// - A symlink is followed to its final target, which is replaced in the same
//   way, so the link stays a link.
// - An existing path that is not a regular file (a FIFO, a character device
//   such as /dev/null, a terminal) is opened and written in place.
// - An existing file that the user cannot open for writing is refused, as
//   cp refuses it ("Permission denied"), and so is a folder.
// Failures throw EFCreateError (the file cannot be made or opened) or
// EWriteError (a write, flush, sync or close failed), or whatever Write
// throws; the temporary file is removed on every failure and the path is
// left as it was.
void SaveFileSafely(const std::string& FileName, const std::function<void(TStream& Stream)>& Write);

// For programs that save one file at a time (not for libraries: it replaces
// the handlers of SIGINT and SIGTERM): the temporary file of a save in
// progress is removed when either signal ends the program.
void RemoveTemporaryFilesOnSignal();

}  // namespace host
