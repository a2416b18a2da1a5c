// The frame files of a frames run, removed again when a signal ends the
// program before the run completes.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tool {

// From construction to destruction, a signal that ends the program (those
// host::RemoveTemporaryFilesOnSignal takes over) removes the frame files
// Folder/frame_NNNN.png (Digits digits; Extension, of at most 7
// characters, in place of .png) numbered 0 to the one last announced
// by Writing. One at a time in a program: it is the program's signal
// cleanup (host::SetSignalCleanup).
class TFrameFilesOnSignal {
 public:
  TFrameFilesOnSignal(const std::filesystem::path& Folder, int32_t Digits, const char* Extension = ".png");
  ~TFrameFilesOnSignal();
  TFrameFilesOnSignal(const TFrameFilesOnSignal&) = delete;
  TFrameFilesOnSignal& operator=(const TFrameFilesOnSignal&) = delete;

  // Frame Number is about to be written.
  void Writing(int32_t Number);

  // Held while a thread that takes no signals makes a frame file: the
  // cleanup waits for it, so it removes the file. Allowed is false once the
  // cleanup has begun; the file must not be made then.
  class TCreation {
   public:
    TCreation();
    ~TCreation();
    TCreation(const TCreation&) = delete;
    TCreation& operator=(const TCreation&) = delete;
    bool Allowed() const { return FAllowed; }

   private:
    bool FAllowed;
  };
};

}  // namespace tool
