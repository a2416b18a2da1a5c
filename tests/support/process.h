// Running a program as a child process with its output captured, for tests
// of the command-line tool and of peer decoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gif_test {

struct TProgramResult {
  // The exit status; -1 when the program could not be started or was ended
  // by a signal.
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs Program (a path; no shell, no PATH search) with Args, and Input as
// its standard input (empty by default).
TProgramResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                          const std::vector<uint8_t>& Input = {});

// The interpreter Debian's python3-pil belongs to (the python3 first on the
// PATH may be another one, without it).
inline constexpr const char* kPillowPython = "/usr/bin/python3";
// Whether PillowPython exists and can import PIL; tests that use Pillow skip
// otherwise.
bool HavePillow();

// Debian's ImageMagick programs (imagemagick).
inline constexpr const char* kImageMagickConvert = "/usr/bin/convert";
inline constexpr const char* kImageMagickIdentify = "/usr/bin/identify";
// Whether both can be run; tests that use ImageMagick skip otherwise.
bool HaveImageMagick();

}  // namespace gif_test
