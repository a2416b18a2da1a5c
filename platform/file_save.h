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

// For programs (not for libraries: it takes over signals): the temporary
// files of the saves in progress, on every thread, are removed when SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2 or SIGPIPE ends the
// program. Only signals still at their default action are taken over, so a
// handler of the program's own stays; the signal then ends the program as
// its default action does.
void RemoveTemporaryFilesOnSignal();

// A cleanup of the program's own that the signals RemoveTemporaryFilesOnSignal
// took over run after removing the temporary files; it runs in the signal
// handler, so it may make only async-signal-safe calls. One at a time:
// nullptr removes it.
void SetSignalCleanup(void (*Cleanup)());

}  // namespace host
