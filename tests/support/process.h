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
  int ExitCode = -1;
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs Program (a path; no shell, no PATH search) with Args, and Input as
// its standard input (empty by default).
TProgramResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                          const std::vector<uint8_t>& Input = {});

// The interpreter Debian's python3-pil belongs to (the python3 first on the
// PATH may be another one, without it).
inline constexpr const char* PillowPython = "/usr/bin/python3";
// Whether PillowPython exists and can import PIL; tests that use Pillow skip
// otherwise.
bool HavePillow();

// Debian's ImageMagick programs (imagemagick).
inline constexpr const char* ImageMagickConvert = "/usr/bin/convert";
inline constexpr const char* ImageMagickIdentify = "/usr/bin/identify";
// Whether both can be run; tests that use ImageMagick skip otherwise.
bool HaveImageMagick();

}  // namespace gif_test
