// Running the gifsmith tool the build made, for the tool's tests.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

#ifndef GIFSMITH_TOOL_PATH
#error "the tests of the tool need GIFSMITH_TOOL_PATH"
#endif

namespace gif_test {

inline TProgramResult Gifsmith(const std::vector<std::string>& Args) { return RunProgram(GIFSMITH_TOOL_PATH, Args); }

}  // namespace gif_test
