#pragma once

#include <string>

#include "common/cli/SenderCommandLine.h"

namespace cli {

// What a headless run or a dump was explicitly told and this machine cannot
// give: a --data-dir that is not a folder, an --adapter address that no
// interface has. Empty when all can be honoured, else the first problem in
// words (the program then stops with exit status 1). The window mode is
// not checked: it shows such problems in its status line.
std::string CheckSenderSettings(const SenderCommandLine& line);

}  // namespace cli
