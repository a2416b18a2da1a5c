// Running the gifsmith tool built with the tests, for the tests of its
// subcommands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/process.h"

#ifndef GIFSMITH_TOOL_PATH
#error "the tests of the tool need GIFSMITH_TOOL_PATH"
#endif

namespace gif_test {

// Runs the tool with Args and Input as its standard input.
inline TProgramResult Gifsmith(const std::vector<std::string>& Args, const std::vector<uint8_t>& Input = {}) {
  return RunProgram(GIFSMITH_TOOL_PATH, Args, Input);
}

}  // namespace gif_test
